/*
 * Judges a finished fit by its residuals and compares fits with different numbers of parameters.
 * ComputeStatistics sums the residuals in one pass, measures in a second how neighbouring ones
 * correlate, and turns the sums into figures of merit by the chosen likelihood.
 * DispersionScaledBic then takes several of these results, whose objective, points and
 * freeParameters it reads, and scores them against one common noise estimate. Its fits must
 * therefore come from the same curve and likelihood.
 */
#include "analysis/fit/FitStatistics.h"

#include "analysis/fit/Likelihood.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace vorn::analysis {

namespace {

// Turns an infinity or NaN into an empty optional, so a figure that cannot be computed is absent
// instead of a number.
std::optional<double> Finite(double value) {
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

} // namespace

// `fitted` must be as long as `measured`, and so must `multiplicity` unless it is empty, since all
// are read by the same index.
FitStatistics ComputeStatistics(const std::vector<double>& measured,
                                const std::vector<double>& fitted,
                                const std::vector<double>& multiplicity, Likelihood likelihood,
                                int freeParameters) {
    const std::size_t n = measured.size();
    const double points = static_cast<double>(n);
    double mean = 0;
    double largest = 0;
    for (const double y : measured) {
        mean += y;
        largest = std::max(largest, std::abs(y));
    }
    mean /= points;
    double pointsRead = 0;
    double absolute = 0, fittedSum = 0, squares = 0, total = 0, deviance = 0, pearson = 0,
           minusTwoLogL = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double m = multiplicity.empty() ? 1.0 : multiplicity[i];
        pointsRead += m;
        const double r = measured[i] - fitted[i];
        absolute += std::abs(r);
        fittedSum += fitted[i];
        squares += m * r * r;
        total += m * (measured[i] - mean) * (measured[i] - mean);
        if (likelihood == Likelihood::Poisson) {
            // No floor: a mean of zero or below where counts were seen is impossible.
            deviance += m * DevianceTerm(measured[i], fitted[i], 0);
            // A fitted value of zero or below cannot divide. It adds nothing where the residual is
            // zero too, and otherwise makes the sum infinite, which leaves chi2Reduced empty.
            pearson += fitted[i] > 0 ? m * r * r / fitted[i]
                       : r == 0      ? 0.0
                                     : std::numeric_limits<double>::infinity();
            minusTwoLogL += m * MinusTwoLogPoisson(measured[i], fitted[i], 0);
        }
    }

    // Neighbouring residuals, each in units of its own noise (Pearson's for counts, sqrt(m) for an
    // average of m points), correlated where a misfit runs over many points.
    double lagged = 0, squared = 0, previous = 0;
    bool hasPrevious = false;
    for (std::size_t i = 0; i < n; ++i) {
        const double m = multiplicity.empty() ? 1.0 : multiplicity[i];
        double r = std::sqrt(m) * (measured[i] - fitted[i]);
        if (likelihood == Likelihood::Poisson) {
            if (!(fitted[i] > 0)) {
                // Breaks the chain, so that the points on either side of a skipped one are not
                // paired as neighbours.
                hasPrevious = false;
                continue;
            }
            r /= std::sqrt(fitted[i]);
        }
        if (hasPrevious) {
            lagged += r * previous;
        }
        squared += r * r;
        previous = r;
        hasPrevious = true;
    }

    FitStatistics s;
    s.points = static_cast<int>(n);
    if (squared > 0) {
        // Residuals 1, 1, 1, 1 give 3/4, and 1, -1, 1, -1 give -3/4; scatter without a pattern
        // stays near 0.
        s.residualAutocorrelation = Finite(lagged / squared);
    }
    s.freeParameters = freeParameters;
    const int degreesOfFreedom = static_cast<int>(n) - freeParameters;
    if (fittedSum > 0) {
        s.fomPercent = Finite(100 * absolute / fittedSum);
    }
    if (total > 0) {
        s.r2 = Finite(1 - squares / total);
    }
    if (likelihood == Likelihood::Poisson) {
        s.objective = deviance;
        if (degreesOfFreedom > 0) {
            s.chi2Reduced = Finite(pearson / degreesOfFreedom);
            s.dispersion = Finite(deviance / degreesOfFreedom);
        }
    } else {
        s.objective = squares;
        if (degreesOfFreedom > 0) {
            s.chi2Reduced = Finite(squares / degreesOfFreedom);
        }
        // Gaussian noise of the fitted size, the maximum-likelihood variance SS/n, never below
        // the curve's resolution.
        const double resolution = CurveResolution * largest;
        // With a largest value of 1000 the resolution is 0.1, so a mean square of 0.005 is raised
        // to 0.01.
        const double variance = std::max(squares / pointsRead, resolution * resolution);
        minusTwoLogL = pointsRead * (std::log(2 * std::numbers::pi * variance) + 1);
    }
    s.aic = Finite(minusTwoLogL + 2.0 * freeParameters);
    s.bic = Finite(minusTwoLogL + freeParameters * std::log(pointsRead));
    return s;
}

// Returns one score per fit, in the order of `fits`, lower being better. `fits` must not be empty,
// as the reference fit is read from it unconditionally.
std::vector<double> DispersionScaledBic(const std::vector<FitStatistics>& fits,
                                        Likelihood likelihood, double largestValue) {
    std::size_t global = 0;
    for (std::size_t i = 1; i < fits.size(); ++i) {
        // Between fits with equally many parameters the lower objective wins, so the noise comes
        // from the better one.
        if (fits[i].freeParameters > fits[global].freeParameters ||
            (fits[i].freeParameters == fits[global].freeParameters &&
             fits[i].objective < fits[global].objective)) {
            global = i;
        }
    }
    const FitStatistics& g = fits[global];
    const double freedom = static_cast<double>(g.points - g.freeParameters);
    double scale = 1;
    if (likelihood == Likelihood::Poisson) {
        // A deviance of 150 over 100 degrees of freedom gives 1.5, while 80 over 100 stays at 1.
        scale = freedom > 0 ? std::max(1.0, g.objective / freedom) : 1.0;
    } else {
        const double resolution = CurveResolution * std::abs(largestValue);
        scale = std::max(freedom > 0 ? g.objective / freedom : 0.0, resolution * resolution);
    }
    std::vector<double> bic;
    for (const FitStatistics& f : fits) {
        bic.push_back(f.objective / scale +
                      f.freeParameters * std::log(static_cast<double>(f.points)));
    }
    return bic;
}

} // namespace vorn::analysis

/*
 * Condenses a fit into its figures of merit. One pass over the points gathers the plain sums
 * behind the figure of merit and R2, and the weighted sum of squares behind the reduced
 * chi-square, AIC and BIC. The weighted sum is raised to a floor before those three are formed, so
 * they share the same limit.
 */
#include "analysis/FitStatistics.h"

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

namespace {

// A noiseless curve fits to rounding: the sum of squares is held above a relative 1e-10 per
// point, so that peaks added to such a fit cannot buy an infinite likelihood.
constexpr double SmallestRelativeResidual = 1e-10;

} // namespace

// A Poisson count has a variance equal to its mean, so its weight is 1/value: 25 counts weigh
// 0.04. Values below 1, zero and negatives included, weigh 1, which avoids a division by zero.
double PointWeight(double value, Weighting weights) {
    return weights == Weighting::Poisson ? 1 / std::max(value, 1.0) : 1;
}

FitStatistics ComputeStatistics(const std::vector<double>& measured,
                                const std::vector<double>& fitted, Weighting weights,
                                int freeParameters) {
    const std::size_t n = measured.size();
    double mean = 0;
    double largest = 0;
    for (const double y : measured) {
        mean += y;
        largest = std::max(largest, std::abs(y));
    }
    mean /= static_cast<double>(n);
    double absolute = 0, fittedSum = 0, squares = 0, total = 0, weighted = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double r = measured[i] - fitted[i];
        absolute += std::abs(r);
        fittedSum += fitted[i];
        squares += r * r;
        total += (measured[i] - mean) * (measured[i] - mean);
        weighted += PointWeight(measured[i], weights) * r * r;
    }
    const double floor = SmallestRelativeResidual * largest;
    // With a largest value of 1000 and unit weights the floor is 1e-7, so 100 points give at least
    // 1e-12. This also keeps the logarithm below finite for an exact fit of a curve that is not
    // all zero.
    weighted =
        std::max(weighted, static_cast<double>(n) * floor * floor * PointWeight(largest, weights));

    FitStatistics s;
    s.points = static_cast<int>(n);
    s.freeParameters = freeParameters;
    s.fomPercent = 100 * absolute / fittedSum;
    s.r2 = total > 0 ? 1 - squares / total : 0;
    if (static_cast<int>(n) > freeParameters) {
        s.chi2Reduced = weighted / static_cast<double>(static_cast<int>(n) - freeParameters);
    }
    const double logLikelihoodTerm = static_cast<double>(n) * std::log(weighted / n);
    s.aic = logLikelihoodTerm + 2.0 * freeParameters;
    s.bic = logLikelihoodTerm + freeParameters * std::log(static_cast<double>(n));
    return s;
}

} // namespace vorn::analysis

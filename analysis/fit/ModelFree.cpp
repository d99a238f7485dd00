/*
 * Estimates the energy of one isolated peak, and for one method its time constant, from the data
 * rather than from the fitted energy. Both estimators first check that the peak dominates the
 * range they read, then take either the half-height widths of the smoothed curve or a straight
 * line through logarithms against 1/T. They hold no state and return nothing when the data cannot
 * carry the estimate. Temperatures must ascend, and the vectors of the peak must run in step with
 * them.
 */
#include "analysis/fit/ModelFree.h"

#include "analysis/fit/SavitzkyGolay.h"
#include "analysis/model/PhysicalConstants.h"

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

namespace {

// Serves twice, as the level above which the peak must dominate and as the lowest value read into
// the line, so the two ranges stay matched.
constexpr double BucciFieschiBottom = 0.1;
constexpr std::size_t LeastPointsForALine = 5;
// A straight line is only read from points that lie on one: where the other peaks' share or the
// noise dominates, there is no estimate rather than a wrong one.
constexpr double LeastLineR2 = 0.9;

struct Line {
    double slope;
    double intercept;
};

// Least-squares line about the means, refused when r^2 = sxy^2 / (sxx syy) is too low: sxy = 9
// with sxx = syy = 10 gives 0.81 and no line. The negated comparisons also turn away a constant x
// or y and NaN sums.
std::optional<Line> FitLine(const std::vector<double>& x, const std::vector<double>& y) {
    if (x.size() < LeastPointsForALine) {
        return std::nullopt;
    }
    const double n = static_cast<double>(x.size());
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= n;
    my /= n;
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    if (!(sxx > 0) || !(syy > 0) || sxy * sxy < LeastLineR2 * sxx * syy) {
        return std::nullopt;
    }
    return Line{sxy / sxx, my - sxy / sxx * mx};
}

// Whether the peak makes at least LeastOwnShare of the fitted signal wherever it is above
// `level` of Im.
bool DominatesAbove(const IsolatedPeak& peak, double level) {
    // An empty share passes at once, which is how the check is switched off. Otherwise own must be
    // at least as long as share.
    for (std::size_t i = 0; i < peak.share.size(); ++i) {
        if (peak.own[i] >= level * peak.im && peak.share[i] < LeastOwnShare) {
            return false;
        }
    }
    return true;
}

// The temperature where the smoothed values cross `level`, walking from `from` by `step`.
std::optional<double> Crossing(const std::vector<double>& t, const std::vector<double>& y,
                               std::size_t from, int step, double level) {
    std::size_t i = from;
    while (true) {
        // Signed, so that a step down from index 0 gives -1 and ends the walk instead of wrapping
        // round.
        const std::ptrdiff_t next = static_cast<std::ptrdiff_t>(i) + step;
        if (next < 0 || next >= static_cast<std::ptrdiff_t>(y.size())) {
            return std::nullopt;
        }
        const std::size_t j = static_cast<std::size_t>(next);
        if (y[j] <= level) {
            // Linear interpolation between the last point above the level and the first at or
            // below it: 12 at 300 K and 8 at 298 K cross 10 at 300 - 2 * 2 / 4 = 299 K.
            return t[i] + (t[j] - t[i]) * (y[i] - level) / (y[i] - y[j]);
        }
        i = j;
    }
}

} // namespace

std::optional<double> PeakShapeEnergy(const IsolatedPeak& peak) {
    if (peak.values.size() < 2 * LeastPointsForALine || !DominatesAbove(peak, 0.5)) {
        return std::nullopt;
    }
    const double spacing = (peak.temperatures.back() - peak.temperatures.front()) /
                           static_cast<double>(peak.temperatures.size() - 1);
    const std::vector<double> y =
        SavitzkyGolay(peak.values, peak.smoothingHalfWidth, spacing).values;
    // The top of the smoothed peak nearest the fitted Tm.
    std::size_t top = static_cast<std::size_t>(
        std::lower_bound(peak.temperatures.begin(), peak.temperatures.end(), peak.tm) -
        peak.temperatures.begin());
    // A fitted Tm beyond the last temperature makes lower_bound return the end, which is no valid
    // index.
    top = std::min(top, y.size() - 1);
    // At most one of the two climbs moves far: each follows strictly rising neighbours, so it
    // stops at the nearest local maximum or on a plateau.
    while (top > 0 && y[top - 1] > y[top]) {
        --top;
    }
    while (top + 1 < y.size() && y[top + 1] > y[top]) {
        ++top;
    }
    const double tm = peak.temperatures[top];
    const double half = y[top] / 2;
    const auto t1 = Crossing(peak.temperatures, y, top, -1, half);
    const auto t2 = Crossing(peak.temperatures, y, top, +1, half);
    // A peak cut off before half height on either side has no widths. The height test also
    // discards crossings worked out from a top at or below zero.
    if (!t1 || !t2 || !(y[top] > 0)) {
        return std::nullopt;
    }
    const double kTm2 = tm * tm / KelvinPerElectronvolt; // k Tm^2 in eV K
    const double twoKTm = 2 * tm / KelvinPerElectronvolt;
    const double tau = tm - *t1;
    const double delta = *t2 - tm;
    const double omega = *t2 - *t1;
    // For Tm = 400 K, k Tm^2 is 13.79 eV K; tau = 20, delta = 16 and omega = 36 K then give 0.932,
    // 0.841 and 0.896 eV, with a mean of 0.89 eV.
    const double eTau = 1.51 * kTm2 / tau - 1.58 * twoKTm;
    const double eDelta = 0.976 * kTm2 / delta;
    const double eOmega = 2.52 * kTm2 / omega - twoKTm;
    return (eTau + eDelta + eOmega) / 3;
}

std::optional<std::pair<double, double>> BucciFieschi(const IsolatedPeak& peak,
                                                      double heatingRateSI) {
    const std::size_t n = peak.values.size();
    if (n < 2 || peak.model == nullptr || !DominatesAbove(peak, BucciFieschiBottom)) {
        return std::nullopt;
    }
    // int[T_i..inf] from the last point down, by trapezoids, on top of the fitted tail.
    std::vector<double> remaining(n);
    remaining[n - 1] = peak.area * peak.model->RemainingFraction(peak.temperatures[n - 1]);
    // Testing before decrementing lets the unsigned index run from n - 2 down to 0 inclusive. Each
    // integral reuses the one above it, so a single pass is enough.
    for (std::size_t i = n - 1; i-- > 0;) {
        remaining[i] = remaining[i + 1] + 0.5 * (peak.values[i] + peak.values[i + 1]) *
                                              (peak.temperatures[i + 1] - peak.temperatures[i]);
    }
    std::vector<double> inverse, logarithm;
    for (std::size_t i = 0; i < n && peak.temperatures[i] <= peak.tm; ++i) {
        if (peak.values[i] >= BucciFieschiBottom * peak.im && remaining[i] > 0) {
            inverse.push_back(1 / peak.temperatures[i]);
            // Integral over (K/s times value) leaves seconds, so heatingRateSI must be in K/s. The
            // test above keeps the logarithm's argument positive as long as Im and the rate are.
            logarithm.push_back(std::log(remaining[i] / (heatingRateSI * peak.values[i])));
        }
    }
    const auto line = FitLine(inverse, logarithm);
    // The slope is E/k in kelvin, so a falling or flat line would mean no positive energy.
    if (!line || !(line->slope > 0)) {
        return std::nullopt;
    }
    return std::pair{line->slope / KelvinPerElectronvolt, std::exp(line->intercept)};
}

} // namespace vorn::analysis

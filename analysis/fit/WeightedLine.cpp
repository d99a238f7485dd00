/*
 * Fits a straight line in closed form with two passes over the points. The first checks the
 * weights and forms the weighted means. The second sums squares and products of the deviations
 * from those means, and the slope, its variance and the measures of fit come from these sums.
 */
#include "analysis/fit/WeightedLine.h"

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

std::optional<WeightedLineFit> FitWeightedLine(const std::vector<double>& x,
                                               const std::vector<double>& y,
                                               const std::vector<double>& weights) {
    const std::size_t n = x.size();
    // Three points leave n - 2 at least 1, so the unsigned divisor of chi2Reduced can neither be
    // zero nor wrap.
    if (n < 3 || y.size() != n || weights.size() != n) {
        return std::nullopt;
    }
    double s = 0, mx = 0, my = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The negated comparison also rejects a NaN weight, which `<= 0` would let through.
        if (!(weights[i] > 0) || !std::isfinite(weights[i])) {
            return std::nullopt;
        }
        s += weights[i];
        mx += weights[i] * x[i];
        my += weights[i] * y[i];
    }
    mx /= s;
    my /= s;
    double sxx = 0, sxy = 0, syy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double dx = x[i] - mx;
        const double dy = y[i] - my;
        sxx += weights[i] * dx * dx;
        sxy += weights[i] * dx * dy;
        syy += weights[i] * dy * dy;
    }
    if (!(sxx > 0)) {
        return std::nullopt;
    }
    WeightedLineFit line;
    line.slope = sxy / sxx;
    line.intercept = my - line.slope * mx;
    line.slopeVariance = 1 / sxx;
    line.interceptVariance = 1 / s + mx * mx * line.slopeVariance;
    line.covariance = -mx * line.slopeVariance;
    // The weighted residual sum of squares, syy - b^2 sxx, kept from rounding below zero.
    const double chi2 = std::max(0.0, syy - line.slope * sxy);
    line.chi2Reduced = chi2 / static_cast<double>(n - 2);
    // When every y equals the mean there is no scatter to explain, and r2 is 1 instead of 0/0.
    line.r2 = syy > 0 ? 1 - chi2 / syy : 1;
    return line;
}

} // namespace vorn::analysis

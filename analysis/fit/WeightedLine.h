#pragma once

#include <optional>
#include <vector>

namespace vorn::analysis {

// The straight line y = a + b x through points of known variances, by weighted least squares
// with the weights w = 1/var(y). The sums are taken about the weighted means, so that x spread
// over a few parts in a thousand about its mean (1/T over a rising edge) loses no digits.
struct WeightedLineFit {
    double slope = 0;
    double intercept = 0;
    // Var(b) = 1 / sum w (x - x_mean)^2: the slope's variance from the weights alone; those of
    // the intercept, 1 / sum w + x_mean^2 Var(b), and of the two, -x_mean Var(b), likewise.
    double slopeVariance = 0;
    double interceptVariance = 0;
    double covariance = 0;
    // sum w r^2 / (n - 2): the scatter about the line against what the weights allow (1 when
    // they are the true variances and the points lie on a line).
    double chi2Reduced = 0;
    // 1 - sum w r^2 / sum w (y - y_mean)^2.
    double r2 = 0;
};

// None with fewer than three points, lengths that differ, a weight that is not positive and
// finite, or x without spread.
std::optional<WeightedLineFit> FitWeightedLine(const std::vector<double>& x,
                                               const std::vector<double>& y,
                                               const std::vector<double>& weights);

} // namespace vorn::analysis

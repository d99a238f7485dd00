#pragma once

#include <optional>
#include <vector>

namespace vorn::analysis {

// A point with errors in both coordinates, correlated: the variances of x and y and their
// covariance.
struct ErrorPoint {
    double x = 0;
    double y = 0;
    double xVariance = 0;
    double yVariance = 0;
    double covariance = 0;
};

// The straight line y = a + b x through points with correlated errors in both coordinates, by
// York's method (York, Evensen, Martinez and Delgado, Am. J. Phys. 72, 367 (2004)): the maximum
// likelihood line, which minimises sum W_i (y_i - a - b x_i)^2 with each point's weight the
// inverse of its variance across the line, W_i = 1 / (var y - 2 b cov + b^2 var x). The slope is
// iterated to a relative change below 1e-12.
struct YorkLineFit {
    double slope = 0;
    double intercept = 0;
    // From the points' errors alone (York's expressions), not yet widened by their scatter.
    double slopeVariance = 0;
    double interceptVariance = 0;
    double covariance = 0;
    // sum W r^2 / (n - 2).
    double chi2Reduced = 0;
};

// None with fewer than three points, a point whose covariance is not positive definite, x
// without spread, or an iteration that does not settle.
std::optional<YorkLineFit> FitYorkLine(const std::vector<ErrorPoint>& points);

} // namespace vorn::analysis

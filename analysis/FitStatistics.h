#pragma once

#include "analysis/FitResult.h"

#include <vector>

namespace vorn::analysis {

// The weight of a point in the sum of squares, in the curve's unit: 1, or 1/y for counting data
// (with 1 count as the smallest variance, so that empty channels do not dominate).
double PointWeight(double value, Weighting weights);

// The figures of merit of a fit, from the measured and fitted values in the curve's unit:
// FOM = 100 sum|y - fit| / sum fit (the glow-curve intercomparisons' definition), R^2 of the
// plain residuals, and from the weighted sum of squares WSS the reduced chi-square
// WSS / (n - p), AIC = n ln(WSS/n) + 2p and BIC = n ln(WSS/n) + p ln n.
FitStatistics ComputeStatistics(const std::vector<double>& measured,
                                const std::vector<double>& fitted, Weighting weights,
                                int freeParameters);

} // namespace vorn::analysis

#pragma once

#include <vector>

namespace vorn::analysis {

struct SmoothedCurve {
    std::vector<double> values;
    std::vector<double> secondDerivative; // per kelvin squared
};

// Savitzky-Golay smoothing and second derivative: a quadratic fitted by least squares to the
// 2m + 1 points around each point (the first or last 2m + 1 at the ends), evaluated there. The
// points are taken as evenly spaced by `spacing` kelvin.
SmoothedCurve SavitzkyGolay(const std::vector<double>& values, int halfWidth, double spacing);

} // namespace vorn::analysis

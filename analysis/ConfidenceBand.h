#pragma once

#include "analysis/FitResult.h"

#include <vector>

namespace vorn::analysis {

// The standard error of the fitted curve at each temperature, from the covariance of the fit's
// parameters: sqrt(g' C g), g the exact derivatives of the total (peaks and background) with
// respect to the parameters C names. To first order in the parameters' errors; a held parameter
// adds nothing. Empty where the result has no covariance.
std::vector<double> FitStandardErrors(const FitResult& result,
                                      const std::vector<double>& temperatures);

} // namespace vorn::analysis

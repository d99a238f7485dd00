#pragma once

#include "analysis/FitResult.h"
#include "analysis/fit/ParameterCovariance.h"
#include "analysis/fit/SolutionContext.h"

#include <optional>

namespace vorn::analysis {

// The background's natural coefficients (a; a + b T; a + b exp(T/c)) from its block of
// parameters in the curve's unit, with their standard errors through the Jacobian of the change
// of coordinates.
BackgroundResult DescribeBackground(const double* parameters, const SolutionContext& context,
                                    const std::optional<ParameterCovariance>& covariance);

} // namespace vorn::analysis

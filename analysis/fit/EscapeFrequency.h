#pragma once

#include "analysis/FitResult.h"
#include "analysis/fit/ParameterCovariance.h"
#include "analysis/fit/SolutionContext.h"

#include <optional>

namespace vorn::analysis {

// nu (the frequency factor of its kinetics, PeakModel::LogNuOverBeta) of peak `index`, whose
// block of parameters (in the curve's unit) stands at `at` of the flat vector, from the maximum
// condition, and its standard error from the covariance of Tm, E and the kinetics' parameter
// through the gradient of ln nu by central differences, each step a millionth of the parameter;
// through the same gradient the covariance of E and ln nu.
void DescribeFrequency(PeakResult& peak, int index, const double* block, int at,
                       const SolutionContext& context,
                       const std::optional<ParameterCovariance>& covariance);

} // namespace vorn::analysis

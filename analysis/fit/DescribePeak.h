#pragma once

#include "analysis/FitResult.h"
#include "analysis/fit/ParameterCovariance.h"
#include "analysis/fit/SolutionContext.h"

#include <optional>

namespace vorn::analysis {

// One peak from its block of parameters in the curve's unit, standing at `at` of the flat
// vector: its values with their standard errors and what is held, nu, the area, the charge and
// Nt (for currents), FWHM and mu_g.
PeakResult DescribePeak(int index, const double* block, int at, const SolutionContext& context,
                        const std::optional<ParameterCovariance>& covariance);

} // namespace vorn::analysis

#pragma once

#include "analysis/FitResult.h"
#include "analysis/fit/LeastSquares.h"
#include "analysis/fit/ParameterCovariance.h"
#include "analysis/fit/SolutionContext.h"

#include <optional>
#include <vector>

namespace vorn::analysis {

// Which parameters carry the curve's unit (and were divided by the scale for the solver): the
// factor of each, the scale or 1.
std::vector<double> UnitFactors(const FitData& data, const ModelLayout& layout);

// The covariance of the parameters in the curve's unit. Least squares: the inverse of J'J
// scaled by the residual variance. Poisson: the inverse of the Fisher information
// sum grad(mu) grad(mu)' / mu, which is J'J of least squares weighted by the fitted model, scaled
// by the dispersion where the counts scatter more than Poisson counts do. None when no degree of
// freedom is left.
std::optional<ParameterCovariance> ScaledCovariance(const SolutionContext& context,
                                                    const Solution& solution,
                                                    const FitStatistics& statistics);

// The standard error of parameter i: none when the covariance has none for it.
std::optional<double> Sigma(const std::optional<ParameterCovariance>& covariance, int i);

} // namespace vorn::analysis

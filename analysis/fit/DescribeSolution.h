#pragma once

#include "analysis/FitResult.h"
#include "analysis/fit/LeastSquares.h"
#include "analysis/fit/SolutionContext.h"

namespace vorn::analysis {

// The statistics of a solution (from the measured and fitted values in the curve's unit).
FitStatistics SolutionStatistics(const SolutionContext& context, const Solution& solution);

// The result without the model-free estimates and the warnings: peaks with their standard
// errors, nu, Nt, the charge, area, FWHM and mu_g of each peak, the background in its natural
// form and the statistics; peaks sorted by Tm.
FitResult DescribeSolution(const SolutionContext& context, const Solution& solution);

} // namespace vorn::analysis

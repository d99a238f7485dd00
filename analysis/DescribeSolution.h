#pragma once

#include "analysis/FitResult.h"
#include "analysis/LeastSquares.h"

namespace vorn::analysis {

// What a fit reports, beyond the solver's parameters.
struct SolutionContext {
    const FitData& data;
    const ModelLayout& layout;
    const std::vector<FixedSlot>& fixed;
    const std::vector<double>& measured; // the curve's values, in its unit
    double heatingRate;                  // K/min
    double area;                         // mm^2
    CurrentUnit unit;
    Weighting weights;
    int smoothingHalfWidth;
};

// The statistics of a solution (from the measured and fitted values in the curve's unit).
FitStatistics SolutionStatistics(const SolutionContext& context, const Solution& solution);

// The full result: peaks with their standard errors (the covariance scaled by the residual
// variance 2 cost / (n - p)), nu, Nt, the charge, area, FWHM and mu_g of each peak, the
// model-free estimates, the background in its natural form and the statistics; peaks sorted by
// Tm.
FitResult DescribeSolution(const SolutionContext& context, const Solution& solution);

} // namespace vorn::analysis

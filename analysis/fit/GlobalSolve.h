#pragma once

#include "analysis/FitObserver.h"
#include "analysis/fit/GlobalFit.h"
#include "analysis/fit/GlobalParameters.h"
#include "analysis/fit/GlobalResiduals.h"
#include "analysis/fit/RobustResiduals.h"

#include <ceres/cost_function.h>

#include <memory>
#include <vector>

namespace vorn::analysis {

// Each curve's residuals as the joint problem sees them: the curve's own (GlobalCurveResiduals,
// weighted to the common scale), under the curve's robust loss where it fits with one.
struct GlobalResidualBlocks {
    std::vector<std::unique_ptr<GlobalCurveResiduals>> curves;
    std::vector<std::unique_ptr<RobustResiduals>> robust; // null where a curve has no loss
    ceres::CostFunction& Of(std::size_t curve) const;
};

// The weight that puts a curve's residuals on the common scale: for least squares 1/sigma of its
// own fit's residuals in the scaled unit, sigma held above the curve's resolution so that a curve
// without noise does not weigh without bound; for Poisson sqrt(scale), which makes the deviance
// that of the counts.
double GlobalWeightOf(const GlobalCurve& curve);

GlobalResidualBlocks GlobalResidualsOf(const std::vector<GlobalCurve>& curves,
                                       const std::vector<Kinetics>& kinetics);

// The joint problem solved from `parameters`, in place: every curve's residual block over the
// shared blocks and its own, E, ln nu and each kinetics' parameter within their boxes, heights at
// zero or above, each background within its bounds, the held values held. Throws EFitCancelled
// when the observer asks to stop, EAnalysisError when the solver finds no usable solution.
void SolveGlobally(const std::vector<GlobalCurve>& curves, const std::vector<Kinetics>& kinetics,
                   const GlobalResidualBlocks& residuals, GlobalParameters& parameters,
                   FitObserver* observer);

} // namespace vorn::analysis

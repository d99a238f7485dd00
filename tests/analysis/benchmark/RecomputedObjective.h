#pragma once

#include "analysis/FitResult.h"
#include "analysis/fit/FitData.h"

#include <vector>

namespace vorn::analysis::testing {

// The objective the solver minimised, recomputed in the curve's unit on the points fitted: the
// sum of squares, or the Poisson deviance with the floor the solver uses (FitData::poissonFloor
// times the scale), each point weighted by the points it averages. A fit is judged against a
// reference on this, not on the objective its report gives, which may be of another form (the
// deviance without the floor). `model` holds the model's values at `data`'s temperatures, in
// the curve's unit.
double ObjectiveOfModel(const FitData& data, const std::vector<double>& model);

// The objective of a fit's result: its model from EvaluateFit at the fitted points.
double ObjectiveOfResult(const FitData& data, const FitResult& result);

} // namespace vorn::analysis::testing

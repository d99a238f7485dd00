#pragma once

#include "analysis/FitSettings.h"
#include "analysis/fit/FitData.h"
#include "analysis/fit/LeastSquares.h"

#include <vector>

namespace vorn::analysis {

// What the description of a solution needs beyond the solver's parameters.
struct SolutionContext {
    const FitData& data;
    const ModelLayout& layout;
    const std::vector<FixedSlot>& fixed;
    const std::vector<double>& measured;     // the fitted points' values, in the curve's unit
    const std::vector<double>& multiplicity; // how many points read each averages
    double heatingRate;                      // K/min
    double area;                             // mm^2
    CurrentUnit unit;
};

// Whether the parameter at `index` of the flat vector is held.
bool IsHeld(const SolutionContext& context, int index);

} // namespace vorn::analysis

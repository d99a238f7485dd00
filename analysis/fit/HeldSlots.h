#pragma once

#include "analysis/FitSettings.h"
#include "analysis/fit/FitData.h"
#include "analysis/fit/LeastSquares.h"

#include <vector>

namespace vorn::analysis {

// The held values of the settings (--fix: peaks counted from 1) as the solver holds them in a
// layout: each at its index in the flat parameter vector, a held Im in the scaled unit of `data`.
// A peak the layout does not have, or a parameter of a kinetics its peak does not have, is left
// out: it is held when its peak is taken into that kinetics (analysis/fit/KineticsRefinement.h).
std::vector<FixedSlot> HeldSlotsOf(const FitData& data, const ModelLayout& layout,
                                   const std::vector<FixedParameter>& fixed);

} // namespace vorn::analysis

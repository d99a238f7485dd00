/*
 * Scans the fixed slots one by one for the index, so an empty list holds nothing.
 */
#include "analysis/fit/SolutionContext.h"

#include <algorithm>

namespace vorn::analysis {

bool IsHeld(const SolutionContext& context, int index) {
    return std::any_of(context.fixed.begin(), context.fixed.end(),
                       [index](const FixedSlot& slot) { return slot.index == index; });
}

} // namespace vorn::analysis

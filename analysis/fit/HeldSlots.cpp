/*
 * Turns the settings' held parameters into index and value pairs for the solver, skipping those
 * the layout has no place for.
 */
#include "analysis/fit/HeldSlots.h"

namespace vorn::analysis {

std::vector<FixedSlot> HeldSlotsOf(const FitData& data, const ModelLayout& layout,
                                   const std::vector<FixedParameter>& fixed) {
    std::vector<FixedSlot> slots;
    for (const FixedParameter& f : fixed) {
        if (f.peak < 1 || f.peak > layout.peakCount) {
            continue;
        }
        const int index = layout.IndexOf(f.peak - 1, f.quantity);
        if (index < 0) {
            continue;
        }
        // With a scale of 1000, an Im held at 5000 becomes 5.
        slots.push_back({index, f.quantity == PeakQuantity::Im ? f.value / data.scale : f.value});
    }
    return slots;
}

} // namespace vorn::analysis

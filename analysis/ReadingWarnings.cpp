/*
 * Turns a curve's count of moved points into at most one warning, with the count filled into its
 * message.
 */
#include "analysis/ReadingWarnings.h"

#include "analysis/Messages.h"

#include <string>

namespace vorn::analysis {

std::vector<FitWarning> ReadingWarnings(const MeasuredCurve& curve) {
    std::vector<FitWarning> warnings;
    // `reversed` is not looked at, so it raises no warning by itself.
    if (curve.reorderedPoints > 0) {
        warnings.push_back({std::nullopt, WarningCode::PointsReordered,
                            messages::FillAll(messages::PointsReorderedWarning,
                                              {std::to_string(curve.reorderedPoints)})});
    }
    return warnings;
}

} // namespace vorn::analysis

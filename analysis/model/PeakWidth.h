#pragma once

#include "analysis/model/PeakModel.h"

#include <optional>
#include <utility>

namespace vorn::analysis {

// The half-height temperatures of a peak model of height 1 (Im = 1): below Tm by bisection from
// T0 (none when the peak is already above half height there), above by doubling steps first.
std::optional<std::pair<double, double>> HalfHeightTemperatures(const PeakModel& unitHeight,
                                                                double startTemperature);

// The full width at half height, K; none where the lower half height lies below T0.
std::optional<double> FullWidthAtHalfHeight(const PeakParameters& peak, double startTemperature);

} // namespace vorn::analysis

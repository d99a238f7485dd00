#pragma once

#include "calc/CalcState.h"
#include "calc/ComputeCurve.h"
#include "calc/Exponential.h"

#include <cstdint>
#include <vector>

namespace vorn::testing {

// The sweep exactly as first formulated: every point rebuilds its trapezoid sum from T0. It is
// quadratic in the number of points and kept only to prove that ComputeCurve, which carries the
// sum from point to point, gives the same points, faults and final state bit for bit.
struct LiteralSweepCounts {
    std::vector<std::uint64_t> trapezoidsPerPoint;
    std::uint64_t trapezoids = 0;
    std::uint64_t exponentials = 0;
};

void LiteralComputeCurve(CalcState& state, const PointConsumer& consumer, Exponential& exp,
                         LiteralSweepCounts* counts = nullptr);

} // namespace vorn::testing

#pragma once

#include "analysis/MeasuredCurve.h"

namespace vorn::analysis {

// Puts the points of `curve` into rising temperature order, as the fit needs them: a curve in
// wholly falling order is reversed (`reversed`); one whose temperature steps back here and there
// is sorted, points of equal temperature keeping their order, and `reorderedPoints` counts the
// points that moved. Values and line numbers move with their temperatures.
void PutInTemperatureOrder(MeasuredCurve& curve);

} // namespace vorn::analysis

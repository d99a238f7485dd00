#pragma once

#include "analysis/MeasuredCurve.h"

#include <vector>

namespace vorn::analysis {

// Puts the points of `curve` into rising temperature order, as the fit needs them: a curve in
// wholly falling order is reversed (`reversed`); one whose temperature steps back here and there
// is sorted, points of equal temperature keeping their order, and `reorderedPoints` counts the
// points that moved. Values, line numbers and times move with their temperatures.
void PutInTemperatureOrder(MeasuredCurve& curve);

// Whether the temperatures go up and down on the scale of the whole curve, not by a reading's
// jitter: the column read as temperatures is then no heating's record (most often the values'
// column, its peaks rising and falling), and sorting it would make a curve of noise.
bool TemperaturesGoBothWays(const std::vector<double>& temperatures);

} // namespace vorn::analysis

#pragma once

#include "analysis/FitResult.h"
#include "analysis/MeasuredCurve.h"
#include "analysis/SeriesFit.h"

#include <string>
#include <vector>

namespace vorn::analysis {

// The point of a curve measured after a preheat to `tstop`: its first maximum as its fit has it,
// and the initial rise of the measured curve's low side below it (CurveInitialRise).
TstopPoint FirstMaximum(const std::string& curve, double tstop, const FitResult& fit,
                        const MeasuredCurve& measured);

// The stretches of a Tm-Tstop plot, its points in the order of Tstop.
//
// A level: at least three consecutive points whose Tm all lie within PlateauTolerance (or three
// of their standard errors, where that is wider) of their mean, and whose Tm rises over the
// stretch by less than MaxPlateauSlope per kelvin of Tstop. A first-order level holds Tm
// exactly; the slope bound keeps a slow steady rise, sampled densely, from being cut into short
// plateaus.
//
// A continuous distribution: at least three consecutive points outside the levels along which Tm
// rises by at least MaxPlateauSlope per kelvin of Tstop overall, and every step by no more than
// MaxSteadySlope (a preheat cannot move the first maximum up much faster than itself; the jump
// from one level to the next can) and falls back by no more than the tolerance. A flat stretch
// that such a rise continues without a jump is its start, the preheats that did not yet reach
// the distribution, and counts as part of it.
std::vector<TstopLevel> FindTstopLevels(const std::vector<TstopPoint>& points);

inline constexpr double PlateauTolerance = 2; // K
inline constexpr double MaxPlateauSlope = 0.2;
inline constexpr double MaxSteadySlope = 2;
inline constexpr int LeastStretchPoints = 3;

} // namespace vorn::analysis

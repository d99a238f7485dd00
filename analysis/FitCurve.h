#pragma once

#include "analysis/FitObserver.h"
#include "analysis/FitResult.h"
#include "analysis/FitSettings.h"
#include "analysis/MeasuredCurve.h"

namespace vorn::analysis {

// Deconvolves a measured curve into peaks of first- or general-order kinetics (plus a
// background) by bounded least squares, from starts found in the curve's shape: the smoothed
// second derivative's dips (shoulders included), then peaks where the residual is largest, then
// a few perturbed starts from a fixed random sequence. The best solution is kept, so the result
// depends only on the curve and the settings. With an automatic peak count every count from 1
// to maxPeaks is fitted and the smallest BIC wins.
//
// Re-entrant: no state outside the call, so a window can run it on a worker thread. Ceres runs
// single-threaded and silent (see QuietSolverLog for glog).
//
// Throws EAnalysisError for a point the reader would have refused (a curve built by the caller),
// for settings that cannot be fitted (peak count outside 1-13, fewer
// than 3 points per peak, a fixed parameter of a peak that does not exist or outside the
// bounds, a start outside the data, a heating rate or area that is not positive, a curve with
// no positive value) and for a solver that finds no usable solution; EFitCancelled when the
// observer asks to stop.
FitResult FitCurve(const MeasuredCurve& curve, const FitSettings& settings,
                   FitObserver* observer = nullptr);

} // namespace vorn::analysis

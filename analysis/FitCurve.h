#pragma once

#include "analysis/FitObserver.h"
#include "analysis/FitResult.h"
#include "analysis/FitSettings.h"
#include "analysis/MeasuredCurve.h"

namespace vorn::analysis {

// Deconvolves a measured curve into peaks of first- or general-order kinetics (plus a
// background) by maximum likelihood: least squares for currents, the Poisson deviance for
// counts. For each peak count the search (analysis/fit/PeakSearch.h) looks for the best optimum,
// not the nearest one; the result depends only on the curve and the settings. With an automatic
// peak count (or background) every count from 1 to maxPeaks (with no background and with an
// exponential one) is fitted, and among the fits without a degenerate peak
// (analysis/fit/PeakWarnings.h) the smallest BIC wins. A fixed count returns its fit whatever it
// holds, with warnings for the peaks the data do not determine.
//
// Re-entrant: no state outside the call, so a window can run it on a worker thread. Ceres runs
// single-threaded and silent (see QuietSolverLog for glog).
//
// Throws EAnalysisError for a point the reader would have refused (a curve built by the caller)
// and a curve with no positive value; ESettingsError for settings the curve cannot be fitted
// with (analysis/fit/FitChecks.h); EAnalysisError when no start gives a usable solution, and
// when a library below (or the observer) throws anything but a vorn::Exception or
// std::bad_alloc; EFitCancelled when the observer asks to stop; std::bad_alloc when memory runs
// out. Nothing else leaves it.
FitResult FitCurve(const MeasuredCurve& curve, const FitSettings& settings,
                   FitObserver* observer = nullptr);

// The unit FitCurve fits a curve in: the settings' when given (the user's word), else the file's
// (MeasuredCurve::unit), else DefaultUnit.
CurrentUnit UnitOfFit(const MeasuredCurve& curve, const FitSettings& settings);

// The default wall-clock ceiling of a fit of a curve of `points` points, in seconds
// (FitSettings::timeLimit).
double FitTimeLimit(std::size_t points, const FitSettings& settings);

} // namespace vorn::analysis

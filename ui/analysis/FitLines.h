#pragma once

#include "analysis/EvaluateFit.h"
#include "analysis/FitResult.h"
#include "analysis/MeasuredCurve.h"

#include "calc/Exception.h"
#include "calc/Messages.h"

#include <new>
#include <vector>

namespace vorn {

// What the chart draws of a fit: the fitted curve at temperatures close enough for smooth lines
// (the measured ones; an even grid over the data where the data have few points, every so many
// of them where they have very many), and the measured value less the fit at each measured point.
struct FitLines {
    std::vector<double> lineTemperatures;
    analysis::FitComponents lines;
    std::vector<double> residuals;
};

// The lines of `result`, a fit of `curve`; a fit of a curve of negative currents describes the
// curve with its sign turned, and so do its residuals.
FitLines LinesOfFit(const analysis::MeasuredCurve& curve, const analysis::FitResult& result);

// Runs `fit` into `outcome` on a fit's thread: an outcome with `cancelled` set when the fit was
// stopped, with `error` when it failed (a vorn::Exception's message, or running out of memory),
// for the window to show; every other exception is a fault and leaves. `Outcome` has `cancelled`
// and `error` and starts empty.
template <class Outcome, class Fit> Outcome OutcomeOf(Fit&& fit) {
    Outcome outcome;
    try {
        fit(outcome);
    } catch (const EAbort&) {
        outcome = {};
        outcome.cancelled = true;
    } catch (const Exception& e) {
        outcome = {};
        outcome.error = e.Message();
    } catch (const std::bad_alloc&) {
        outcome = {};
        outcome.error = messages::OutOfMemory;
    }
    return outcome;
}

} // namespace vorn

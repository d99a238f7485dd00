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
// of them where they have very many) with its standard error there (analysis/ConfidenceBand.h;
// empty without a covariance), and the measured value less the fit at each measured point.
struct FitLines {
    std::vector<double> lineTemperatures;
    analysis::FitComponents lines;
    std::vector<double> standardErrors;
    std::vector<double> residuals;
};

// The residuals of `result` at the measured temperatures, from the values as fitted (AsFitted),
// standardised or as the deviance's terms, computed when the chart asks for them rather than
// kept for every point:
// - standardised: least squares over the noise the fit measured at a point read, sqrt(w S /
//   (n - p)) for a sum of squares S of n points each averaging w read points; counts as
//   Pearson's (y - mu) / sqrt(mu);
// - the deviance's terms: for counts sign(y - mu) sqrt(2 (y ln(y / mu) - (y - mu))), whose squares
//   add up to the Poisson deviance; for least squares the standardised ones, whose squares are
//   the Gaussian deviance's terms.
// A count's expectation at or below zero gives 0.
std::vector<double> ScaledResiduals(const analysis::FitResult& result,
                                    const std::vector<double>& temperatures,
                                    const std::vector<double>& fitted, bool deviance);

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

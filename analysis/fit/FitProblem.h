#pragma once

#include "analysis/FitSettings.h"
#include "analysis/MeasuredCurve.h"
#include "analysis/fit/FitChecks.h"
#include "analysis/fit/FitData.h"
#include "analysis/fit/LeastSquares.h"
#include "analysis/fit/MeasuredNoise.h"
#include "analysis/fit/PrepareFit.h"
#include "analysis/fit/StopPoll.h"

#include <vector>

namespace vorn::analysis {

// One curve's fit problem, built once from the curve and its settings: what every path that
// solves it reads, the search of one curve, the kinetics taken and chosen, the heating-rate
// method and the fit of a series at once. Each path asks it for the curve as the solver sees it
// (DataFor) and for the held values in its layout (HeldSlots), so that none prepares the points,
// the sign, the loss or the holds a second time, and none can leave one out.
struct FitProblem {
    // The settings with the unit the curve is fitted in (the user's, the file's, else nA).
    FitSettings settings;
    // The heating rate (K/min) and area (mm^2) the checks decided, and the peak counts of each
    // background to fit.
    CheckedFit checked;
    // The points fitted: within the range, averaged above LargestFittedPoints, with the sign the
    // curve is fitted with.
    FittedPoints points;
    ValueSign sign = ValueSign::Keep;
    // The curve's noise measured without a model.
    MeasuredNoise noise;
    // The objective counts and currents take by default, and whether counts below zero forced
    // least squares.
    LikelihoodChoice likelihood;
    double largestValue = 0;

    CurrentUnit Unit() const { return settings.unit.value_or(DefaultUnit); }
    double HeatingRateSI() const;

    // The curve as the solver sees it for peaks of `kinetics` (each peak's own, where given in the
    // order of the model's blocks, through FitData::peakKinetics afterwards) on `background`,
    // fitted by `likelihood`: the settings' loss and its scale and ranges of peak parameters, a
    // background of counts held at zero or above, and for an automatic count every peak held to the
    // frequencies of real traps.
    FitData DataFor(Kinetics kinetics, Background background, Likelihood likelihood) const;

    // The settings' held values in a layout of `data` with `peaks` peaks (peaks counted from 1 in
    // the order the layout has them): a held Im in the scaled unit of `data`, a parameter of a
    // kinetics the peak does not have left out.
    std::vector<FixedSlot> HeldSlots(const FitData& data, int peaks) const;
};

// The unit a curve is fitted in: the user's, else the one its file says, else nA.
CurrentUnit ResolvedUnit(const MeasuredCurve& curve, const FitSettings& settings);

// Throws what CheckFit throws, and EFitCancelled when `stop` sees a request while the points
// are prepared.
FitProblem BuildFitProblem(const MeasuredCurve& curve, const FitSettings& settings,
                           StopPoll* stop = nullptr);

} // namespace vorn::analysis

#include "analysis/fit/FitProblem.h"

#include "analysis/AnalysisError.h"
#include "analysis/HeatingRate.h"
#include "analysis/Messages.h"
#include "analysis/fit/HeldSlots.h"
#include "analysis/fit/PeakWarnings.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace vorn::analysis {

double FitProblem::HeatingRateSI() const {
    return PerSecond(checked.heatingRate);
}

FitData FitProblem::DataFor(Kinetics kinetics, Background background, Likelihood objective) const {
    FitData data = MakeFitData(points, kinetics, background, objective, settings.robust);
    // Counts have no background below zero; values below zero are counts with a background
    // already taken away, about a zero of their own.
    data.nonNegativeBackground =
        Unit() == CurrentUnit::Counts &&
        std::none_of(points.values.begin(), points.values.end(), [](double y) { return y < 0; });
    data.bounds = settings.bounds;
    // The automatic count looks for peaks a physicist keeps: of the frequencies of real traps
    // (analysis/fit/FrequencyPenalty.h).
    if (!settings.peakCount) {
        const bool counts = Unit() == CurrentUnit::Counts;
        data.frequencyRange =
            FitData::FrequencyRange{HeatingRateSI(), std::log(LowestTrapFrequency),
                                    counts ? std::log(HighestTrapFrequency) : INFINITY};
    }
    return data;
}

std::vector<FixedSlot> FitProblem::HeldSlots(const FitData& data, int peaks) const {
    return HeldSlotsOf(data, LayoutOf(data, peaks), settings.fixed);
}

CurrentUnit ResolvedUnit(const MeasuredCurve& curve, const FitSettings& settings) {
    return settings.unit.value_or(curve.unit.value_or(DefaultUnit));
}

FitProblem BuildFitProblem(const MeasuredCurve& curve, const FitSettings& given, StopPoll* stop) {
    FitProblem problem;
    problem.settings = given;
    problem.settings.unit = ResolvedUnit(curve, given);
    problem.checked = CheckFit(curve, problem.settings, stop);
    std::shared_ptr<const HeatingPath> heating;
    if (!curve.times.empty() && !given.linearHeating) {
        std::optional<HeatingPath> path = MakeHeatingPath(curve.times, curve.temperatures);
        if (!path || curve.times.size() != curve.temperatures.size()) {
            throw EAnalysisError(messages::FillAll(messages::NoMeasuredHeating, {curve.source}));
        }
        heating = std::make_shared<const HeatingPath>(std::move(*path));
        // The heating's own mean rate: the linear ramp that defines the peaks' Tm and Im.
        problem.checked.heatingRate = PerMinute(heating->ReferenceRate());
    }
    problem.points = BinnedPoints(curve, problem.settings.fitRange, stop, heating);
    // Everything after this sees the curve with the sign it is fitted with.
    problem.sign = ChooseSign(problem.points.values, problem.settings);
    if (problem.sign == ValueSign::Flip) {
        for (double& y : problem.points.values) {
            y = -y;
        }
    }
    problem.noise = MeasureNoise(problem.points.values, problem.points.multiplicity);
    problem.likelihood = ChooseLikelihood(problem.points.values, problem.settings);
    problem.largestValue =
        *std::max_element(problem.points.values.begin(), problem.points.values.end());
    return problem;
}

} // namespace vorn::analysis

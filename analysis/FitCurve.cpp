#include "analysis/FitCurve.h"

#include "analysis/AnalysisError.h"
#include "analysis/Messages.h"
#include "analysis/fit/CountFits.h"
#include "analysis/fit/EnergyIntervals.h"
#include "analysis/fit/FitChecks.h"
#include "analysis/fit/FitStatistics.h"
#include "analysis/fit/KineticsChoice.h"
#include "analysis/fit/KineticsRefinement.h"
#include "analysis/fit/ModelFreeEstimates.h"
#include "analysis/fit/PeakDictionary.h"
#include "analysis/fit/PeakSearch.h"
#include "analysis/fit/PrepareFit.h"
#include "analysis/fit/SharedObserver.h"

#include <algorithm>
#include <exception>
#include <future>
#include <new>

namespace vorn::analysis {

namespace {

// The fit: the checks, the points, each background's counts searched (the backgrounds of an
// automatic choice at once), the choice among them, the model-free estimates and the warnings.
FitResult Fit(const MeasuredCurve& curve, const FitSettings& settings, FitObserver* observer) {
    // This thread's look at the stop request outside the solver; the searches have their own.
    SharedObserver shared(observer);
    StopPoll stop(&shared);
    const CheckedFit checked = CheckFit(curve, settings, &stop);
    FittedPoints points = BinnedPoints(curve, settings.fitRange, &stop);
    // Everything after this sees the curve with the sign it is fitted with.
    const ValueSign sign = ChooseSign(points.values, settings);
    if (sign == ValueSign::Flip) {
        for (double& y : points.values) {
            y = -y;
        }
    }
    const LikelihoodChoice likelihood = ChooseLikelihood(points.values, settings);
    const double largestValue = *std::max_element(points.values.begin(), points.values.end());

    std::vector<FitData> data, coarse;
    int total = 0;
    for (const CheckedFit::Counts& counts : checked.counts) {
        data.push_back(MakeFitData(points, SearchKinetics(settings), counts.background,
                                   likelihood.likelihood, settings.robust));
        // Counts have no background below zero; values below zero are counts with a background
        // already taken away, about a zero of their own.
        data.back().nonNegativeBackground =
            settings.unit == CurrentUnit::Counts && !likelihood.notCounts;
        total += counts.highest - counts.lowest + 1;
    }
    for (const FitData& d : data) {
        coarse.push_back(Coarsened(d, PeakSearch::SearchPoints));
    }
    // The places a peak may go depend only on the temperatures: one dictionary for all.
    const PeakDictionary dictionary(coarse.front().temperatures, points.heatingStart,
                                    SearchKinetics(settings));

    const CountFits fits{points,       settings, checked, dictionary, likelihood.likelihood,
                         largestValue, &shared,  total};
    // The backgrounds of an automatic choice are searched at once, the second on a thread of
    // its own: each search is deterministic, so the result does not depend on the timing.
    std::vector<std::future<std::vector<Candidate>>> others;
    int firstIndex = 1;
    for (std::size_t b = 1; b < checked.counts.size(); ++b) {
        firstIndex += checked.counts[b - 1].highest - checked.counts[b - 1].lowest + 1;
        others.push_back(std::async(std::launch::async, fits, std::cref(checked.counts[b]),
                                    std::cref(data[b]), std::cref(coarse[b]), firstIndex));
    }
    std::vector<Candidate> candidates;
    try {
        candidates = fits(checked.counts[0], data[0], coarse[0], 1);
    } catch (...) {
        // The other searches are waited for before the exception leaves: they use this frame.
        for (auto& other : others) {
            other.wait();
        }
        throw;
    }
    for (std::size_t b = 0; b < others.size(); ++b) {
        std::vector<Candidate> more = others[b].get();
        for (Candidate& c : more) {
            c.backgroundIndex = b + 1;
        }
        std::move(more.begin(), more.end(), std::back_inserter(candidates));
    }

    stop.ThrowIfRequested();
    std::vector<FitStatistics> statistics;
    for (const Candidate& candidate : candidates) {
        statistics.push_back(candidate.result.statistics);
    }
    const std::vector<double> bic =
        DispersionScaledBic(statistics, likelihood.likelihood, largestValue);
    const std::size_t chosen = Choose(candidates, bic);
    std::vector<KineticsTried> kineticsTried;
    if (settings.automaticKinetics) {
        const std::size_t b = candidates[chosen].backgroundIndex;
        candidates[chosen] =
            ChooseKinetics(fits, data[b], coarse[b], candidates[chosen], kineticsTried);
    }
    const std::size_t kept = candidates[chosen].backgroundIndex;
    AssessEnergyIntervals(candidates[chosen], fits, data[kept], coarse[kept]);
    FitResult result = candidates[chosen].result;
    result.kineticsTried = std::move(kineticsTried);
    AddModelFreeEstimates(result, points.temperatures, points.values);
    if (candidates.size() > 1) {
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            CountTried tried;
            tried.peakCount = static_cast<int>(candidates[i].result.peaks.size());
            tried.background = candidates[i].result.background.kind;
            tried.statistics = candidates[i].result.statistics;
            for (const FitWarning& w : candidates[i].warnings) {
                if (Unsound({w})) {
                    tried.dropped = w.message;
                    break;
                }
            }
            tried.chosen = i == chosen;
            tried.selectionBic = bic[i];
            result.countsTried.push_back(std::move(tried));
        }
    }
    result.sign = sign;
    result.endTemperature = curve.temperatures.back();
    result.fitRange = settings.fitRange;
    if (sign == ValueSign::Flip) {
        result.warnings.push_back(
            {std::nullopt, WarningCode::SignFlipped, messages::SignFlippedWarning});
    }
    if (curve.reorderedPoints > 0) {
        result.warnings.push_back({std::nullopt, WarningCode::PointsReordered,
                                   messages::FillAll(messages::PointsReorderedWarning,
                                                     {std::to_string(curve.reorderedPoints)})});
    }
    if (likelihood.notCounts) {
        result.warnings.push_back(
            {std::nullopt, WarningCode::NotCounts, messages::NotCountsWarning});
    }
    for (const FitWarning& w : candidates[chosen].warnings) {
        result.warnings.push_back(w);
    }
    result.pointsRead = curve.temperatures.size();
    result.binWidth = points.binWidth;
    return result;
}

} // namespace

FitResult FitCurve(const MeasuredCurve& curve, const FitSettings& settings, FitObserver* observer) {
    try {
        return Fit(curve, settings, observer);
    } catch (const Exception&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // Ceres, Eigen, Boost or the standard library gave up (or an observer did): the fit
        // failed, said in the user's words, here once for every caller.
        throw EAnalysisError(messages::FitFailedInLibrary);
    }
}

} // namespace vorn::analysis

#include "analysis/FitCurve.h"

#include "analysis/Messages.h"
#include "analysis/fit/DescribeSolution.h"
#include "analysis/fit/FitChecks.h"
#include "analysis/fit/FitStatistics.h"
#include "analysis/fit/PeakDictionary.h"
#include "analysis/fit/PeakSearch.h"
#include "analysis/fit/PeakWarnings.h"
#include "analysis/fit/PrepareFit.h"

#include <algorithm>
#include <future>
#include <mutex>

namespace vorn::analysis {

namespace {

// An automatic count stops after this many counts in a row that lower no BIC: more peaks only
// add their penalty once the curve is described; or that have a degenerate peak, after a sound
// one: peaks beyond are the data's noise or the model's misfit, and only get more degenerate.
// After one without gain, when the count before already fits the curve to its noise (NoiseRatio
// below this): no peak more can gain what BIC asks of it.
constexpr int CountsWithoutGain = 2;
constexpr double FitsToNoise = 1.5;

// One fitted count with one background, described and judged.
struct Candidate {
    FitResult result;
    std::vector<FitWarning> warnings;
    bool degenerate = false;
};

// A fit that cannot compete in an automatic choice: one with a degenerate peak, or a
// background of counts below zero.
bool Unsound(const std::vector<FitWarning>& warnings) {
    return std::any_of(warnings.begin(), warnings.end(), [](const FitWarning& w) {
        return (w.peak && Disqualifies(w.code)) || w.code == WarningCode::NegativeBackground;
    });
}

bool Lower(const std::optional<double>& a, const std::optional<double>& b) {
    return a && (!b || *a < *b);
}

// The candidate that an automatic choice keeps: among those without a degenerate peak the
// smallest BIC; when every one has one, the smallest BIC of all (its warnings say why).
std::size_t Choose(const std::vector<Candidate>& candidates, const std::vector<double>& bic) {
    for (const bool requireSound : {true, false}) {
        std::optional<std::size_t> best;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (requireSound && candidates[i].degenerate) {
                continue;
            }
            if (!best || bic[i] < bic[*best]) {
                best = i;
            }
        }
        if (best) {
            return *best;
        }
    }
    return 0;
}

// The observer of a fit whose backgrounds are searched on two threads at once: one at a time.
class SharedObserver final : public FitObserver {
public:
    explicit SharedObserver(FitObserver* observer) : observer_(observer) {}
    bool StopRequested() override {
        const std::lock_guard lock(mutex_);
        return observer_ != nullptr && observer_->StopRequested();
    }
    void StartBegun(const FitProgress& progress) override {
        const std::lock_guard lock(mutex_);
        if (observer_ != nullptr) {
            observer_->StartBegun(progress);
        }
    }

private:
    FitObserver* observer_;
    std::mutex mutex_;
};

struct CountFits {
    const FittedPoints& points;
    const FitSettings& settings;
    const CheckedFit& checked;
    const PeakDictionary& dictionary;
    Likelihood likelihood;
    double largestValue;
    FitObserver* observer;
    int countTotal;

    // Every count of one background, from the lowest up (an automatic count stopping where more
    // peaks gain nothing), each described and judged.
    std::vector<Candidate> operator()(const CheckedFit::Counts& counts, const FitData& data,
                                      const FitData& coarse, int firstIndex) const {
        PeakSearch search(data, coarse, dictionary, settings.startTemperatures, settings.fixed,
                          observer);
        std::vector<Candidate> candidates;
        std::optional<CountFit> fewer;
        std::optional<double> lowestBic;
        int withoutGain = 0;
        int unsound = 0;
        bool soundSeen = false;
        bool previousFitsToNoise = false;
        for (int count = counts.lowest; count <= counts.highest; ++count) {
            const FitProgress progress{count, firstIndex + count - counts.lowest, countTotal, 0};
            CountFit fit = search.Fit(count, fewer ? &*fewer : nullptr, progress);
            const ModelLayout layout = LayoutOf(data, count);
            const SolutionContext context{data,
                                          layout,
                                          fit.fixed,
                                          points.values,
                                          points.multiplicity,
                                          checked.heatingRate,
                                          checked.area,
                                          settings.unit};
            Candidate candidate;
            candidate.result = DescribeSolution(context, fit.solution);
            candidate.warnings = AssessPeaks(candidate.result, points.temperatures,
                                             NoiseOfFit(candidate.result, largestValue));
            candidate.degenerate = Unsound(candidate.warnings);
            const auto bic = candidate.result.statistics.bic;
            withoutGain = Lower(bic, lowestBic) ? 0 : withoutGain + 1;
            if (Lower(bic, lowestBic)) {
                lowestBic = bic;
            }
            unsound = candidate.degenerate ? unsound + 1 : 0;
            soundSeen = soundSeen || !candidate.degenerate;
            candidates.push_back(std::move(candidate));
            if (withoutGain >= CountsWithoutGain || (withoutGain > 0 && previousFitsToNoise) ||
                (soundSeen && unsound >= CountsWithoutGain)) {
                break;
            }
            previousFitsToNoise = search.NoiseRatio(fit) < FitsToNoise;
            fewer = std::move(fit);
        }
        return candidates;
    }
};

} // namespace

FitResult FitCurve(const MeasuredCurve& curve, const FitSettings& settings, FitObserver* observer) {
    const CheckedFit checked = CheckFit(curve, settings);
    const FittedPoints points = BinnedPoints(curve);
    const LikelihoodChoice likelihood = ChooseLikelihood(points.values, settings);
    const double largestValue = *std::max_element(points.values.begin(), points.values.end());

    std::vector<FitData> data, coarse;
    int total = 0;
    for (const CheckedFit::Counts& counts : checked.counts) {
        data.push_back(MakeFitData(points, settings.kinetics, counts.background,
                                   likelihood.likelihood, settings.robust));
        total += counts.highest - counts.lowest + 1;
    }
    for (const FitData& d : data) {
        coarse.push_back(Coarsened(d, PeakSearch::SearchPoints));
    }
    // The places a peak may go depend only on the temperatures: one dictionary for all.
    const PeakDictionary dictionary(coarse.front().temperatures, settings.kinetics);

    SharedObserver shared(observer);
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
    for (auto& other : others) {
        std::vector<Candidate> more = other.get();
        std::move(more.begin(), more.end(), std::back_inserter(candidates));
    }

    std::vector<FitStatistics> statistics;
    for (const Candidate& candidate : candidates) {
        statistics.push_back(candidate.result.statistics);
    }
    const std::vector<double> bic =
        DispersionScaledBic(statistics, likelihood.likelihood, largestValue);
    const std::size_t chosen = Choose(candidates, bic);
    FitResult result = candidates[chosen].result;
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

const char* WarningCodeName(WarningCode code) {
    switch (code) {
    case WarningCode::EmptyPeak:
        return "empty_peak";
    case WarningCode::AtBound:
        return "at_bound";
    case WarningCode::OutsideData:
        return "outside_data";
    case WarningCode::Unresolved:
        return "unresolved";
    case WarningCode::Coincident:
        return "coincident";
    case WarningCode::NoStandardErrors:
        return "no_standard_errors";
    case WarningCode::NegativeBackground:
        return "negative_background";
    case WarningCode::PartlyOutside:
        return "partly_outside";
    case WarningCode::ImplausibleFrequency:
        return "implausible_frequency";
    case WarningCode::PointsReordered:
        return "points_reordered";
    case WarningCode::NotCounts:
        return "not_counts";
    }
    return "";
}

bool Disqualifies(WarningCode code) {
    switch (code) {
    case WarningCode::EmptyPeak:
    case WarningCode::AtBound:
    case WarningCode::OutsideData:
    case WarningCode::Unresolved:
    case WarningCode::Coincident:
    case WarningCode::NoStandardErrors:
    case WarningCode::NegativeBackground:
        return true;
    case WarningCode::PointsReordered:
    case WarningCode::NotCounts:
    case WarningCode::PartlyOutside:
    case WarningCode::ImplausibleFrequency:
        return false;
    }
    return false;
}

} // namespace vorn::analysis

#include "analysis/fit/CountFits.h"

#include "analysis/fit/DescribeSolution.h"
#include "analysis/fit/KineticsRefinement.h"
#include "analysis/fit/PeakSearch.h"
#include "analysis/fit/PeakWarnings.h"
#include "analysis/fit/StopPoll.h"

#include <algorithm>
#include <optional>

namespace vorn::analysis {

namespace {

// An automatic count stops after this many counts in a row that lower no BIC: more peaks only
// add their penalty once the curve is described; or that have a degenerate peak (one the data do
// not determine), after a sound one: peaks beyond are the data's noise or the model's misfit,
// and only get more degenerate.
// After one without gain, when the count before already fits the curve to its noise (NoiseRatio
// below this): no peak more can gain what BIC asks of it.
constexpr int CountsWithoutGain = 2;
constexpr double FitsToNoise = 1.5;

bool Lower(const std::optional<double>& a, const std::optional<double>& b) {
    return a && (!b || *a < *b);
}

} // namespace

bool Unsound(const std::vector<FitWarning>& warnings) {
    return std::any_of(warnings.begin(), warnings.end(), [](const FitWarning& w) {
        return (w.peak && (Disqualifies(w.code) || Unphysical(w.code))) ||
               w.code == WarningCode::NegativeBackground;
    });
}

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

std::vector<Candidate> CountFits::operator()(const CheckedFit::Counts& counts, const FitData& data,
                                             const FitData& coarse, int firstIndex) const {
    PeakSearch search(data, coarse, dictionary, settings.startTemperatures, settings.fixed,
                      observer);
    StopPoll stop(observer);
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
        // Peaks of other kinetics than the search's are taken into them; the next count grows
        // from the search's own fit.
        std::optional<TakenFit> taken;
        const std::vector<Kinetics> kinetics = KineticsOfPeaks(settings, count);
        if (NeedsTaking(kinetics, data.kinetics)) {
            taken = TakeIntoKinetics(data, coarse, fit, kinetics, settings.fixed, observer);
        }
        Candidate candidate = taken ? Describe(taken->data, taken->fit) : Describe(data, fit);
        // The description's covariance and checks run on every fitted point.
        stop.ThrowIfRequested();
        const auto bic = candidate.result.statistics.bic;
        withoutGain = Lower(bic, lowestBic) ? 0 : withoutGain + 1;
        if (Lower(bic, lowestBic)) {
            lowestBic = bic;
        }
        // Only a peak the data do not determine ends the counts: an unphysical one (a broad shape
        // standing in for a baseline) may give way to sound peaks when more are added.
        const bool determined =
            std::none_of(candidate.warnings.begin(), candidate.warnings.end(),
                         [](const FitWarning& w) { return w.peak && Disqualifies(w.code); });
        unsound = determined ? 0 : unsound + 1;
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

Candidate CountFits::Describe(const FitData& data, const CountFit& fit) const {
    const ModelLayout layout = LayoutOf(data, fit.peakCount);
    const SolutionContext context{data,
                                  layout,
                                  fit.fixed,
                                  points.values,
                                  points.multiplicity,
                                  checked.heatingRate,
                                  checked.area,
                                  settings.unit.value_or(DefaultUnit)};
    Candidate candidate;
    candidate.result = DescribeSolution(context, fit.solution);
    candidate.warnings = AssessPeaks(candidate.result, points.temperatures,
                                     NoiseOfFit(candidate.result, largestValue, noise));
    candidate.degenerate = Unsound(candidate.warnings);
    candidate.fit = fit;
    candidate.blockKinetics = layout.kinetics;
    return candidate;
}

} // namespace vorn::analysis

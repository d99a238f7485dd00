#include "analysis/fit/KineticsChoice.h"

#include "analysis/fit/FitStatistics.h"
#include "analysis/fit/GeneralOrderSearch.h"
#include "analysis/fit/KineticsRefinement.h"
#include "analysis/fit/StopPoll.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>

namespace vorn::analysis {

namespace {

constexpr Kinetics EveryKinetics[] = {Kinetics::FirstOrder,       Kinetics::GeneralOrder,
                                      Kinetics::MixedOrder,       Kinetics::OneTrapOneCentre,
                                      Kinetics::GaussianEnergies, Kinetics::ExponentialEnergies};

std::string FirstDegenerateWarning(const Candidate& candidate) {
    for (const FitWarning& w : candidate.warnings) {
        if (Unsound({w})) {
            return w.message;
        }
    }
    return "";
}

} // namespace

Candidate ChooseKinetics(const CountFits& fits, const FitData& data, const FitData& coarse,
                         Candidate chosen, std::vector<KineticsTried>& tried,
                         std::vector<Candidate>* trials, std::vector<int>* trialOf) {
    StopPoll stop(fits.observer);
    const int count = chosen.fit.peakCount;
    // Every kinetics in each round: one for all peaks, then one per peak.
    int step = 0;
    const int steps = (count + 1) * static_cast<int>(std::size(EveryKinetics));
    // Every peak of general order is also searched in that order (SearchInGeneralOrder), once:
    // the rounds after the first ask for it again only when the fit has one peak.
    std::optional<Candidate> searchedGeneral;
    auto generalSearch = [&]() -> const Candidate& {
        if (!searchedGeneral) {
            const TakenFit searched = SearchInGeneralOrder(fits, data, coarse, count);
            searchedGeneral = fits.Describe(searched.data, searched.fit);
            searchedGeneral->backgroundIndex = chosen.backgroundIndex;
        }
        return *searchedGeneral;
    };
    // One round: every kinetics tried where `targetOf` puts it, the best kept. `label` is the
    // peak the round is about, 0 for every peak at once.
    auto round = [&](int label, const std::function<std::vector<Kinetics>(Kinetics)>& targetOf) {
        std::vector<Kinetics> current;
        for (const PeakResult& p : chosen.result.peaks) {
            current.push_back(p.kinetics);
        }
        std::vector<Candidate> roundFits;
        std::vector<bool> taken;
        std::optional<std::size_t> generalTrial;
        for (const Kinetics kinetics : EveryKinetics) {
            if (fits.observer != nullptr) {
                fits.observer->StageBegun({FitStage::Kinetics, fits.likelihood, ++step, steps});
            }
            const std::vector<Kinetics> target = targetOf(kinetics);
            if (target == current) {
                roundFits.push_back(chosen);
                taken.push_back(false);
            } else {
                // Mixed order and OTOR start from the general-order trial's peaks, whose order
                // says where between first and second order each peak's shape lies.
                const bool retrapping =
                    kinetics == Kinetics::MixedOrder || kinetics == Kinetics::OneTrapOneCentre;
                const Candidate& source =
                    retrapping && generalTrial ? roundFits[*generalTrial] : chosen;
                FitData sourceData = data;
                sourceData.peakKinetics = source.blockKinetics;
                const TakenFit into = TakeIntoKinetics(sourceData, coarse, source.fit, target,
                                                       fits.settings.fixed, fits.observer);
                roundFits.push_back(fits.Describe(into.data, into.fit));
                roundFits.back().backgroundIndex = chosen.backgroundIndex;
                taken.push_back(true);
                const bool allGeneral = std::all_of(target.begin(), target.end(), [](Kinetics k) {
                    return k == Kinetics::GeneralOrder;
                });
                if (allGeneral && generalSearch().result.statistics.objective <
                                      roundFits.back().result.statistics.objective) {
                    roundFits.back() = generalSearch();
                }
                stop.ThrowIfRequested();
            }
            if (kinetics == Kinetics::GeneralOrder) {
                generalTrial = roundFits.size() - 1;
            }
        }
        std::vector<FitStatistics> statistics;
        for (const Candidate& trial : roundFits) {
            statistics.push_back(trial.result.statistics);
        }
        const std::vector<double> bic =
            DispersionScaledBic(statistics, fits.likelihood, fits.largestValue);
        const std::size_t best = Choose(roundFits, bic);
        for (std::size_t i = 0; i < roundFits.size(); ++i) {
            KineticsTried entry;
            entry.peak = label;
            entry.kinetics = EveryKinetics[i];
            entry.statistics = roundFits[i].result.statistics;
            entry.selectionBic = bic[i];
            entry.dropped = FirstDegenerateWarning(roundFits[i]);
            entry.chosen = i == best;
            tried.push_back(std::move(entry));
            if (trials != nullptr && trialOf != nullptr) {
                if (taken[i]) {
                    trialOf->push_back(static_cast<int>(trials->size()));
                    trials->push_back(roundFits[i]);
                } else {
                    trialOf->push_back(-1);
                }
            }
        }
        chosen = std::move(roundFits[best]);
    };
    // First every peak of one kinetics, so that no peak's choice is made against its neighbours
    // misfitted in first order; then peak by peak, in the order of their temperatures, the others
    // as chosen.
    round(0, [count](Kinetics k) {
        return std::vector<Kinetics>(static_cast<std::size_t>(count), k);
    });
    for (int rank = 0; rank < count; ++rank) {
        std::vector<Kinetics> current;
        for (const PeakResult& p : chosen.result.peaks) {
            current.push_back(p.kinetics);
        }
        round(rank + 1, [&current, rank](Kinetics k) {
            std::vector<Kinetics> target = current;
            target[static_cast<std::size_t>(rank)] = k;
            return target;
        });
    }
    return chosen;
}

} // namespace vorn::analysis

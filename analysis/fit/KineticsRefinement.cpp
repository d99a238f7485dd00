#include "analysis/fit/KineticsRefinement.h"

#include "analysis/KineticParameters.h"

#include <algorithm>
#include <numeric>

namespace vorn::analysis {

namespace {

// Each block's rank by temperature: the kinetics given in the order of the peaks' temperatures
// go to the blocks that hold them.
std::vector<Kinetics> InBlockOrder(const std::vector<PeakParameters>& peaks,
                                   const std::vector<Kinetics>& byTemperature) {
    std::vector<std::size_t> order(peaks.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return peaks[a].tm < peaks[b].tm; });
    std::vector<Kinetics> kinetics(peaks.size());
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        kinetics[order[rank]] = byTemperature[rank];
    }
    return kinetics;
}

std::vector<FixedSlot> FixedSlotsOf(const FitData& data, const ModelLayout& layout,
                                    const std::vector<FixedParameter>& fixed) {
    std::vector<FixedSlot> slots;
    for (const FixedParameter& f : fixed) {
        if (f.peak > layout.peakCount) {
            continue;
        }
        const int index = layout.IndexOf(f.peak - 1, f.quantity);
        if (index >= 0) {
            slots.push_back(
                {index, f.quantity == PeakQuantity::Im ? f.value / data.scale : f.value});
        }
    }
    return slots;
}

} // namespace

TakenFit TakeIntoKinetics(const FitData& data, const FitData& coarse, const CountFit& found,
                          const std::vector<Kinetics>& kinetics,
                          const std::vector<FixedParameter>& fixed, FitObserver* observer) {
    const ModelLayout searched = LayoutOf(data, found.peakCount);
    const std::vector<PeakParameters> peaks = searched.Peaks(found.solution.parameters);
    const std::vector<double> background = searched.BackgroundLevels(found.solution.parameters);

    TakenFit taken{data, {}};
    taken.data.peakKinetics = InBlockOrder(peaks, kinetics);
    FitData averaged = coarse;
    averaged.peakKinetics = taken.data.peakKinetics;
    const ModelLayout layout = LayoutOf(taken.data, found.peakCount);
    const std::vector<FixedSlot> slots = FixedSlotsOf(taken.data, layout, fixed);

    std::size_t starts = 1;
    for (const Kinetics k : taken.data.peakKinetics) {
        if (const auto own = KineticParameterOf(k)) {
            starts = std::max(starts, own->starts.size());
        }
    }
    Solution best;
    for (std::size_t s = 0; s < starts; ++s) {
        std::vector<PeakParameters> start = peaks;
        for (std::size_t k = 0; k < start.size(); ++k) {
            const Kinetics target = taken.data.peakKinetics[k];
            if (target != start[k].kinetics) {
                if (const auto own = KineticParameterOf(target)) {
                    start[k].parameter = own->starts[s % own->starts.size()];
                }
                start[k].kinetics = target;
            }
        }
        const Solution solved = SolveFrom(averaged, layout, layout.Pack(start, background), slots,
                                          observer, FullSolve, Precision::Search);
        if (solved.usable && (!best.usable || solved.cost < best.cost)) {
            best = solved;
        }
    }
    if (!best.usable) {
        // No start converged on the averages: the search's peaks as they are, with the first
        // start of each new parameter, solved on every point.
        std::vector<PeakParameters> start = peaks;
        for (std::size_t k = 0; k < start.size(); ++k) {
            if (const auto own = KineticParameterOf(taken.data.peakKinetics[k]);
                own && start[k].kinetics != taken.data.peakKinetics[k]) {
                start[k].parameter = own->starts.front();
            }
        }
        best.parameters = layout.Pack(start, background);
    }
    const Solution polished = SolveFrom(taken.data, layout, best.parameters, slots, observer,
                                        FinalSolve, Precision::Final);
    taken.fit.peakCount = found.peakCount;
    taken.fit.fixed = slots;
    if (polished.usable) {
        taken.fit.solution = polished;
    } else {
        taken.fit.solution = best;
        taken.fit.solution.cost = CostOf(taken.data, layout, best.parameters);
    }
    return taken;
}

bool NeedsTaking(const std::vector<Kinetics>& kinetics, Kinetics searched) {
    return std::any_of(kinetics.begin(), kinetics.end(), [searched](Kinetics k) {
        return k != searched && k != Kinetics::FirstOrder;
    });
}

Kinetics SearchKinetics(const FitSettings& settings) {
    const bool general =
        settings.peakKinetics.empty()
            ? settings.kinetics == Kinetics::GeneralOrder
            : std::all_of(settings.peakKinetics.begin(), settings.peakKinetics.end(),
                          [](Kinetics k) { return k == Kinetics::GeneralOrder; });
    return general && !settings.automaticKinetics ? Kinetics::GeneralOrder : Kinetics::FirstOrder;
}

std::vector<Kinetics> KineticsOfPeaks(const FitSettings& settings, int count) {
    std::vector<Kinetics> kinetics;
    for (int k = 0; k < count; ++k) {
        kinetics.push_back(KineticsOfPeak(settings, k));
    }
    return kinetics;
}

} // namespace vorn::analysis

#include "analysis/fit/KineticsRefinement.h"

#include "analysis/KineticParameters.h"
#include "analysis/fit/HeldSlots.h"
#include "analysis/fit/OtherOptima.h"
#include "analysis/fit/PrepareFit.h"
#include "analysis/model/PeakWidth.h"

#include <boost/math/tools/roots.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>

namespace vorn::analysis {

namespace {

// The points the starts are solved on: half the search's.
constexpr int StartPoints = 96;
// A distribution's spread fitted this far above its widest start, up to WidestRestarted, is
// started again from above. Beyond, some 4 kT at 400 K, a spread describes another shape than a
// distribution's (a peak of high order, taken into a distribution by an automatic choice), and
// each solve of a wider one sums more levels.
constexpr double UpTheValley = 1.2;
constexpr double WidestRestarted = 0.15;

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

// A start for the parameter of `target` from the order b of a general-order peak fitted in its
// place: fits of exact OTOR and mixed-order peaks with general order give b - 1 close to sqrt(R)
// for R up to about 2, and sqrt(b - 1) close to 0.9 alpha (measured on curves of both, see the
// benchmark set), so that the taken peak starts on the shape the search has already seen.
std::optional<double> StartFromOrder(Kinetics target, double order) {
    const double excess = order - 1;
    switch (target) {
    case Kinetics::MixedOrder:
        return std::clamp(1.1 * std::sqrt(std::max(excess, 0.0)), 0.01, 0.98);
    case Kinetics::OneTrapOneCentre:
        return std::clamp(excess * excess, 1e-3, 50.0);
    default:
        break;
    }
    return std::nullopt;
}

// The start of peak `k`'s own parameter in start number `s`: from the searched peak's order
// first where there is one, then the kinetics' own starts.
std::optional<double> StartOf(const PeakParameters& searched, Kinetics target, std::size_t s) {
    const auto own = KineticParameterOf(target);
    if (!own) {
        return std::nullopt;
    }
    std::optional<double> fromOrder;
    if (searched.kinetics == Kinetics::GeneralOrder) {
        fromOrder = StartFromOrder(target, searched.parameter);
    }
    if (fromOrder) {
        if (s == 0) {
            return fromOrder;
        }
        --s;
    }
    return own->starts[s % own->starts.size()];
}

std::size_t StartsOf(const PeakParameters& searched, Kinetics target) {
    const auto own = KineticParameterOf(target);
    if (!own) {
        return 1;
    }
    const bool fromOrder = searched.kinetics == Kinetics::GeneralOrder &&
                           StartFromOrder(target, searched.parameter).has_value();
    return own->starts.size() + (fromOrder ? 1 : 0);
}

// The activation energy at which a peak of the target's kinetics and parameter at the searched
// peak's Tm is as wide at half height as the searched peak. The search's first- or general-order
// peak has the measured width; a kinetics that broadens the peak at a given E (strong retrapping,
// a spread of energies) needs a higher E for it, which is where its optimum lies. The width falls
// as E grows (as Tm^2/E for a single level), so the root is bracketed by the fit's bounds of E.
double WidthMatchedEnergy(const PeakParameters& searched, PeakParameters target,
                          double startTemperature) {
    const auto width = FullWidthAtHalfHeight(searched, startTemperature);
    if (!width) {
        return searched.e;
    }
    auto excess = [&](double logE) {
        target.e = std::exp(logE);
        const auto w = FullWidthAtHalfHeight(target, startTemperature);
        // Too wide for its lower half to lie above T0: wider than any measured width.
        return w ? std::log(*w / *width) : 1.0;
    };
    const double lower = std::log(MinActivationEnergy);
    const double upper = std::log(MaxActivationEnergy);
    if (excess(lower) <= 0) {
        return MinActivationEnergy;
    }
    if (excess(upper) >= 0) {
        return MaxActivationEnergy;
    }
    boost::math::tools::eps_tolerance<double> tolerance(20);
    std::uintmax_t iterations = 40;
    const auto [a, b] =
        boost::math::tools::toms748_solve(excess, lower, upper, tolerance, iterations);
    return std::exp((a + b) / 2);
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
    // The starts are solved on the curve averaged further, where a solve costs half as much; the
    // best is solved again on the search's averages before it is polished on every point.
    FitData sparse = Coarsened(averaged, StartPoints);
    const ModelLayout layout = LayoutOf(taken.data, found.peakCount);
    const std::vector<FixedSlot> slots = HeldSlotsOf(taken.data, layout, fixed);

    // The shape each peak has: the searched peak's order, or, for peaks taken into mixed order or
    // OTOR from a first-order search, the order one solve in general order on the averaged points
    // gives them. Peaks of different shapes (little retrapping in one, much in the next) then
    // start each from its own (StartFromOrder), which no start shared by all peaks reaches.
    std::vector<PeakParameters> shapes = peaks;
    const bool retrapping = std::any_of(kinetics.begin(), kinetics.end(), [](Kinetics k) {
        return k == Kinetics::MixedOrder || k == Kinetics::OneTrapOneCentre;
    });
    if (retrapping && std::none_of(peaks.begin(), peaks.end(), [](const PeakParameters& p) {
            return p.kinetics == Kinetics::GeneralOrder;
        })) {
        FitData general = averaged;
        general.peakKinetics.assign(peaks.size(), Kinetics::GeneralOrder);
        const ModelLayout generalLayout = LayoutOf(general, found.peakCount);
        std::vector<PeakParameters> start = peaks;
        for (PeakParameters& p : start) {
            p.kinetics = Kinetics::GeneralOrder;
            p.parameter = KineticParameterOf(Kinetics::GeneralOrder)->starts.front();
        }
        const Solution solved =
            SolveFrom(general, generalLayout, generalLayout.Pack(start, background), {}, observer,
                      FullSolve, Precision::Search);
        if (solved.usable) {
            shapes = generalLayout.Peaks(solved.parameters);
        }
    }

    std::size_t starts = 1;
    for (std::size_t k = 0; k < peaks.size(); ++k) {
        if (taken.data.peakKinetics[k] != peaks[k].kinetics) {
            starts = std::max(starts, StartsOf(shapes[k], taken.data.peakKinetics[k]));
        }
    }
    Solution best;
    // Every start's optimum, for those that may fit about as well as the best (OtherOptima).
    std::vector<Solution> optima;
    auto keep = [&](const Solution& solved) {
        if (solved.usable) {
            optima.push_back(solved);
            if (!best.usable || solved.cost < best.cost) {
                best = solved;
            }
        }
    };
    // From the general-order solve itself, where there is one: its heights and energies already
    // share the curve between the peaks as their shapes ask.
    if (shapes[0].kinetics == Kinetics::GeneralOrder && peaks[0].kinetics != shapes[0].kinetics) {
        std::vector<PeakParameters> start = shapes;
        for (std::size_t k = 0; k < start.size(); ++k) {
            const Kinetics target = taken.data.peakKinetics[k];
            start[k].parameter = StartFromOrder(target, shapes[k].parameter).value_or(1);
            start[k].kinetics = target;
        }
        keep(SolveFrom(sparse, layout, layout.Pack(start, background), slots, observer, FullSolve,
                       Precision::Search));
    }
    for (std::size_t s = 0; s < starts; ++s) {
        std::vector<PeakParameters> start = peaks;
        for (std::size_t k = 0; k < start.size(); ++k) {
            const Kinetics target = taken.data.peakKinetics[k];
            if (target != start[k].kinetics) {
                if (const auto parameter = StartOf(shapes[k], target, s)) {
                    start[k].parameter = *parameter;
                }
                start[k].kinetics = target;
                start[k].e = WidthMatchedEnergy(peaks[k], start[k], data.heatingStart);
            }
        }
        keep(SolveFrom(sparse, layout, layout.Pack(start, background), slots, observer, FullSolve,
                       Precision::Search));
    }
    // The starts above give every taken peak the same start number; peaks of different shapes
    // (little retrapping in one, much in the next) need different ones. For two peaks taken,
    // every pair of their starts; for more, one sweep: each taken peak in turn from each of its
    // starts, the others as the best fit has them. A fit can lie at the noise's level and still
    // far from the optimum in likelihood (a deviance 60 above it over 400 counts is 1.08 per
    // degree of freedom), so no start is left out for a fit that looks good enough.
    std::vector<std::size_t> takenPeaks;
    for (std::size_t k = 0; k < peaks.size(); ++k) {
        if (taken.data.peakKinetics[k] != peaks[k].kinetics &&
            KineticParameterOf(taken.data.peakKinetics[k])) {
            takenPeaks.push_back(k);
        }
    }
    auto tryStart = [&](std::vector<PeakParameters> start) {
        for (const std::size_t k : takenPeaks) {
            start[k].kinetics = taken.data.peakKinetics[k];
            start[k].e = WidthMatchedEnergy(peaks[k], start[k], data.heatingStart);
        }
        keep(SolveFrom(sparse, layout, layout.Pack(start, background), slots, observer, FullSolve,
                       Precision::Search));
    };
    if (takenPeaks.size() == 2) {
        const std::size_t a = takenPeaks[0], b = takenPeaks[1];
        const std::size_t startsA = StartsOf(shapes[a], taken.data.peakKinetics[a]);
        const std::size_t startsB = StartsOf(shapes[b], taken.data.peakKinetics[b]);
        for (std::size_t i = 0; i < startsA; ++i) {
            for (std::size_t j = 0; j < startsB; ++j) {
                if (i == j) {
                    continue; // a start of the same number for both, tried above
                }
                std::vector<PeakParameters> start = peaks;
                start[a].parameter = *StartOf(shapes[a], taken.data.peakKinetics[a], i);
                start[b].parameter = *StartOf(shapes[b], taken.data.peakKinetics[b], j);
                tryStart(start);
            }
        }
    } else if (best.usable && takenPeaks.size() > 2) {
        for (const std::size_t k : takenPeaks) {
            const Kinetics target = taken.data.peakKinetics[k];
            for (std::size_t s = 0; s < StartsOf(shapes[k], target); ++s) {
                std::vector<PeakParameters> start = layout.Peaks(best.parameters);
                const auto parameter = StartOf(shapes[k], target, s);
                if (!parameter || *parameter == start[k].parameter) {
                    continue;
                }
                // The others keep their fitted energies; only this one's is matched anew.
                start[k].parameter = *parameter;
                start[k].e = WidthMatchedEnergy(peaks[k], start[k], data.heatingStart);
                keep(SolveFrom(sparse, layout, layout.Pack(start, background), slots, observer,
                               FullSolve, Precision::Search));
            }
        }
    }
    // A distribution's starts lie along one valley of shapes, a wider spread of a higher E each
    // keeping the searched peak's width, down which a solve crawls: one that ended above the
    // widest start (from 0.05 eV, 0.072 eV where the optimum is at 0.095 eV, 0.8 eV) may have
    // stopped short of it. Such a peak starts once more from twice its spread, the others as the
    // best fit has them, so that the optimum is approached from above as well.
    if (best.usable) {
        const std::vector<PeakParameters> fitted = layout.Peaks(best.parameters);
        for (const std::size_t k : takenPeaks) {
            const Kinetics target = taken.data.peakKinetics[k];
            const auto own = KineticParameterOf(target);
            const bool distribution =
                target == Kinetics::GaussianEnergies || target == Kinetics::ExponentialEnergies;
            if (!distribution || !(fitted[k].parameter > UpTheValley * own->starts.back()) ||
                fitted[k].parameter > WidestRestarted) {
                continue;
            }
            std::vector<PeakParameters> start = fitted;
            start[k].parameter = std::min(2 * fitted[k].parameter, own->highest);
            start[k].e = WidthMatchedEnergy(peaks[k], start[k], data.heatingStart);
            keep(SolveFrom(sparse, layout, layout.Pack(start, background), slots, observer,
                           FullSolve, Precision::Search));
        }
    }
    if (best.usable) {
        const Solution refined = SolveFrom(averaged, layout, best.parameters, slots, observer,
                                           FullSolve, Precision::Search);
        if (refined.usable) {
            best = refined;
        }
    }
    if (!best.usable) {
        // No start converged on the averages: the search's peaks as they are, with the first
        // start of each new parameter, solved on every point.
        std::vector<PeakParameters> start = peaks;
        for (std::size_t k = 0; k < start.size(); ++k) {
            const Kinetics target = taken.data.peakKinetics[k];
            if (start[k].kinetics != target) {
                if (const auto parameter = StartOf(shapes[k], target, 0)) {
                    start[k].parameter = *parameter;
                }
                start[k].kinetics = target;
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
    taken.fit.otherOptima = OtherOptima({sparse, averaged, taken.data, layout, slots, observer},
                                        optima, taken.fit.solution);
    // An optimum that polishes below the best is the fit.
    for (Solution& other : taken.fit.otherOptima) {
        if (other.cost < taken.fit.solution.cost) {
            std::swap(other, taken.fit.solution);
        }
    }
    return taken;
}

bool NeedsTaking(const std::vector<Kinetics>& kinetics, Kinetics searched) {
    return std::any_of(kinetics.begin(), kinetics.end(),
                       [searched](Kinetics k) { return k != searched; });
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

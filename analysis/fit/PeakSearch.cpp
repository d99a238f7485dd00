#include "analysis/fit/PeakSearch.h"

#include "analysis/AnalysisError.h"
#include "analysis/Messages.h"
#include "analysis/fit/HeldSlots.h"
#include "analysis/fit/PrepareFit.h"
#include "analysis/model/BackgroundModel.h"
#include "analysis/model/PhysicalConstants.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vorn::analysis {

namespace {

// A move that lowers the objective is kept; one that lowers it by more than this share found
// another minimum, and the moves begin again from it. Less is mostly the same minimum reached
// more closely (a search's solve stops after SearchSolve iterations), not worth starting over.
constexpr double NewMinimum = 1e-4;
// Each kept move lowers the objective, so the moves end; this bounds their time.
constexpr int MostMovesPerPeak = 3;
// The iterations of a solve during the search. A start that has not come near its minimum by
// then is crawling along a valley the data hardly define; the moves that follow do better than
// more of the same.
constexpr int SearchSolve = 30;
// The iterations on every point of a long curve, after the polish on PolishPoints averages has
// brought the solution next to its optimum: a few for a fit the data determine. A fit that
// crawls along a ridge (a degenerate peak) would spend seconds a hundred iterations on 20,000
// points for digits that do not matter.
constexpr int LongCurveFinalSolve = 50;
// The places tried for an added peak in the first moves.
constexpr std::size_t AddedPlaces = 4;

void SortByTemperature(std::vector<PeakParameters>& peaks) {
    std::stable_sort(peaks.begin(), peaks.end(),
                     [](const PeakParameters& a, const PeakParameters& b) { return a.tm < b.tm; });
}

double HalfWidth(const PeakParameters& p) {
    return 1.26 * p.tm * p.tm / (KelvinPerElectronvolt * p.e);
}

// Which of `more` (the peaks of `fewer` and one more, the screen's moves shifting the others a
// little) is the one added: the one farthest, in its own half widths, from every peak of
// `fewer`.
std::size_t AddedPeak(const std::vector<PeakParameters>& more,
                      const std::vector<PeakParameters>& fewer) {
    std::size_t added = 0;
    double farthest = -1;
    for (std::size_t k = 0; k < more.size(); ++k) {
        double nearest = std::numeric_limits<double>::infinity();
        for (const PeakParameters& p : fewer) {
            nearest = std::min(nearest, std::abs(more[k].tm - p.tm) / HalfWidth(more[k]));
        }
        if (nearest > farthest) {
            farthest = nearest;
            added = k;
        }
    }
    return added;
}

} // namespace

PeakSearch::PeakSearch(const FitData& data, const FitData& coarse, const PeakDictionary& dictionary,
                       const std::vector<double>& startTemperatures,
                       const std::vector<FixedParameter>& fixed, FitObserver* observer)
    : data_(data), coarse_(coarse), fixed_(fixed), observer_(observer),
      shape_(AnalyseShape(coarse)), screen_(coarse, dictionary) {
    if (data.temperatures.size() > 2 * static_cast<std::size_t>(PolishPoints)) {
        polish_ = Coarsened(data, PolishPoints);
    }
    for (const double t : startTemperatures) {
        ranked_.push_back(StartAtTemperature(coarse_, shape_, t));
    }
    std::stable_sort(ranked_.begin(), ranked_.end(),
                     [](const PeakParameters& a, const PeakParameters& b) { return a.im > b.im; });
    for (const PeakParameters& candidate : shape_.candidates) {
        const bool taken = std::any_of(ranked_.begin(), ranked_.end(), [&](const auto& given) {
            return std::abs(given.tm - candidate.tm) < 0.5 * HalfWidth(given);
        });
        if (!taken) {
            ranked_.push_back(candidate);
        }
    }
    for (PeakParameters& p : ranked_) {
        p.kinetics = data.kinetics;
        if (data.kinetics == Kinetics::GeneralOrder) {
            p.parameter = 1.5;
        }
    }
}

CountFit PeakSearch::Fit(int count, const CountFit* fewer, const FitProgress& progress) {
    progress_ = progress;
    CountFit best;
    best.peakCount = count;
    best.fixed = FixedSlots(count);

    if (fewer != nullptr && fewer->peakCount == count - 1 && fewer->solution.usable) {
        const Start base = StartOf(fewer->solution.parameters, count - 1);
        screen_.Weigh(
            ModelValues(coarse_, LayoutOf(coarse_, count - 1), fewer->solution.parameters));
        for (std::size_t choice = 0; choice < 2; ++choice) {
            Consider(best, Added(base, choice));
        }
    } else {
        screen_.Weigh({});
        Start chain{{}, shape_.backgroundParameters};
        for (int have = 1; have < count; ++have) {
            chain = Added(chain, 0);
            SortByTemperature(chain.peaks);
            const Solution s = Solve(coarse_, have, Flatten(chain), {}, SearchSolve);
            if (s.usable) {
                chain = StartOf(s.parameters, have);
                screen_.Weigh(ModelValues(coarse_, LayoutOf(coarse_, have), s.parameters));
            }
        }
        Consider(best, Added(chain, 0));
    }
    if (!ranked_.empty()) {
        screen_.Weigh({});
        Start shape;
        shape.peaks.assign(ranked_.begin(),
                           ranked_.begin() + std::min<std::size_t>(count, ranked_.size()));
        const ScreenedStart heights = screen_.Fit(shape.peaks, shape_.backgroundParameters);
        Consider(best, Grown(Start{heights.peaks, heights.background}, count));
    }
    if (!best.solution.usable) {
        throw EAnalysisError(messages::FitFoundNoSolution);
    }
    Improve(best);

    if (!polish_.temperatures.empty()) {
        const Solution nearer = Solve(polish_, count, best.solution.parameters, best.fixed,
                                      FinalSolve, Precision::Final);
        if (nearer.usable) {
            best.solution.parameters = nearer.parameters;
        }
    }
    const Solution polished =
        Solve(data_, count, best.solution.parameters, best.fixed,
              polish_.temperatures.empty() ? FinalSolve : LongCurveFinalSolve, Precision::Final);
    if (polished.usable) {
        best.solution = polished;
    } else {
        best.solution.cost = CostOf(data_, LayoutOf(data_, count), best.solution.parameters);
    }
    return best;
}

// Adds peaks until there are `count`, each where it explains most of what the others leave.
PeakSearch::Start PeakSearch::Grown(Start start, int count, double lowest, double highest) {
    while (static_cast<int>(start.peaks.size()) < count) {
        const std::size_t before = start.peaks.size();
        start = Added(start, 0, lowest, highest);
        if (start.peaks.size() == before) {
            if (lowest == 0 && std::isinf(highest)) {
                break; // Consider passes over a start short of peaks
            }
            // No place of the dictionary lies between the bounds (a span narrower than the
            // places' spacing, on a curve of a wide range): the others go where they explain most.
            lowest = 0;
            highest = std::numeric_limits<double>::infinity();
        }
    }
    return start;
}

PeakSearch::Start PeakSearch::Added(const Start& start, std::size_t choice, double lowest,
                                    double highest) {
    // A screen of the dictionary takes milliseconds on a long curve: a stop is looked at before
    // each, as before each solve.
    ThrowIfStopped();
    const ScreenedStart added = screen_.BestWith(start.peaks, start.peaks.size(), start.background,
                                                 choice, lowest, highest);
    return Start{added.peaks, added.background};
}

// One peak more, solved (without held values: the peaks' order is not yet that of the result),
// then the peak whose loss the others, moved to first order, make up best taken away. When that
// is the peak just added (a small one on a tail often is), the move gives back the fit it began
// from: it is not solved, or with `orNext` the peak the others miss next least goes instead, one
// of those the added peak made redundant.
std::optional<PeakSearch::Start> PeakSearch::AddedThenDropped(const Start& present, int count,
                                                              std::size_t choice, bool orNext) {
    Start more = Added(present, choice);
    SortByTemperature(more.peaks);
    const std::size_t added = AddedPeak(more.peaks, present.peaks);
    const Solution s = Solve(coarse_, count + 1, Flatten(more), {}, SearchSolve);
    if (s.usable) {
        more = StartOf(s.parameters, count + 1);
    }
    ScreenedStart best;
    best.value = std::numeric_limits<double>::infinity();
    std::size_t dropped = added;
    for (std::size_t k = 0; k < more.peaks.size(); ++k) {
        if (k == added && orNext) {
            continue;
        }
        ScreenedStart without = screen_.Without(more.peaks, k, more.background);
        if (without.value < best.value) {
            best = std::move(without);
            dropped = k;
        }
    }
    if (dropped == added) {
        return std::nullopt;
    }
    return Start{best.peaks, best.background};
}

// The exponential background's scale c over its whole box (a hundredth to ten times the data's
// range) in steps of 1.5, the heights and the background's levels solved for each: the solver
// moves c slowly, since the rise is small against the peaks wherever they are. The flattest
// scales make the exponential a gentle slope, which a curve that falls a little towards its end
// may want.
PeakSearch::Start PeakSearch::Rescaled(const Start& present) const {
    const auto scale =
        BackgroundModel(coarse_.background, coarse_.fitFrom, coarse_.fitTo).Bounds()[2];
    ScreenedStart best;
    best.value = std::numeric_limits<double>::infinity();
    for (double c = scale[0]; c <= scale[1]; c *= 1.5) {
        ScreenedStart s = screen_.Fit(present.peaks, {0, 0, c});
        if (s.value < best.value) {
            best = std::move(s);
        }
    }
    return Start{best.peaks, best.background};
}

void PeakSearch::Consider(CountFit& best, Start start) {
    if (static_cast<int>(start.peaks.size()) != best.peakCount) {
        return;
    }
    SortByTemperature(start.peaks);
    Solution s = Solve(coarse_, best.peakCount, Flatten(start), best.fixed, SearchSolve);
    if (s.usable && s.cost < best.solution.cost) {
        best.solution = std::move(s);
    }
}

std::vector<PeakSearch::Move> PeakSearch::Moves(const CountFit& best, const Start& present,
                                                int effort) const {
    const int count = best.peakCount;
    std::vector<int> weakest(static_cast<std::size_t>(count));
    std::iota(weakest.begin(), weakest.end(), 0);
    std::stable_sort(weakest.begin(), weakest.end(),
                     [&](int a, int b) { return present.peaks[a].im < present.peaks[b].im; });
    // Adding and dropping is the move that most often helps; without held values only, whose
    // peaks are counted in the order of the start.
    const bool free = best.fixed.empty();
    std::vector<Move> moves;
    if (effort == 0) {
        if (data_.background == Background::Exponential) {
            Move rescale;
            rescale.rescale = true;
            moves.push_back(rescale);
        }
        if (free) {
            moves.push_back({{}, 0, AddedPlaces - 1});
        }
        for (const int k : weakest) {
            moves.push_back({{k}, 0, k == weakest[0] ? 2u : 0u});
        }
        for (const int k : weakest) {
            if (k + 1 < count) {
                moves.push_back({{k, k + 1}, 0, 0});
            }
        }
    } else if (effort == 1) {
        std::vector<int> broadest = weakest;
        std::stable_sort(broadest.begin(), broadest.end(), [&](int a, int b) {
            return present.peaks[a].e / present.peaks[a].tm <
                   present.peaks[b].e / present.peaks[b].tm;
        });
        for (std::size_t b = 0; b < std::min<std::size_t>(3, broadest.size()); ++b) {
            const PeakParameters& wide = present.peaks[broadest[b]];
            const double reach = 1.5 * HalfWidth(wide);
            std::vector<int> out;
            for (const int k : weakest) {
                if (k != broadest[b] && out.size() < 2) {
                    out.push_back(k);
                    std::vector<int> move = out;
                    move.push_back(broadest[b]);
                    std::sort(move.begin(), move.end());
                    moves.push_back({move, 0, 0, wide.tm - reach, wide.tm + reach});
                }
            }
        }
        if (free) {
            moves.push_back({{}, AddedPlaces, AddedPlaces + 1});
        }
        moves.push_back({{weakest[0]}, 3, 5});
    } else {
        if (free) {
            moves.push_back({{}, AddedPlaces + 2, AddedPlaces + 5});
        }
        for (std::size_t w = 1; w < weakest.size(); ++w) {
            moves.push_back({{weakest[w]}, 1, 5});
        }
        for (const int k : weakest) {
            if (k + 1 < count) {
                moves.push_back({{k, k + 1}, 1, 3});
            }
        }
    }
    return moves;
}

void PeakSearch::Improve(CountFit& best) {
    const int count = best.peakCount;
    const int block = PeakBlockSize(data_.kinetics);
    auto held = [&](int k) {
        return std::any_of(best.fixed.begin(), best.fixed.end(),
                           [&](const auto& f) { return f.index / block == k; });
    };
    int effort = 0;
    for (int kept = 0; kept < MostMovesPerPeak * count + 3;) {
        const Start present = StartOf(best.solution.parameters, count);
        screen_.Weigh(ModelValues(coarse_, LayoutOf(coarse_, count), best.solution.parameters));
        bool moved = false;
        const double before = best.solution.cost;
        for (const Move& move : Moves(best, present, effort)) {
            if (std::any_of(move.out.begin(), move.out.end(), held)) {
                continue;
            }
            for (std::size_t choice = move.first; choice <= move.last && !moved; ++choice) {
                if (move.rescale) {
                    Consider(best, Rescaled(present));
                } else if (move.out.empty()) {
                    // The first moves are the cheap ones; the later ones look further.
                    if (auto start = AddedThenDropped(present, count, choice, effort > 0)) {
                        Consider(best, std::move(*start));
                    }
                } else {
                    Start without = present;
                    for (auto k = move.out.rbegin(); k != move.out.rend(); ++k) {
                        without.peaks.erase(without.peaks.begin() + *k);
                    }
                    Consider(best, Grown(Added(without, choice, move.lowest, move.highest), count,
                                         move.lowest, move.highest));
                }
                moved = best.solution.cost < before * (1 - NewMinimum);
            }
            if (moved) {
                break;
            }
        }
        if (moved) {
            effort = 0;
            ++kept;
        } else if (effort == 0) {
            effort = 1;
        } else if (effort == 1 && NoiseRatio(best) > 4) {
            effort = 2;
        } else {
            return;
        }
    }
}

// Twice the cost over what the curve's noise leaves at an optimum: the noise's variance per
// degree of freedom (least squares; each averaged point weighs as many as it averages), one
// count of deviance per degree of freedom (Poisson; the deviance in the scaled unit is that of
// the counts over the scale). Measured on the search's points.
double PeakSearch::NoiseRatio(const CountFit& fit) const {
    const double freedom = static_cast<double>(coarse_.values.size()) -
                           static_cast<double>(LayoutOf(coarse_, fit.peakCount).Size());
    if (!(freedom > 0)) {
        return 1;
    }
    double expected = freedom / coarse_.scale;
    if (coarse_.likelihood != Likelihood::Poisson) {
        double multiplicity = 0;
        for (const double w : coarse_.weights) {
            multiplicity += w * w / static_cast<double>(coarse_.weights.size());
        }
        const double sigma = CurveNoise(coarse_);
        expected = freedom * multiplicity * sigma * sigma;
    }
    const double cost = CostOf(coarse_, LayoutOf(coarse_, fit.peakCount), fit.solution.parameters);
    return expected > 0 ? 2 * cost / expected : std::numeric_limits<double>::infinity();
}

std::vector<FixedSlot> PeakSearch::FixedSlots(int count) const {
    return HeldSlotsOf(data_, LayoutOf(data_, count), fixed_);
}

std::vector<double> PeakSearch::Flatten(const Start& start) const {
    std::vector<PeakParameters> peaks = start.peaks;
    for (PeakParameters& peak : peaks) {
        if (data_.kinetics == Kinetics::GeneralOrder) {
            // A start between first and second order.
            peak.parameter = peak.parameter > 1 ? peak.parameter : 1.5;
        }
        peak.kinetics = data_.kinetics;
    }
    return LayoutOf(data_, static_cast<int>(peaks.size())).Pack(peaks, start.background);
}

PeakSearch::Start PeakSearch::StartOf(const std::vector<double>& parameters, int count) const {
    const ModelLayout layout = LayoutOf(data_, count);
    return Start{layout.Peaks(parameters), layout.BackgroundLevels(parameters)};
}

void PeakSearch::ThrowIfStopped() const {
    if (observer_ != nullptr && observer_->StopRequested()) {
        throw EFitCancelled();
    }
}

Solution PeakSearch::Solve(const FitData& data, int count, const std::vector<double>& start,
                           const std::vector<FixedSlot>& fixed, int maxIterations,
                           Precision precision) {
    ThrowIfStopped();
    if (observer_ != nullptr) {
        ++progress_.startIndex;
        observer_->StartBegun(progress_);
    }
    return SolveFrom(data, LayoutOf(data, count), start, fixed, observer_, maxIterations,
                     precision);
}

} // namespace vorn::analysis

#pragma once

#include "analysis/FitObserver.h"
#include "analysis/fit/LeastSquares.h"
#include "analysis/fit/PeakScreen.h"
#include "analysis/fit/StartValues.h"

#include <limits>
#include <optional>
#include <vector>

namespace vorn::analysis {

// The best fit found for one peak count.
struct CountFit {
    int peakCount = 0;
    Solution solution;
    std::vector<FixedSlot> fixed;
    // Other optima that may describe the curve about as well (analysis/fit/OtherOptima.h), in
    // the layout of `solution`.
    std::vector<Solution> otherOptima;
};

// The search for the best optimum of a given number of peaks (least squares or Poisson). A
// local solver ends in whichever minimum is nearest its start, and curves of overlapping peaks
// have many: a wide peak covering two, a peak spent twice in one place while a shoulder stays
// unfitted. So the search
//  1. builds starts peak by peak, each new peak where it explains most of what the others leave
//     (judged over a dictionary of places and widths, analysis/fit/PeakScreen.h): from the best fit
//     with one peak fewer (twice: its best place and the best elsewhere), or from nothing with a
//     solve after each peak; and from the peaks the curve's shape shows (StartValues.h);
//  2. solves from each and keeps the best;
//  3. tries moves from the best, each solved and kept when it lowers the objective, until none
//     does: the exponential background's scale chosen anew (its best of a range, the heights and
//     levels solved for each); a peak added where it explains most, solved, and the one the fit
//     misses least taken away (unless that is the one added); each peak, weakest first, taken out
//     and put back where it explains most; two neighbours at a time. When none helps: a wide peak
//     and the weakest taken out and as many put back over its span, more places for the added
//     peak (taking away the one the fit misses least but the added one) and the weakest; and when
//     the fit is still far worse than the curve's noise (a curve without noise fits to its
//     rounding at the optimum), every peak and pair in several places;
//  4. polishes the best on every point, to the rounding of the values (a long curve first on
//     PolishPoints averages, so that the solves on every point start next to their optimum).
// Steps 1-3 work on the curve averaged to at most SearchPoints points, where a solve is cheap;
// a peak's width is many such points, so the minima are the same. It is deterministic: the same
// curve and settings give the same result, on any thread.
class PeakSearch {
public:
    static constexpr int SearchPoints = 192;
    static constexpr int PolishPoints = 2000;

    // `coarse` is `data` averaged for the search (Coarsened), `dictionary` made on its
    // temperatures; `startTemperatures` and `fixed` as the settings give them (fixed peaks
    // counted from 1 in the order of the starting temperatures). All must outlive the search.
    PeakSearch(const FitData& data, const FitData& coarse, const PeakDictionary& dictionary,
               const std::vector<double>& startTemperatures,
               const std::vector<FixedParameter>& fixed, FitObserver* observer);

    // The best fit with `count` peaks; `fewer`, when given, is the best fit with one peak fewer,
    // which gives more starts. Throws EFitCancelled when the observer asks to stop,
    // EAnalysisError when no start gives a usable solution.
    CountFit Fit(int count, const CountFit* fewer, const FitProgress& progress);

    // How far a fit is from the curve's noise: its objective over what the noise alone leaves
    // at an optimum (least squares: the noise's variance from the curve's fourth differences;
    // Poisson: one count of deviance per degree of freedom). About 1 for a fit that describes
    // the curve; far above for a curve without noise until it fits to rounding.
    double NoiseRatio(const CountFit& fit) const;

private:
    struct Start {
        std::vector<PeakParameters> peaks;
        std::vector<double> background;
    };
    // A move: the peaks taken out (none: one added, solved, then the one the fit misses least
    // taken out), the places tried for the first peak put back or added, from choice `first` to
    // `last` (analysis/fit/PeakScreen.h), and where peaks may go back.
    struct Move {
        std::vector<int> out;
        std::size_t first = 0;
        std::size_t last = 0;
        double lowest = 0;
        double highest = std::numeric_limits<double>::infinity();
        // Instead: the peaks kept and the exponential background's scale chosen anew.
        bool rescale = false;
    };

    Start Grown(Start start, int count, double lowest = 0,
                double highest = std::numeric_limits<double>::infinity());
    Start Added(const Start& start, std::size_t choice, double lowest = 0,
                double highest = std::numeric_limits<double>::infinity());
    std::optional<Start> AddedThenDropped(const Start& present, int count, std::size_t choice,
                                          bool orNext);
    Start Rescaled(const Start& present) const;
    void Consider(CountFit& best, Start start);
    void Improve(CountFit& best);
    std::vector<Move> Moves(const CountFit& best, const Start& present, int effort) const;

    void ThrowIfStopped() const;
    std::vector<FixedSlot> FixedSlots(int count) const;
    std::vector<double> Flatten(const Start& start) const;
    Start StartOf(const std::vector<double>& parameters, int count) const;
    Solution Solve(const FitData& data, int count, const std::vector<double>& start,
                   const std::vector<FixedSlot>& fixed, int maxIterations,
                   Precision precision = Precision::Search);

    const FitData& data_;
    const FitData& coarse_;
    // `data` averaged to PolishPoints points when it has more than twice as many; else empty.
    FitData polish_;
    const std::vector<FixedParameter>& fixed_;
    FitObserver* observer_;
    CurveShape shape_;
    PeakScreen screen_;
    std::vector<PeakParameters> ranked_;
    FitProgress progress_;
};

} // namespace vorn::analysis

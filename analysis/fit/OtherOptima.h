#pragma once

#include "analysis/FitObserver.h"
#include "analysis/FitResult.h"
#include "analysis/fit/FitData.h"
#include "analysis/fit/LeastSquares.h"
#include "analysis/fit/PeakWarnings.h"
#include "analysis/fit/SolutionContext.h"

#include <optional>
#include <vector>

namespace vorn::analysis {

// A peak's likelihood need not have one maximum. An OTOR peak of few counts is met about as well
// by a level of strong retrapping and an E two or three times higher, whose slow tail the noise
// hides, as by the true level; a Gaussian distribution of E trades a higher E for a wider
// spread. The curvature at the optimum knows only its own maximum, and its standard error then
// covers a fraction of what the data allow. The starts of a kinetics' parameter that
// TakeIntoKinetics solves reach such other maxima: these functions keep them, so that the
// description can say so.

// Where the optima were solved and where they are polished: the starts on `sparse`, the best
// again on `averaged` and finally on `data`, with `fixed` held, all in `layout`.
struct OptimaProblem {
    const FitData& sparse;
    const FitData& averaged;
    const FitData& data;
    const ModelLayout& layout;
    const std::vector<FixedSlot>& fixed;
    FitObserver* observer;
};

// The optima among `solved` (the starts' solutions on `sparse`) other than `best` (polished on
// `data`) that may describe the curve as well as it: within a likelihood ratio of the best start
// that the sparse curve cannot resolve (a margin above the description's threshold, the sparse
// curve's ratios being estimates of the full one's), apart from it and from each other in E or
// the kinetics' parameter, the few nearest in objective; each solved again as the best was and
// polished on every point. An optimum polished back onto `best` is left out. Few solves in
// all: the starts of a unimodal fit end in one optimum or in others far worse.
std::vector<Solution> OtherOptima(const OptimaProblem& problem, const std::vector<Solution>& solved,
                                  const Solution& best);

// What the other optima say of one peak of `result` (described from the best solution in
// `context`): it is multimodal when another optimum of its fit has -2 ln L within ModeThreshold
// of the best (a 95 % likelihood ratio for one parameter, scaled by the noise's dispersion)
// while its E or the kinetics' parameter lies more than ModeSeparation of the peak's standard
// errors away. `interval` is the hull of each such optimum's E +- 1.96 sigma (its own sigma)
// and the peak's own: the E the data allow. `other` is the optimum whose E lies farthest from
// the peak's, `ratio` its -2 ln L above the best.
inline constexpr double ModeThreshold = 3.84;
inline constexpr double ModeSeparation = 3;
struct PeakModes {
    Interval interval;
    PeakResult other;
    double ratio = 0;
};
// For every peak of `result`, in its order; none for a peak of one optimum.
std::vector<std::optional<PeakModes>> ModesOfPeaks(const FitResult& result,
                                                   const SolutionContext& context,
                                                   const std::vector<Solution>& others,
                                                   const FitNoise& noise);

// A 95 % interval from an estimate and its standard error, within the fit's bounds of E.
Interval NormalInterval(double value, const std::optional<double>& sigma);

} // namespace vorn::analysis

#pragma once

#include "analysis/FitResult.h"
#include "analysis/MeasuredCurve.h"
#include "analysis/fit/FitData.h"
#include "analysis/fit/StopPoll.h"

#include <memory>
#include <vector>

namespace vorn::analysis {

// The points the fit works on: those read within the fit range, or above LargestFittedPoints the
// averages of `binWidth` neighbours (the last bin may hold fewer), each with how many points it
// averages.
struct FittedPoints {
    std::vector<double> temperatures;
    // Each point's time, for a curve fitted along its measured heating (`heating`); else empty.
    std::vector<double> times;
    std::shared_ptr<const HeatingPath> heating;
    std::vector<double> values;
    std::vector<double> multiplicity;
    int binWidth = 1;
    // As FitData has them (analysis/fit/FitData.h): the first temperature read, where the heating
    // and the model's integral start, and the first and last temperatures within the fit range,
    // where a bin's average temperature is not.
    double heatingStart = 0;
    double fitFrom = 0;
    double fitTo = 0;
};

// The points of sorted temperatures within a fit range: [first, last).
struct PointSpan {
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t Size() const { return last - first; }
};
PointSpan PointsWithin(const std::vector<double>& temperatures, const FitRange& range);

// Throws EFitCancelled when `stop` sees a request. With a `heating`, the points carry the curve's
// times.
FittedPoints BinnedPoints(const MeasuredCurve& curve, const FitRange& range = {},
                          StopPoll* stop = nullptr,
                          std::shared_ptr<const HeatingPath> heating = nullptr);

// The likelihood a fit uses: the settings', else Poisson for counts and least squares for
// currents. Counts below zero (a curve with its background already taken away) are no Poisson
// counts: least squares, and `notCounts` says so.
struct LikelihoodChoice {
    Likelihood likelihood = Likelihood::LeastSquares;
    bool notCounts = false;
};
LikelihoodChoice ChooseLikelihood(const std::vector<double>& values, const FitSettings& settings);

// The sign the values are fitted with: Keep or Flip. Automatic flips a curve whose significant
// values are negative: its most negative value more than SignDominance times its largest positive
// one, and its values summing below zero. Noise about a zero baseline is small against a peak and
// of either sign, so a positive curve with a few slightly negative points is kept; a negative
// peak with positive noise points is flipped. Counts are flipped only when Flip is asked: counts
// below zero are a background taken away, fitted by least squares as they are.
inline constexpr double SignDominance = 3;
ValueSign ChooseSign(const std::vector<double>& values, const FitSettings& settings);

// The curve as the solver sees it (analysis/fit/FitData.h). Throws EAnalysisError when no value is
// positive.
FitData MakeFitData(const FittedPoints& points, Kinetics kinetics, Background background,
                    Likelihood likelihood, bool robust);

// The curve averaged over neighbouring points to at most `points` points (each average
// weighted by how many points it holds); the first and last temperatures stay fitFrom and fitTo,
// so that the coarse curve spans what the fine one does.
FitData Coarsened(const FitData& data, int points);

// The noise of a curve from its second differences, which a smooth signal hardly has:
// sigma = 1.4826 median|y[i-1] - 2 y[i] + y[i+1]| / sqrt(6).
double NoiseLevel(const std::vector<double>& y);

} // namespace vorn::analysis

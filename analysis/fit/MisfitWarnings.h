#pragma once

#include "analysis/FitResult.h"
#include "analysis/fit/MeasuredNoise.h"
#include "analysis/fit/PrepareFit.h"

#include <optional>
#include <vector>

namespace vorn::analysis {

// A fit reaches the curve's noise when its residuals scatter at most this many times the noise
// measured without a model (FitStatistics::scatterOverNoise). A model that describes the curve
// gives 1 within a few per cent on a curve of hundreds of points (the dispersion of n points
// scatters by sqrt(2/n), the measured noise by some 5 %); 1.5 leaves room for both and for the
// noise of a reader that is not quite Poisson, while the misfits of measured glow curves by
// models of any kinetics are 2 to 1e5 times their noise.
inline constexpr double NoiseReached = 1.5;

// The curve's noise as the fits are judged by it, never below the curve's resolution
// (analysis/fit/FitStatistics.h: a curve without noise is known to 1e-4 of its largest value):
// the variance per count, for the dispersion of a Poisson fit (the resolution's variance over the
// curve's mean level), and the mean variance, for the residual variance of least squares.
struct JudgedNoise {
    std::optional<double> perCount;
    std::optional<double> variance;
};
JudgedNoise NoiseAsJudged(const MeasuredNoise& noise, const std::vector<double>& values);

// The fit's scatter over the curve's noise: Poisson the dispersion over the noise's variance per
// count, least squares the residual variance over the noise's mean variance; none where either is
// unknown.
std::optional<double> ScatterOverNoise(const FitStatistics& statistics, Likelihood likelihood,
                                       const JudgedNoise& noise);

// The warnings of a kept fit that does not describe the curve to its noise: its scatter over the
// noise above NoiseReached, and a miss at the curve's maximum beyond what the noise allows: the
// mean residual over the points within a sixth of the tallest peak's FWHM of the highest point
// beyond three of its standard errors and beyond 1 % of the height (less no plot shows).
std::vector<FitWarning> MisfitWarnings(const FitResult& result, const FittedPoints& points,
                                       const MeasuredNoise& noise);

} // namespace vorn::analysis

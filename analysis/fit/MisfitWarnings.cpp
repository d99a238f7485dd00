/*
 * Judges how far a fit lies from its curve beyond what the measured noise explains, and words the
 * result as warnings. NoiseAsJudged raises the measured noise to a floor set by the curve's
 * resolution, and ScatterOverNoise divides the fit's own scatter by it. MisfitWarnings reads that
 * ratio from the result's statistics, so it must be filled in beforehand, then compares fit and
 * data around the highest point.
 */
#include "analysis/fit/MisfitWarnings.h"

#include "analysis/EvaluateFit.h"
#include "analysis/Messages.h"
#include "analysis/ReportParts.h"
#include "analysis/fit/FitStatistics.h"

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

namespace {

constexpr double MissInStandardErrors = 3;
constexpr double SmallestVisibleMiss = 0.01;
constexpr double WindowInFwhm = 1.0 / 6;

// No infinity or NaN in a message: a value without a number is "-", as in the reports.
std::string Number(double value, const char* format) {
    return TextNumber(value, format);
}

} // namespace

JudgedNoise NoiseAsJudged(const MeasuredNoise& noise, const std::vector<double>& values) {
    JudgedNoise judged;
    if (values.empty()) {
        return judged;
    }
    double largest = 0, mean = 0;
    for (const double y : values) {
        largest = std::max(largest, std::abs(y));
        mean += y / static_cast<double>(values.size());
    }
    // The floor keeps a nearly noiseless curve from making a tiny misfit look huge. It is squared
    // as a variance, and divided by the mean for perCount: a resolution of 2 at mean 100 gives
    // 0.04.
    const double resolution = CurveResolution * largest;
    if (noise.poissonRatio && mean > 0) {
        judged.perCount = std::max(*noise.poissonRatio, resolution * resolution / mean);
    }
    if (noise.meanVariance) {
        judged.variance = std::max(*noise.meanVariance, resolution * resolution);
    }
    return judged;
}

// Each likelihood needs its own unit of noise: dispersion 3 over 1.5 per count gives 2. Missing or
// zero noise gives no ratio.
std::optional<double> ScatterOverNoise(const FitStatistics& statistics, Likelihood likelihood,
                                       const JudgedNoise& noise) {
    if (likelihood == Likelihood::Poisson) {
        if (statistics.dispersion && noise.perCount && *noise.perCount > 0) {
            return *statistics.dispersion / *noise.perCount;
        }
        return std::nullopt;
    }
    if (statistics.chi2Reduced && noise.variance && *noise.variance > 0) {
        return *statistics.chi2Reduced / *noise.variance;
    }
    return std::nullopt;
}

std::vector<FitWarning> MisfitWarnings(const FitResult& result, const FittedPoints& points,
                                       const MeasuredNoise& noise) {
    std::vector<FitWarning> warnings;
    if (const auto scatter = result.statistics.scatterOverNoise;
        scatter && *scatter > NoiseReached) {
        warnings.push_back(
            {std::nullopt, WarningCode::AboveNoise,
             messages::FillAll(messages::AboveNoiseWarning, {Number(*scatter, "%.3g")})});
    }
    // An empty curve has no highest point to index below; a scatter warning already added is kept.
    if (result.peaks.empty() || points.values.empty()) {
        return warnings;
    }
    const auto highest = static_cast<std::size_t>(
        std::max_element(points.values.begin(), points.values.end()) - points.values.begin());
    const double peakAt = points.temperatures[highest];
    // The peak the maximum belongs to: the nearest by its own width.
    const PeakResult* tallest = nullptr;
    for (const PeakResult& p : result.peaks) {
        // With the maximum at 200, a peak at 210 of width 40 (0.25 widths away) wins over one at
        // 205 of width 10 (0.5).
        if (p.fwhm && (tallest == nullptr || std::abs(p.tm - peakAt) / *p.fwhm <
                                                 std::abs(tallest->tm - peakAt) / *tallest->fwhm)) {
            tallest = &p;
        }
    }
    const double reach = tallest != nullptr ? WindowInFwhm * *tallest->fwhm : 0;
    std::vector<double> window;
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < points.values.size(); ++i) {
        // The highest point is taken even when no peak has a width and reach is 0, so n is at
        // least 1.
        if (i == highest || std::abs(points.temperatures[i] - peakAt) <= reach) {
            window.push_back(points.temperatures[i]);
            at.push_back(i);
        }
    }
    const FitComponents fit = EvaluateFit(result, window);
    double miss = 0, variance = 0, height = 0;
    for (std::size_t w = 0; w < at.size(); ++w) {
        const std::size_t i = at[w];
        miss += fit.total[w] - points.values[i];
        height += fit.total[w];
        const double m = points.multiplicity.empty() ? 1.0 : points.multiplicity[i];
        // Averaging m readings divides the variance by m. Unknown noise counts as 0, leaving the
        // decision to the relative threshold.
        variance += noise.VarianceAt(points.values[i]).value_or(0.0) / m;
    }
    const double n = static_cast<double>(at.size());
    miss /= n;
    height /= n;
    const double standardError = std::sqrt(variance) / n;
    if (height > 0 && std::abs(miss) > MissInStandardErrors * standardError &&
        std::abs(miss) > SmallestVisibleMiss * height) {
        warnings.push_back({std::nullopt, WarningCode::MissesMaximum,
                            messages::FillAll(messages::MissesMaximumWarning,
                                              {Number(peakAt, "%.1f"),
                                               Number(100 * miss / (height - miss), "%+.1f")})});
    }
    return warnings;
}

} // namespace vorn::analysis

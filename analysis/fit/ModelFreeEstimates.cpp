#include "analysis/fit/ModelFreeEstimates.h"

#include "analysis/EvaluateFit.h"
#include "analysis/fit/ModelFree.h"
#include "analysis/model/PeakModel.h"

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

namespace {

constexpr double SecondsPerMinute = 60;
// The smoothing of the methods: a window of at most 201 points, whatever the curve's.
constexpr int MostSmoothing = 100;

} // namespace

void AddModelFreeEstimates(FitResult& result, const std::vector<double>& temperatures,
                           const std::vector<double>& measured) {
    const double spacing =
        (temperatures.back() - temperatures.front()) / static_cast<double>(temperatures.size() - 1);
    const FitComponents fit = EvaluateFit(result, temperatures);
    const double heatingRateSI = result.heatingRate / SecondsPerMinute;
    for (std::size_t k = 0; k < result.peaks.size(); ++k) {
        PeakResult& peak = result.peaks[k];
        peak.modelFree = {};
        if (peak.degenerate) {
            continue;
        }
        const PeakModel model(ParametersOf(peak), result.startTemperature);
        IsolatedPeak isolated;
        isolated.temperatures = temperatures;
        isolated.values.resize(temperatures.size());
        isolated.own = fit.peaks[k];
        isolated.share.resize(temperatures.size());
        for (std::size_t i = 0; i < temperatures.size(); ++i) {
            isolated.values[i] = measured[i] - (fit.total[i] - fit.peaks[k][i]);
            isolated.share[i] = fit.total[i] > 0 ? fit.peaks[k][i] / fit.total[i] : 0;
        }
        isolated.tm = peak.tm;
        isolated.im = peak.im;
        isolated.model = &model;
        isolated.area = peak.area;
        // A window of a fifth of the peak's width flattens its top by a per cent at most.
        isolated.smoothingHalfWidth = std::clamp(
            static_cast<int>(std::lround(0.1 * peak.fwhm.value_or(0) / spacing)), 2, MostSmoothing);
        peak.modelFree.initialRiseE = InitialRiseEnergy(isolated);
        // The peak-shape and Bucci-Fieschi formulas hold for a single first-order level.
        if (peak.kinetics == Kinetics::FirstOrder) {
            peak.modelFree.peakShapeE = PeakShapeEnergy(isolated);
            if (result.unit != CurrentUnit::Counts) {
                if (const auto bf = BucciFieschi(isolated, heatingRateSI)) {
                    peak.modelFree.bucciFieschiE = bf->first;
                    peak.modelFree.bucciFieschiTau0 = bf->second;
                }
            }
        }
    }
}

} // namespace vorn::analysis

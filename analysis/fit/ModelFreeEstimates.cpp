/*
 * Prepares the fitted curve for the model-free methods and stores or returns what they read from
 * it. The fit is evaluated at the data's temperatures, and its unwanted components are subtracted
 * from the measurement, so the fit's residuals stay in the isolated signal. One path does this for
 * each peak in turn and writes into the result; the other keeps all peaks together and takes away
 * only the background. Both derive the noise of the points from the fit's statistics, which must
 * therefore be filled in beforehand.
 */
#include "analysis/fit/ModelFreeEstimates.h"

#include "analysis/EvaluateFit.h"
#include "analysis/HeatingRate.h"
#include "analysis/fit/FitStatistics.h"
#include "analysis/fit/InitialRise.h"
#include "analysis/fit/ModelFree.h"
#include "analysis/model/PeakModel.h"

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

namespace {

// The smoothing of the methods: a window of at most 201 points, whatever the curve's.
constexpr int MostSmoothing = 100;

// The standard deviation of each point's noise as the fit saw it. Least squares: the residual
// variance per point read, over m for a point that averages m. Poisson: the fitted mean counts,
// over m, widened by the dispersion where it exceeds 1. Never below the curve's resolution, to
// which no measurement is known better.
std::vector<double> PointNoise(const FitResult& result, const std::vector<double>& fitted,
                               const std::vector<double>& measured,
                               const std::vector<double>& multiplicity) {
    double largest = 0;
    for (const double y : measured) {
        largest = std::max(largest, std::abs(y));
    }
    // A floor for every point, so that a perfect fit, a missing residual variance or a fitted
    // value of zero does not give zero noise on a curve that has any signal.
    const double resolution = CurveResolution * largest;
    const FitStatistics& s = result.statistics;
    std::vector<double> noise(measured.size());
    for (std::size_t i = 0; i < measured.size(); ++i) {
        double variance = 0;
        if (result.likelihood == Likelihood::Poisson) {
            // 400 fitted counts with dispersion 2.25 and m = 4 give sqrt(400 * 2.25 / 4) = 15. A
            // dispersion below 1 does not narrow the noise, and negative fitted values count as
            // zero to keep the root real.
            variance = std::max(fitted[i], 0.0) * std::max(1.0, s.dispersion.value_or(1));
        } else {
            variance = s.chi2Reduced.value_or(0);
        }
        noise[i] = std::max(std::sqrt(variance / multiplicity[i]), resolution);
    }
    return noise;
}

} // namespace

// Needs at least two ascending temperatures, with measured and multiplicity of the same length and
// multiplicities above zero; none of this is checked here.
void AddModelFreeEstimates(FitResult& result, const std::vector<double>& temperatures,
                           const std::vector<double>& measured,
                           const std::vector<double>& multiplicity) {
    // The mean spacing, used to turn a width in kelvin into points: an FWHM of 30 K at 0.5 K per
    // point gives a smoothing half width of 0.1 * 30 / 0.5 = 6 points, before the limits of 2 and
    // MostSmoothing.
    const double spacing =
        (temperatures.back() - temperatures.front()) / static_cast<double>(temperatures.size() - 1);
    const FitComponents fit = EvaluateFit(result, temperatures);
    const double heatingRateSI = PerSecond(result.heatingRate);
    const std::vector<double> noise = PointNoise(result, fit.total, measured, multiplicity);
    for (std::size_t k = 0; k < result.peaks.size(); ++k) {
        PeakResult& peak = result.peaks[k];
        // Cleared before the degenerate test, so a degenerate peak does not keep estimates from an
        // earlier run.
        peak.modelFree = {};
        if (peak.degenerate) {
            continue;
        }
        // The isolated peak holds only a pointer to this model, so it must not outlive this pass
        // of the loop.
        const PeakModel model(ParametersOf(peak), result.startTemperature);
        IsolatedPeak isolated;
        isolated.temperatures = temperatures;
        isolated.values.resize(temperatures.size());
        isolated.own = fit.peaks[k];
        isolated.share.resize(temperatures.size());
        for (std::size_t i = 0; i < temperatures.size(); ++i) {
            // With 105 measured, 100 fitted in all and 70 of it this peak's, the value is 105 - 30
            // = 75 and the share 0.7, too little for a method that asks for LeastOwnShare there.
            isolated.values[i] = measured[i] - (fit.total[i] - fit.peaks[k][i]);
            isolated.share[i] = fit.total[i] > 0 ? fit.peaks[k][i] / fit.total[i] : 0;
        }
        isolated.noise = noise;
        isolated.tm = peak.tm;
        isolated.im = peak.im;
        isolated.model = &model;
        isolated.area = peak.area;
        // A window of a fifth of the peak's width flattens its top by a per cent at most.
        isolated.smoothingHalfWidth = std::clamp(
            static_cast<int>(std::lround(0.1 * peak.fwhm.value_or(0) / spacing)), 2, MostSmoothing);
        if (const auto rise = InitialRise(isolated)) {
            peak.modelFree.initialRiseE = rise->e;
            peak.modelFree.initialRiseESigma = rise->eSigma;
        }
        // The peak-shape and Bucci-Fieschi formulas hold for a single first-order level.
        if (peak.kinetics == Kinetics::FirstOrder) {
            // Assigned even when there is no estimate, unlike the others, which write only on
            // success; the reset above makes both come out as empty.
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

// Returns nothing for a peak index out of range or for vectors of unequal length. The smoothing
// half width stays at its default, as no single peak's width describes the summed curve.
std::optional<InitialRiseEstimate> CurveInitialRise(const FitResult& result,
                                                    const std::vector<double>& temperatures,
                                                    const std::vector<double>& measured,
                                                    std::size_t peak) {
    if (peak >= result.peaks.size() || temperatures.size() != measured.size()) {
        return std::nullopt;
    }
    const FitComponents fit = EvaluateFit(result, temperatures);
    // Treats each value as one reading, so the noise is not reduced for averaged points.
    const std::vector<double> multiplicity(temperatures.size(), 1.0);
    const PeakResult& first = result.peaks[peak];
    const PeakModel model(ParametersOf(first), result.startTemperature);
    IsolatedPeak isolated;
    isolated.temperatures = temperatures;
    isolated.noise = PointNoise(result, fit.total, measured, multiplicity);
    isolated.own.assign(temperatures.size(), 0.0);
    isolated.share.assign(temperatures.size(), 1.0);
    isolated.values.resize(temperatures.size());
    for (std::size_t i = 0; i < temperatures.size(); ++i) {
        // Summing all peaks means that only the background lowers the share: 90 from the peaks in
        // a fitted total of 100 gives 0.9, however strongly the peaks overlap.
        for (const std::vector<double>& component : fit.peaks) {
            isolated.own[i] += component[i];
        }
        const double background = fit.background.empty() ? 0.0 : fit.background[i];
        isolated.values[i] = measured[i] - background;
        isolated.share[i] = fit.total[i] > 0 ? isolated.own[i] / fit.total[i] : 0;
    }
    isolated.tm = first.tm;
    const auto at = std::lower_bound(temperatures.begin(), temperatures.end(), first.tm);
    // The height is that of the summed peaks at the first data point at or above Tm, to match the
    // summed signal. When Tm lies past the data, the peak's own fitted height stands in.
    isolated.im = at == temperatures.end()
                      ? first.im
                      : isolated.own[static_cast<std::size_t>(at - temperatures.begin())];
    isolated.model = &model;
    isolated.area = first.area;
    return InitialRise(isolated);
}

} // namespace vorn::analysis

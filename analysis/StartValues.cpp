/*
 * Finds start values for a peak fit from the shape of the measured curve. AnalyseShape takes a
 * rough background off, smooths the rest and turns dips of the second derivative into candidates.
 * PeakAtLargestResidual and StartAtTemperature then work from its CurveShape, so it has to run
 * before them. EnergyFromCurvature is their shared way from curvature to energy, where 0 means
 * that the curvature gives none. PerturbedStart moves a finished start at random within the same
 * energy limits.
 */
#include "analysis/StartValues.h"

#include "analysis/BackgroundModel.h"

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

namespace {

constexpr double LowestStartEnergy = 0.2;
constexpr double HighestStartEnergy = 4;
// A window of about 0.4 FWHM flattens a peak's curvature by a few per cent only.
constexpr double WindowPerWidth = 0.2;
// A dip of the second derivative is a peak when it is this deep against its neighbourhood,
// relative to the deepest, and the curve there this high relative to the highest.
constexpr double SmallestProminence = 0.03;
constexpr double SmallestHeight = 0.005;

// Half the width of a first-order peak at half height, 2.52 k Tm^2 / (2 E) (Chen).
double HalfWidth(double tm, double e) {
    // Tm = 300 K and E = 1 eV give about 9.8 K.
    return 1.26 * tm * tm / (KelvinPerElectronvolt * e);
}

std::vector<double> BackgroundStart(const FitData& data, const std::vector<double>& smoothed) {
    const double lowest = *std::min_element(smoothed.begin(), smoothed.end());
    switch (data.background) {
    case Background::None:
        return {};
    case Background::Constant:
        return {lowest};
    case Background::Linear:
        // Each end is held to 0.05 above the lowest value, so that a peak cut off by the end of
        // the range is not taken for background. With a lowest value of 0.01, an end at 0.4 starts
        // at 0.06.
        return {std::min(smoothed.front(), lowest + 0.05),
                std::min(smoothed.back(), lowest + 0.05)};
    case Background::Exponential:
        return {std::min(smoothed.front(), lowest + 0.05), std::max(smoothed.back() - lowest, 0.0),
                (data.t1 - data.t0) / 10};
    }
    return {};
}

// The number of points between the half heights around the largest value.
int WidthInPoints(const std::vector<double>& y) {
    // The walks stop at the ends of the curve, so a peak cut off there counts only its visible
    // part. For 0, 1, 4, 1, 0 the half height is 2 and the result 3 - 1 = 2; a curve with no
    // positive value gives 0.
    const int n = static_cast<int>(y.size());
    const int top = static_cast<int>(std::max_element(y.begin(), y.end()) - y.begin());
    const double half = y[top] / 2;
    int lo = top;
    while (lo > 0 && y[lo] > half) {
        --lo;
    }
    int hi = top;
    while (hi < n - 1 && y[hi] > half) {
        ++hi;
    }
    return hi - lo;
}

} // namespace

double EnergyFromCurvature(double tm, double value, double secondDerivative) {
    const double kappa = value > 0 ? -secondDerivative / value : 0;
    // Written as a negation so that a NaN also ends here. The 0 lies outside the clamped range, so
    // callers can tell it from an energy.
    if (!(kappa > 0)) {
        return 0;
    }
    // The positive root of a^2 + 2a/Tm = kappa. For Tm = 300 K and kappa = 0.01749 per K^2, a is
    // about 0.129 per K and E about 1 eV.
    const double a = -1 / tm + std::sqrt(1 / (tm * tm) + kappa);
    return std::clamp(a * tm * tm / KelvinPerElectronvolt, LowestStartEnergy, HighestStartEnergy);
}

CurveShape AnalyseShape(const FitData& data) {
    CurveShape shape;
    const int n = static_cast<int>(data.values.size());
    // Needs at least two points, evenly spaced, as one spacing serves the whole curve.
    shape.spacing = (data.t1 - data.t0) / (n - 1);

    // A light smoothing first, to find the width of the main peak, then the window for it.
    const int lightHalfWidth = std::max(2, n / 100);
    const SmoothedCurve light = SavitzkyGolay(data.values, lightHalfWidth, shape.spacing);
    shape.backgroundParameters = BackgroundStart(data, light.values);
    const BackgroundModel background(data.background, data.t0, data.t1);
    shape.background.resize(n, 0.0);
    std::vector<double> net(n);
    for (int i = 0; i < n; ++i) {
        shape.background[i] =
            background.Evaluate(shape.backgroundParameters.data(), data.temperatures[i], nullptr);
        net[i] = data.values[i] - shape.background[i];
    }
    const SmoothedCurve lightNet = SavitzkyGolay(net, lightHalfWidth, shape.spacing);
    // A main peak 60 points wide gives a half width of 12. The inner max keeps the upper bound
    // from falling below 2 on curves of fewer than 16 points, where std::clamp would be undefined.
    shape.halfWidth =
        std::clamp(static_cast<int>(std::lround(WindowPerWidth * WidthInPoints(lightNet.values))),
                   2, std::max(2, n / 8));
    shape.smoothed = SavitzkyGolay(net, shape.halfWidth, shape.spacing);

    const std::vector<double>& y = shape.smoothed.values;
    const std::vector<double>& d2 = shape.smoothed.secondDerivative;
    const double highest = *std::max_element(y.begin(), y.end());
    const double deepest = -*std::min_element(d2.begin(), d2.end());
    // Nothing rises above the background or nothing curves downwards: the background and the
    // smoothed curve are still returned, with no candidates.
    if (!(highest > 0) || !(deepest > 0)) {
        return shape;
    }
    for (int i = 1; i + 1 < n; ++i) {
        // Strict on the left and not on the right, so a flat-bottomed dip counts once, at its
        // first point.
        if (!(d2[i] < 0 && d2[i] < d2[i - 1] && d2[i] <= d2[i + 1])) {
            continue;
        }
        // The dip's prominence: how far the second derivative must rise, on the lower of the
        // two ways, before it can reach a deeper dip (or the end). A noise wiggle inside a
        // peak's dip is not prominent; the dip itself is.
        double leftHighest = d2[i];
        for (int j = i - 1; j >= 0 && d2[j] >= d2[i]; --j) {
            leftHighest = std::max(leftHighest, d2[j]);
        }
        double rightHighest = d2[i];
        for (int j = i + 1; j < n && d2[j] >= d2[i]; ++j) {
            rightHighest = std::max(rightHighest, d2[j]);
        }
        // For second derivatives 0, -5, -2, -3, 0 the dip at -3 climbs to -2 on the left before
        // the deeper -5, and to 0 on the right: its prominence is -2 + 3 = 1.
        const double prominence = std::min(leftHighest, rightHighest) - d2[i];
        if (prominence < SmallestProminence * deepest || y[i] < SmallestHeight * highest) {
            continue;
        }
        const double tm = data.temperatures[i];
        const double e = EnergyFromCurvature(tm, y[i], d2[i]);
        if (e > 0) {
            shape.candidates.push_back({tm, y[i], e, 1});
        }
    }
    // StartAtTemperature relies on the strongest being first; equal heights stay in temperature
    // order.
    std::stable_sort(shape.candidates.begin(), shape.candidates.end(),
                     [](const PeakParameters& a, const PeakParameters& b) { return a.im > b.im; });
    return shape;
}

std::optional<PeakParameters> PeakAtLargestResidual(const FitData& data, const CurveShape& shape,
                                                    const std::vector<double>& model,
                                                    const std::vector<PeakParameters>& existing) {
    const std::size_t n = data.values.size();
    std::vector<double> residual(n);
    for (std::size_t i = 0; i < n; ++i) {
        residual[i] = data.values[i] - model[i];
    }
    // Smoothed with the curve's own window, so that a single noisy point does not pass for a peak.
    const SmoothedCurve smoothed = SavitzkyGolay(residual, shape.halfWidth, shape.spacing);
    const auto largest = std::max_element(smoothed.values.begin(), smoothed.values.end());
    const std::size_t i = static_cast<std::size_t>(largest - smoothed.values.begin());
    if (!(*largest > 0)) {
        return std::nullopt;
    }
    const double tm = data.temperatures[i];
    double e = EnergyFromCurvature(tm, *largest, smoothed.secondDerivative[i]);
    if (e == 0 && !existing.empty()) {
        const auto nearest =
            std::min_element(existing.begin(), existing.end(),
                             [tm](const PeakParameters& a, const PeakParameters& b) {
                                 return std::abs(a.tm - tm) < std::abs(b.tm - tm);
                             });
        // Energy scaled with Tm squared keeps the width in kelvin given by HalfWidth: 1 eV at 300
        // K becomes 1.78 eV at 400 K.
        e = nearest->e * (tm / nearest->tm) * (tm / nearest->tm);
    }
    if (e == 0) {
        e = 1;
    }
    return PeakParameters{tm, *largest, std::clamp(e, LowestStartEnergy, HighestStartEnergy), 1};
}

PeakParameters StartAtTemperature(const FitData& data, const CurveShape& shape, double tm) {
    const auto at = std::lower_bound(data.temperatures.begin(), data.temperatures.end(), tm);
    // The first point at or above tm, or the last one when tm lies beyond the curve. The
    // temperatures must ascend.
    const std::size_t i =
        std::min<std::size_t>(at - data.temperatures.begin(), data.temperatures.size() - 1);
    // The floor keeps the height positive where the smoothed curve is at or below zero;
    // EnergyFromCurvature gives no energy otherwise.
    const double height = std::max(shape.smoothed.values[i], 1e-3);
    double e = EnergyFromCurvature(tm, height, shape.smoothed.secondDerivative[i]);
    if (e == 0) {
        e = shape.candidates.empty()
                ? 1
                : shape.candidates.front().e * (tm / shape.candidates.front().tm) *
                      (tm / shape.candidates.front().tm);
    }
    return {tm, height, std::clamp(e, LowestStartEnergy, HighestStartEnergy), 1};
}

std::vector<PeakParameters> PerturbedStart(const std::vector<PeakParameters>& start,
                                           const FitData& data, std::mt19937& generator) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<PeakParameters> moved = start;
    for (PeakParameters& peak : moved) {
        // Moves by at most 0.3 half widths, about 2.9 K for 1 eV at 300 K, using the energy before
        // it is moved below.
        peak.tm = std::clamp(peak.tm + 0.3 * unit(generator) * HalfWidth(peak.tm, peak.e), data.t0,
                             data.t1);
        // An exponential factor, between 0.82 and 1.22, cannot change the sign of the height.
        peak.im *= std::exp(0.2 * unit(generator));
        peak.e = std::clamp(peak.e * std::exp(0.2 * unit(generator)), LowestStartEnergy,
                            HighestStartEnergy);
    }
    return moved;
}

} // namespace vorn::analysis

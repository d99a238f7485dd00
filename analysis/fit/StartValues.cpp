#include "analysis/fit/StartValues.h"

#include "analysis/fit/SavitzkyGolay.h"
#include "analysis/model/PhysicalConstants.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

namespace {

constexpr double LowestStartEnergy = 0.2;
constexpr double HighestStartEnergy = 4;
// Half widths of the smoothing windows, in points, each about 1.5 times the last.
constexpr int HalfWidths[] = {2, 3, 5, 7, 11, 16, 24, 36, 54};
// A dip counts when deeper and more prominent than this many standard deviations of the noise
// of the smoothed second derivative.
constexpr double Significance = 4;
// And when the curve there is this high relative to the highest.
constexpr double SmallestHeight = 0.005;

double HalfWidth(double tm, double e) {
    return 1.26 * tm * tm / (KelvinPerElectronvolt * e);
}

std::vector<double> BackgroundStart(const FitData& data) {
    const std::vector<double>& y = data.values;
    const double lowest = *std::min_element(y.begin(), y.end());
    // The ends of the curve, a few points each, against single noisy points.
    const std::size_t ends = std::max<std::size_t>(1, y.size() / 50);
    double first = 0, last = 0;
    for (std::size_t i = 0; i < ends; ++i) {
        first += y[i] / static_cast<double>(ends);
        last += y[y.size() - 1 - i] / static_cast<double>(ends);
    }
    switch (data.background) {
    case Background::None:
        return {};
    case Background::Constant:
        return {std::max(lowest, 0.0)};
    case Background::Linear:
        return {std::min(first, lowest + 0.05), std::min(last, lowest + 0.05)};
    case Background::Exponential:
        return {std::min(first, lowest + 0.05), std::max(last - std::max(lowest, 0.0), 0.0),
                (data.fitTo - data.fitFrom) / 10};
    }
    return {};
}

} // namespace

// The noise of a curve from its fourth differences y[i-2] - 4 y[i-1] + 6 y[i] - 4 y[i+1] + y[i+2],
// which a smooth curve sampled finely hardly has (second differences still carry its
// curvature): sigma = 1.4826 median|d4| / sqrt(70).
double CurveNoise(const FitData& data) {
    const std::vector<double>& y = data.values;
    std::vector<double> differences;
    for (std::size_t i = 2; i + 2 < y.size(); ++i) {
        differences.push_back(
            std::abs(y[i - 2] - 4 * y[i - 1] + 6 * y[i] - 4 * y[i + 1] + y[i + 2]));
    }
    if (differences.empty()) {
        return 0;
    }
    auto middle = differences.begin() + static_cast<std::ptrdiff_t>(differences.size() / 2);
    std::nth_element(differences.begin(), middle, differences.end());
    return 1.4826 * *middle / std::sqrt(70.0);
}

namespace {

// The standard deviation of each point's value: least squares one size for all; Poisson the
// counts' own, sqrt(mu) over the scale, for an average of m points over sqrt(m) more.
std::vector<double> PointNoise(const FitData& data) {
    const std::size_t n = data.values.size();
    std::vector<double> noise(n);
    if (data.likelihood == Likelihood::Poisson) {
        for (std::size_t i = 0; i < n; ++i) {
            const double counts = std::max(data.values[i] * data.scale, 1.0);
            noise[i] = std::sqrt(counts) / data.scale / data.weights[i];
        }
    } else {
        std::fill(noise.begin(), noise.end(), CurveNoise(data));
    }
    return noise;
}

// The weights that give the fourth derivative at the middle of 2m + 1 points spaced by `spacing`
// from the least-squares quartic through them (Savitzky-Golay).
std::vector<double> FourthDerivativeWeights(int m, double spacing) {
    const int width = 2 * m + 1;
    Eigen::MatrixXd v(width, 5);
    for (int j = -m; j <= m; ++j) {
        for (int p = 0; p < 5; ++p) {
            v(j + m, p) = std::pow(static_cast<double>(j), p);
        }
    }
    const Eigen::MatrixXd projection = (v.transpose() * v).ldlt().solve(v.transpose());
    std::vector<double> weights(static_cast<std::size_t>(width));
    for (int j = 0; j < width; ++j) {
        weights[static_cast<std::size_t>(j)] = 24 * projection(4, j) / std::pow(spacing, 4);
    }
    return weights;
}

// A place where the curve shows a peak, and what the smoothing there says of its width.
struct Mark {
    std::size_t at;
    double height;
    double e;
    int scale; // index into HalfWidths
};

// Whether the local extreme at i of `d` (a minimum when `sign` is -1, a maximum when +1) stands
// out from the rest by more than `spread`: on the lower of the two ways to a more extreme value
// (or the end), how far `d` must go back.
bool Prominent(const std::vector<double>& d, std::size_t i, double sign, double spread) {
    const std::size_t n = d.size();
    auto beyond = [&](double a, double b) { return sign * a > sign * b; };
    if (!(sign * d[i] > spread) || beyond(d[i - 1], d[i]) || beyond(d[i + 1], d[i]) ||
        d[i - 1] == d[i]) {
        return false;
    }
    double left = d[i], right = d[i];
    for (std::size_t j = i; j-- > 0 && !beyond(d[j], d[i]);) {
        left = sign > 0 ? std::min(left, d[j]) : std::max(left, d[j]);
    }
    for (std::size_t j = i + 1; j < n && !beyond(d[j], d[i]); ++j) {
        right = sign > 0 ? std::min(right, d[j]) : std::max(right, d[j]);
    }
    const double prominence =
        sign > 0 ? d[i] - std::max(left, right) : std::min(left, right) - d[i];
    return prominence > spread;
}

} // namespace

double EnergyFromCurvature(double tm, double value, double secondDerivative) {
    const double kappa = value > 0 ? -secondDerivative / value : 0;
    if (!(kappa > 0)) {
        return 0;
    }
    const double a = -1 / tm + std::sqrt(1 / (tm * tm) + kappa);
    return std::clamp(a * tm * tm / KelvinPerElectronvolt, LowestStartEnergy, HighestStartEnergy);
}

CurveShape AnalyseShape(const FitData& data) {
    CurveShape shape;
    shape.backgroundParameters = BackgroundStart(data);
    const std::size_t n = data.values.size();
    const double spacing = (data.fitTo - data.fitFrom) / static_cast<double>(n - 1);
    const std::vector<double> noise = PointNoise(data);
    const double highest = *std::max_element(data.values.begin(), data.values.end());

    // Dips of the second derivative first, then maxima of the fourth, which parts peaks the
    // second derivative still shows as one where the noise allows.
    std::vector<Mark> dips, humps;
    for (int scale = 0; scale < static_cast<int>(std::size(HalfWidths)); ++scale) {
        const int m = HalfWidths[scale];
        if (static_cast<std::size_t>(2 * m + 1) * 3 > n) {
            break;
        }
        const SmoothedCurve smoothed = SavitzkyGolay(data.values, m, spacing);
        const std::vector<double>& y = smoothed.values;
        const std::vector<double>& d2 = smoothed.secondDerivative;
        // The second derivative's weights 2 (j^2 - mu) / (sum (j^2 - mu)^2 spacing^2) have the
        // norm 2 / (sqrt(sum (j^2 - mu)^2) spacing^2): its noise for noise sigma is that times
        // sigma.
        double mu = 0, centred = 0;
        for (int j = -m; j <= m; ++j) {
            mu += double(j) * j / (2 * m + 1);
        }
        for (int j = -m; j <= m; ++j) {
            centred += (j * j - mu) * (j * j - mu);
        }
        const double gain2 = 2 / (std::sqrt(centred) * spacing * spacing);
        const std::vector<double> w4 = FourthDerivativeWeights(m, spacing);
        double gain4 = 0;
        for (const double w : w4) {
            gain4 += w * w;
        }
        gain4 = std::sqrt(gain4);
        std::vector<double> d4(n, 0.0);
        for (std::size_t i = static_cast<std::size_t>(m); i + static_cast<std::size_t>(m) < n;
             ++i) {
            for (int j = -m; j <= m; ++j) {
                d4[i] += w4[static_cast<std::size_t>(j + m)] *
                         data.values[i + static_cast<std::size_t>(j)];
            }
        }
        for (std::size_t i = 1; i + 1 < n; ++i) {
            if (!(y[i] > SmallestHeight * highest)) {
                continue;
            }
            const double tm = data.temperatures[i];
            if (Prominent(d2, i, -1, Significance * gain2 * noise[i])) {
                const double e = EnergyFromCurvature(tm, y[i], d2[i]);
                if (e > 0) {
                    dips.push_back({i, y[i], e, scale});
                }
            }
            const bool inside = i >= static_cast<std::size_t>(m) && i + m < n;
            if (inside && Prominent(d4, i, +1, Significance * gain4 * noise[i])) {
                // Near its top a peak is close to a Gaussian of variance s^2, whose fourth
                // derivative there is 3/s^4 of its height; its FWHM is 2.355 s.
                const double s4 = 3 * y[i] / d4[i];
                const double fwhm = 2.355 * std::pow(s4, 0.25);
                const double e = std::clamp(2.52 * tm * tm / (KelvinPerElectronvolt * fwhm),
                                            LowestStartEnergy, HighestStartEnergy);
                humps.push_back({i, y[i], e, scale});
            }
        }
    }
    // One peak per place: the narrowest width's mark, unless a mark of another width (or a dip,
    // for the fourth derivative's maxima) lies within a third of its half width.
    for (std::vector<Mark>* marks : {&dips, &humps}) {
        std::stable_sort(marks->begin(), marks->end(),
                         [](const Mark& a, const Mark& b) { return a.scale < b.scale; });
        for (const Mark& mark : *marks) {
            const double tm = data.temperatures[mark.at];
            const bool taken =
                std::any_of(shape.candidates.begin(), shape.candidates.end(), [&](const auto& c) {
                    return std::abs(c.tm - tm) < HalfWidth(c.tm, c.e) / 3;
                });
            if (!taken) {
                shape.candidates.push_back({tm, mark.height, mark.e, 1});
            }
        }
    }
    std::stable_sort(shape.candidates.begin(), shape.candidates.end(),
                     [](const PeakParameters& a, const PeakParameters& b) { return a.im > b.im; });
    return shape;
}

PeakParameters StartAtTemperature(const FitData& data, const CurveShape& shape, double tm) {
    const std::size_t n = data.values.size();
    const double spacing = (data.fitTo - data.fitFrom) / static_cast<double>(n - 1);
    const SmoothedCurve smoothed =
        SavitzkyGolay(data.values, std::max(2, static_cast<int>(n / 50)), spacing);
    const auto at = std::lower_bound(data.temperatures.begin(), data.temperatures.end(), tm);
    const std::size_t i = std::min<std::size_t>(at - data.temperatures.begin(), n - 1);
    const double height = std::max(smoothed.values[i], 1e-3);
    double e = EnergyFromCurvature(tm, height, smoothed.secondDerivative[i]);
    if (e == 0) {
        // The FWHM of a first-order peak is about 2.52 k Tm^2 / E: its width relative to Tm
        // stays as E grows with Tm.
        e = shape.candidates.empty()
                ? 1
                : shape.candidates.front().e * (tm / shape.candidates.front().tm);
    }
    return {tm, height, std::clamp(e, LowestStartEnergy, HighestStartEnergy), 1};
}

} // namespace vorn::analysis

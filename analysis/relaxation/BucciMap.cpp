#include "analysis/relaxation/BucciMap.h"

#include "analysis/EvaluateFit.h"
#include "analysis/fit/WeightedLine.h"
#include "analysis/model/PeakModel.h"
#include "analysis/model/PeakParameters.h"
#include "analysis/model/PhysicalConstants.h"

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

namespace {

constexpr double SecondsPerMinute = 60;

// The variance of one measured point: the fit's residual variance per point of the raw curve
// (a binned fit's residuals are averages of binWidth points), or for Poisson counts the fitted
// mean widened by the dispersion.
double PointVariance(const FitResult& fit, double model) {
    const FitStatistics& s = fit.statistics;
    if (fit.likelihood == Likelihood::Poisson) {
        return std::max(model, 1.0) * std::max(1.0, s.dispersion.value_or(1));
    }
    return s.chi2Reduced.value_or(0) * fit.binWidth;
}

} // namespace

RelaxationMapCurve BucciMap(const MeasuredCurve& curve, const FitResult& fit,
                            const std::string& name) {
    RelaxationMapCurve map;
    map.curve = name;
    std::vector<double> t, y;
    const std::vector<double> values = AsFitted(fit, curve.values);
    for (std::size_t i = 0; i < curve.temperatures.size(); ++i) {
        if (curve.temperatures[i] >= fit.fitFrom && curve.temperatures[i] <= fit.fitTo) {
            t.push_back(curve.temperatures[i]);
            y.push_back(values[i]);
        }
    }
    const std::size_t n = t.size();
    if (n < 3 || fit.peaks.empty()) {
        return map;
    }
    const FitComponents model = EvaluateFit(fit, t);
    std::vector<double> peaks(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double background = model.background.empty() ? 0 : model.background[i];
        y[i] -= background;
        peaks[i] = model.total[i] - background;
    }
    // The charge beyond the last point, as the fitted peaks still hold it there.
    double tail = 0;
    for (const PeakResult& p : fit.peaks) {
        tail +=
            p.area * PeakModel(ParametersOf(p), fit.startTemperature).RemainingFraction(t.back());
    }
    // int[T_i..T_last] y dT by the trapezoidal rule, and the sum of its squared weights, for the
    // variance of P: y_i weighs h_i/2, each point above it the mean of its two steps, the last
    // point half its step.
    std::vector<double> above(n, 0.0), weights2(n, 0.0);
    for (std::size_t i = n - 1; i-- > 0;) {
        const double h = t[i + 1] - t[i];
        above[i] = above[i + 1] + h * (y[i] + y[i + 1]) / 2;
        if (i + 2 == n) {
            weights2[i] = h * h / 2;
        } else {
            const double next = t[i + 2] - t[i + 1];
            weights2[i] =
                weights2[i + 1] - next * next / 4 + (h + next) * (h + next) / 4 + h * h / 4;
        }
    }
    const std::size_t top =
        static_cast<std::size_t>(std::max_element(peaks.begin(), peaks.end()) - peaks.begin());
    const double threshold = LowestShare * peaks[top];
    std::size_t first = 0;
    while (first < top && peaks[first] < threshold) {
        ++first;
    }
    const double rate = fit.heatingRate / SecondsPerMinute;
    std::vector<double> x, lnTau, w;
    for (std::size_t i = first; i <= top; ++i) {
        const double charge = above[i] + tail;
        if (!(y[i] > 0) || !(charge > 0)) {
            continue;
        }
        const double tau = charge / (rate * y[i]);
        map.points.push_back({t[i], tau});
        const double variance = PointVariance(fit, model.total[i]);
        const double relative =
            variance / (y[i] * y[i]) + variance * weights2[i] / (charge * charge);
        x.push_back(1 / t[i]);
        lnTau.push_back(std::log(tau));
        w.push_back(relative > 0 ? 1 / relative : 1);
    }
    const std::optional<WeightedLineFit> line = FitWeightedLine(x, lnTau, w);
    if (!line) {
        return map;
    }
    // Without a residual variance (an exact curve) the weights are relative only: the scatter
    // gives the errors.
    const bool weighted = PointVariance(fit, 1) > 0;
    const double widening = weighted ? std::max(1.0, line->chi2Reduced) : line->chi2Reduced;
    ArrheniusLine arrhenius;
    arrhenius.e = line->slope / KelvinPerElectronvolt;
    arrhenius.eSigma = std::sqrt(widening * line->slopeVariance) / KelvinPerElectronvolt;
    arrhenius.tau0 = std::exp(line->intercept);
    arrhenius.logTau0Sigma = std::sqrt(widening * line->interceptVariance);
    arrhenius.eLogTau0Covariance = widening * line->covariance / KelvinPerElectronvolt;
    map.line = arrhenius;
    return map;
}

} // namespace vorn::analysis

/*
 * Makes glow curves whose trap parameters are known beforehand, and finds their peak temperatures
 * independently of any fit. Curves come by two paths: through the calculation's own text
 * parameters and integration, one level at a time, or from the analysis' peak model at given
 * temperatures. Both sum their contributions point by point into one MeasuredCurve, which can then
 * be given noise or written out as CSV. The peak temperatures are roots of the first-order maximum
 * condition, solved once with each side's physical constants.
 */
#include "tests/analysis/SyntheticCurves.h"

#include "analysis/model/PhysicalConstants.h"
#include "calc/ComputeCurve.h"
#include "calc/Parameters.h"
#include "calc/PhysicalConstants.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace vorn::analysis::testing {

namespace {

// to_chars writes the shortest text that reads back as the same double, so no precision is lost on
// the way. That takes at most 24 characters, so the buffer suffices. It adds no terminating null,
// hence the explicit end.
std::string Text(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace

MeasuredCurve CalculatedCurve(const std::vector<TrapLevel>& levels, const CurveRange& range) {
    MeasuredCurve curve;
    for (std::size_t k = 0; k < levels.size(); ++k) {
        // ReadParameters takes these by position: the level's three values first, then the range's
        // five.
        const std::string texts[8] = {Text(levels[k].trapDensity),
                                      Text(levels[k].energy),
                                      Text(levels[k].escapeFrequency),
                                      Text(range.start),
                                      Text(range.end),
                                      Text(range.heatingRate),
                                      Text(range.area),
                                      Text(range.step)};
        CalcState state;
        ReadParameters(state, {texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6],
                               texts[7]});
        if (CheckTemperatures(state)) {
            throw std::invalid_argument("temperatures refused by the calculation");
        }
        state.PeakCurrent = 0;
        std::size_t i = 0;
        ComputeCurve(state, [&](double t, double current) {
            // The first level lays down the temperatures and later ones add to the values by
            // index. This relies on every level giving the same points, which is why all share one
            // range.
            if (k == 0) {
                curve.temperatures.push_back(t);
                curve.values.push_back(current);
                curve.lines.push_back(static_cast<std::int64_t>(i) + 1);
            } else {
                curve.values[i] += current;
            }
            ++i;
        });
    }
    curve.source = "calculated";
    return curve;
}

double PeakTemperature(const TrapLevel& level, double heatingRate) {
    const double betaSI = heatingRate / 60;
    // The calculation's constants: the level is the calculation's.
    const double ce = vorn::ElementaryCharge / vorn::BoltzmannConstant * level.energy;
    // f(T) = ln(nu/beta) - ln(cE/T^2) - cE/T increases with T; bisection.
    auto f = [&](double t) {
        // Taking logarithms keeps the exponential from overflowing: for 1 eV at the lower bound of
        // 1 K, cE/T is about 11600, while exp overflows a double beyond about 709.
        return std::log(level.escapeFrequency / betaSI) - std::log(ce / (t * t)) - ce / t;
    };
    double lo = 1, hi = 1e5;
    // About 60 halvings already bring the bracket down to the spacing of doubles near 400 K, so a
    // fixed count replaces a convergence test. A root outside 1 to 1e5 K would come back as the
    // nearer bound.
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (f(mid) < 0 ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

double FirstOrderPeakTemperature(double e, double nu, double rate) {
    // E/k in kelvin, about 11605 for 1 eV. Unlike in PeakTemperature, the rate is already in K/s
    // and is not divided by 60.
    const double ek = KelvinPerElectronvolt * e;
    // ln(nu/beta) - ln(E/(k T^2)) - E/(k T) increases with T.
    auto excess = [&](double t) { return std::log(nu / rate) - std::log(ek / (t * t)) - ek / t; };
    double lo = 1, hi = 1e5;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (excess(mid) < 0 ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

MeasuredCurve ModelCurve(const std::vector<PeakParameters>& peaks,
                         const std::vector<double>& temperatures) {
    MeasuredCurve curve;
    curve.temperatures = temperatures;
    curve.values.assign(temperatures.size(), 0.0);
    for (const PeakParameters& peak : peaks) {
        // Every peak starts from the same T0, the first temperature, so `temperatures` must not be
        // empty when there are peaks.
        const PeakModel model(peak, temperatures.front());
        for (std::size_t i = 0; i < temperatures.size(); ++i) {
            curve.values[i] += model.Evaluate(temperatures[i], nullptr);
        }
    }
    for (std::size_t i = 0; i < temperatures.size(); ++i) {
        curve.lines.push_back(static_cast<std::int64_t>(i) + 1);
    }
    curve.source = "model";
    return curve;
}

std::vector<double> EvenTemperatures(double start, double end, int points) {
    std::vector<double> t(points);
    for (int i = 0; i < points; ++i) {
        // Both ends are included, so `points` must be at least 2: a single point would divide zero
        // by zero. From 300 to 520 with 221 points the step is 1 K, and index 10 gives 310.
        t[i] = start + (end - start) * i / (points - 1);
    }
    return t;
}

void AddNoise(MeasuredCurve& curve, double sigma, std::mt19937& generator) {
    // The spread is absolute, the same at the peak as in the tails, so small values can turn
    // negative. The caller's generator advances with each value, so a repeatable curve needs the
    // same seed and the same order of calls.
    std::normal_distribution<double> noise(0.0, sigma);
    for (double& value : curve.values) {
        value += noise(generator);
    }
}

std::string CsvText(const MeasuredCurve& curve) {
    std::string out = "temperature,value\n";
    for (std::size_t i = 0; i < curve.temperatures.size(); ++i) {
        out += Text(curve.temperatures[i]) + "," + Text(curve.values[i]) + "\n";
    }
    return out;
}

} // namespace vorn::analysis::testing

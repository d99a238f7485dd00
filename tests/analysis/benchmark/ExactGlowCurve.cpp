#include "tests/analysis/benchmark/ExactGlowCurve.h"

#include <boost/math/quadrature/gauss_kronrod.hpp>

#include <cmath>

namespace vorn::analysis::testing {

namespace {

// k in eV/K from the exact SI values of k and e (CODATA 2018).
constexpr long double BoltzmannInElectronvolts = 1.380649e-23L / 1.602176634e-19L;

long double Integral(long double e, long double from, long double to) {
    auto integrand = [e](long double t) { return std::exp(-e / (BoltzmannInElectronvolts * t)); };
    // Adaptive, to a relative 1e-17 (the extended format's rounding is 1e-19): the integrand
    // grows by orders of magnitude over a wide interval.
    return boost::math::quadrature::gauss_kronrod<long double, 31>::integrate(integrand, from, to,
                                                                              12, 1e-17L);
}

} // namespace

double EscapeFrequency(const TrueLevel& level, double heatingRateSI) {
    const long double x = level.e / (BoltzmannInElectronvolts * level.tm);
    return static_cast<double>(heatingRateSI * x / level.tm * std::exp(x));
}

std::vector<double> ExactGlowCurve(const std::vector<TrueLevel>& levels,
                                   const std::vector<double>& temperatures, double heatingRateSI) {
    std::vector<double> curve(temperatures.size(), 0.0);
    const long double t0 = temperatures.front();
    for (const TrueLevel& level : levels) {
        const long double e = level.e;
        const long double nuOverBeta = EscapeFrequency(level, heatingRateSI) / heatingRateSI;
        // I(T) / n0 = nu exp(-E/kT - (nu/beta) F(T)); the height at Tm sets n0.
        auto shape = [&](long double t, long double integral) {
            return std::exp(-e / (BoltzmannInElectronvolts * t) - nuOverBeta * integral);
        };
        const long double atPeak = shape(level.tm, Integral(e, t0, level.tm));
        long double integral = 0;
        long double previous = t0;
        for (std::size_t i = 0; i < temperatures.size(); ++i) {
            const long double t = temperatures[i];
            integral += Integral(e, previous, t);
            previous = t;
            curve[i] += static_cast<double>(level.im * shape(t, integral) / atPeak);
        }
    }
    return curve;
}

} // namespace vorn::analysis::testing

#include "tests/analysis/benchmark/ExactGlowCurve.h"

#include <boost/math/quadrature/gauss.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <boost/math/tools/roots.hpp>
#include <boost/numeric/odeint.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>

namespace vorn::analysis::testing {

namespace {

using Real = long double;

// k in eV/K from the exact SI values of k and e (CODATA 2018).
constexpr Real BoltzmannInElectronvolts = 1.380649e-23L / 1.602176634e-19L;

Real Integral(Real e, Real from, Real to) {
    auto integrand = [e](Real t) { return std::exp(-e / (BoltzmannInElectronvolts * t)); };
    // Adaptive, to a relative 1e-17 (the extended format's rounding is 1e-19): the integrand
    // grows by orders of magnitude over a wide interval.
    return boost::math::quadrature::gauss_kronrod<Real, 31>::integrate(integrand, from, to, 12,
                                                                       1e-17L);
}

// The same integral by 20-point Gauss-Legendre quadrature on pieces over which E/kT changes by
// at most 1 (the integrand by at most a factor e): exact to the extended format's rounding,
// whatever the interval's length. Boost's adaptive rule above compares its error estimate on the
// unit interval with a tolerance scaled by the interval's half-width, so that on intervals
// shorter than a few hundredths of a kelvin the rounding alone sends it to its deepest
// subdivision; a distribution's thousand levels over hundreds of short intervals cannot afford
// that.
Real PiecewiseIntegral(Real e, Real from, Real to) {
    if (!(to > from)) {
        return 0;
    }
    const Real change = e / BoltzmannInElectronvolts * (1 / from - 1 / to);
    const int pieces = std::max(1, static_cast<int>(std::ceil(change)));
    const Real h = (to - from) / pieces;
    using Rule = boost::math::quadrature::gauss<Real, 20>;
    Real sum = 0;
    for (int k = 0; k < pieces; ++k) {
        const Real middle = from + (k + Real(0.5)) * h;
        for (std::size_t i = 0; i < Rule::abscissa().size(); ++i) {
            const Real offset = Rule::abscissa()[i] * h / 2;
            sum += Rule::weights()[i] *
                   (std::exp(-e / (BoltzmannInElectronvolts * (middle - offset))) +
                    std::exp(-e / (BoltzmannInElectronvolts * (middle + offset))));
        }
    }
    return sum * h / 2;
}

// The first-order c = nu/beta of a level whose peak lies at Tm.
Real FirstOrderFrequency(Real e, Real tm) {
    const Real x = e / (BoltzmannInElectronvolts * tm);
    return x / tm * std::exp(x);
}

// The root in ln c of `condition`, which falls through zero as c grows, scanned from `from` in
// steps of `step` (downwards when step < 0: the first sign change met is the root kept) and then
// closed in by TOMS 748 to the extended format's rounding.
Real RootInLogFrequency(const std::function<Real(Real)>& condition, Real from, Real step) {
    Real a = from;
    Real fa = condition(a);
    for (int i = 0; i < 2000; ++i) {
        const Real b = a + step;
        const Real fb = condition(b);
        if ((fa > 0) != (fb > 0)) {
            boost::math::tools::eps_tolerance<Real> tolerance(60);
            std::uintmax_t iterations = 200;
            const auto [lo, hi] = boost::math::tools::toms748_solve(
                condition, std::min(a, b), std::max(a, b), tolerance, iterations);
            return (lo + hi) / 2;
        }
        a = b;
        fa = fb;
    }
    throw std::runtime_error("the maximum condition has no root in reach");
}

// --- Single levels with retrapping: general order, mixed order, OTOR --------------------------

// f(u), the rate of emptying over c exp(-E/kT), and its slope df/du.
struct Emptying {
    Real f;
    Real slope;
};
Emptying EmptyingOf(const TrueLevel& level, Real u) {
    u = std::max(u, Real(0));
    const Real p = level.parameter;
    switch (level.kinetics) {
    case Kinetics::GeneralOrder:
        return {std::pow(u, p), p * std::pow(u, p - 1)};
    case Kinetics::MixedOrder:
        // dn/dt = -s' n (n + m) e^-x, m = n0 (1 - alpha)/alpha, c = s' m / beta.
        return {u * (1 - p + p * u) / (1 - p), (1 - p + 2 * p * u) / (1 - p)};
    case Kinetics::OneTrapOneCentre: {
        // dn/dt = -s e^-x n^2 / (R (n0 - n) + n), c = s / beta.
        const Real d = p + (1 - p) * u;
        return {u * u / d, u * (2 * p + (1 - p) * u) / (d * d)};
    }
    default:
        break;
    }
    throw std::invalid_argument("not a kinetics of one level with retrapping");
}

using State = std::array<Real, 1>;
namespace odeint = boost::numeric::odeint;
using Stepper = odeint::runge_kutta_fehlberg78<State, Real, State, Real>;

// Once the traps hold less than this share their current is zero to every digit the fit sees:
// the integration stops there, as an explicit method would otherwise creep on at the step its
// growing rate constant allows.
constexpr Real EmptyShare = 1e-30L;

// u at each of `temperatures` (ascending, none below T0) from u(T0) = 1, by integrating
// du/dT = -c exp(-E/kT) f(u).
std::vector<Real> Occupation(const TrueLevel& level, Real c, Real t0,
                             const std::vector<Real>& temperatures) {
    const Real e = level.e;
    auto system = [&](const State& s, State& ds, Real t) {
        ds[0] = -c * std::exp(-e / (BoltzmannInElectronvolts * t)) * EmptyingOf(level, s[0]).f;
    };
    auto stepper = odeint::make_controlled<Stepper>(Real(1e-32L), Real(1e-17L));
    // The peak's natural width, kTm^2/E: the first try of each interval's step is a part of it.
    const Real width = BoltzmannInElectronvolts * level.tm * level.tm / e;
    std::vector<Real> u;
    State state{1};
    Real at = t0;
    for (const Real t : temperatures) {
        if (state[0] < EmptyShare) {
            u.push_back(0);
            continue;
        }
        if (t > at) {
            odeint::integrate_adaptive(stepper, system, state, at, t, std::min(t - at, width / 20));
            at = t;
        }
        u.push_back(state[0]);
    }
    return u;
}

// c of a level with retrapping: the maximum, c exp(-E/kTm) f'(u(Tm)) = E/kTm^2, with u(Tm) by
// integration from T0. The left side grows with c (a larger c empties the traps sooner and moves
// the peak down), so the root is unique: scanned for from first order's c in the direction its
// sign there asks for.
Real RetrappingFrequency(const TrueLevel& level, Real t0) {
    const Real tm = level.tm;
    const Real xm = level.e / (BoltzmannInElectronvolts * tm);
    const Real logSlope = std::log(xm / tm);
    auto condition = [&](Real logC) {
        const Real um = Occupation(level, std::exp(logC), t0, {tm}).front();
        return -(logC - xm + std::log(EmptyingOf(level, um).slope) - logSlope);
    };
    const Real first = std::log(FirstOrderFrequency(level.e, tm));
    return std::exp(RootInLogFrequency(condition, first, condition(first) > 0 ? 0.5L : -0.5L));
}

std::vector<double> RetrappingCurve(const TrueLevel& level, const std::vector<double>& temperatures,
                                    Real t0) {
    const Real c = RetrappingFrequency(level, t0);
    std::vector<Real> at(temperatures.begin(), temperatures.end());
    const std::vector<Real> u = Occupation(level, c, t0, at);
    auto current = [&](Real t, Real share) {
        return c * std::exp(-level.e / (BoltzmannInElectronvolts * t)) * EmptyingOf(level, share).f;
    };
    const Real atPeak = current(level.tm, Occupation(level, c, t0, {level.tm}).front());
    std::vector<double> curve;
    for (std::size_t i = 0; i < at.size(); ++i) {
        curve.push_back(static_cast<double>(level.im * current(at[i], u[i]) / atPeak));
    }
    return curve;
}

// --- Distributions of first-order levels --------------------------------------------------------

struct Share {
    Real e;
    Real weight;
};

// The levels of a distribution and their shares of its traps: composite Gauss-Legendre of 20
// points over the Gaussian's +-12 widths (beyond, 4e-33 of it) or the exponential's first 40
// scales (beyond, 4e-18), on panels no wider than one width and kT0, the scales on which the
// density and each level's release change. Levels below the fit's lowest energy have emptied
// before any heating: left out, the shares of the rest summing to 1.
std::vector<Share> LevelsOf(const TrueLevel& level, Real thermalEnergy) {
    const bool gaussian = level.kinetics == Kinetics::GaussianEnergies;
    const Real from = gaussian ? -12 : 0;
    const Real to = gaussian ? 12 : 40;
    const Real width = level.parameter;
    const Real widest = std::min(Real(1), thermalEnergy / width);
    const int panels = static_cast<int>(std::ceil((to - from) / widest));
    const Real h = (to - from) / panels;
    using Rule = boost::math::quadrature::gauss<Real, 20>;
    std::vector<Share> levels;
    Real total = 0;
    auto add = [&](Real t, Real w) {
        const Real e = level.e + width * t;
        if (e < MinActivationEnergy) {
            return;
        }
        const Real density = gaussian ? std::exp(-t * t / 2) : std::exp(-t);
        levels.push_back({e, w * density});
        total += w * density;
    };
    for (int k = 0; k < panels; ++k) {
        const Real middle = from + (k + Real(0.5)) * h;
        for (std::size_t i = 0; i < Rule::abscissa().size(); ++i) {
            // The 20-point rule has no node at the middle: each abscissa stands for two.
            add(middle - Rule::abscissa()[i] * h / 2, Rule::weights()[i]);
            add(middle + Rule::abscissa()[i] * h / 2, Rule::weights()[i]);
        }
    }
    for (Share& s : levels) {
        s.weight /= total;
    }
    return levels;
}

// c of a distribution: at Tm the slope of the sum, c Sum w_j exp(-x_j - c F_j) (E_j/kTm^2 -
// c exp(-x_j)), is zero; F_j(Tm) does not depend on c. Its weighted mean over the levels' currents
// (by the largest exponent, so that nothing under- or overflows) falls through zero as c grows;
// scanned down from a c at which every level has emptied by Tm, the first root met is the
// largest: the curve's highest maximum, where a wide distribution might have a lower one at T0.
Real DistributionFrequency(const TrueLevel& level, const std::vector<Share>& levels, Real t0) {
    const Real tm = level.tm;
    std::vector<Real> x, f;
    for (const Share& s : levels) {
        x.push_back(s.e / (BoltzmannInElectronvolts * tm));
        f.push_back(PiecewiseIntegral(s.e, t0, tm));
    }
    auto condition = [&](Real logC) {
        const Real c = std::exp(logC);
        Real top = -std::numeric_limits<Real>::infinity();
        for (std::size_t j = 0; j < levels.size(); ++j) {
            top = std::max(top, std::log(levels[j].weight) - x[j] - c * f[j]);
        }
        Real sum = 0, slope = 0;
        for (std::size_t j = 0; j < levels.size(); ++j) {
            const Real w = std::exp(std::log(levels[j].weight) - x[j] - c * f[j] - top);
            sum += w;
            slope += w * (x[j] / tm - c * std::exp(-x[j]));
        }
        return slope / sum;
    };
    const Real first = std::log(FirstOrderFrequency(level.e, tm));
    Real from = first + 40;
    for (int i = 0; i < 20 && condition(from) >= 0; ++i) {
        from += 20;
    }
    return std::exp(RootInLogFrequency(condition, from, Real(-0.25)));
}

// A level that has released all but e^-200 of its charge adds nothing the curve could show.
constexpr Real EmptyExponent = 200;

Real DistributionFrequencyAt(const TrueLevel& level, Real t0) {
    return DistributionFrequency(level, LevelsOf(level, BoltzmannInElectronvolts * t0), t0);
}

std::vector<double> DistributionCurve(const TrueLevel& level,
                                      const std::vector<double>& temperatures, Real t0) {
    const std::vector<Share> levels = LevelsOf(level, BoltzmannInElectronvolts * t0);
    const Real c = DistributionFrequency(level, levels, t0);
    std::vector<Real> sum(temperatures.size(), 0);
    Real atPeak = 0;
    for (const Share& s : levels) {
        const Real e = s.e;
        auto current = [&](Real t, Real integral) {
            return s.weight * c * std::exp(-e / (BoltzmannInElectronvolts * t) - c * integral);
        };
        atPeak += current(level.tm, PiecewiseIntegral(e, t0, level.tm));
        Real integral = 0;
        Real previous = t0;
        for (std::size_t i = 0; i < temperatures.size(); ++i) {
            const Real t = temperatures[i];
            integral += PiecewiseIntegral(e, previous, t);
            previous = t;
            if (c * integral > EmptyExponent) {
                break;
            }
            sum[i] += current(t, integral);
        }
    }
    std::vector<double> curve;
    for (const Real value : sum) {
        curve.push_back(static_cast<double>(level.im * value / atPeak));
    }
    return curve;
}

// --- First order ------------------------------------------------------------------------------

// nu from the maximum condition, rounded to a double as the set's files write it.
double FirstOrderEscapeFrequency(const TrueLevel& level, double heatingRateSI) {
    const Real x = level.e / (BoltzmannInElectronvolts * level.tm);
    return static_cast<double>(heatingRateSI * x / level.tm * std::exp(x));
}

std::vector<double> FirstOrderCurve(const TrueLevel& level, const std::vector<double>& temperatures,
                                    double heatingRateSI) {
    const Real t0 = temperatures.front();
    const Real e = level.e;
    const Real nuOverBeta = FirstOrderEscapeFrequency(level, heatingRateSI) / heatingRateSI;
    // I(T) / n0 = nu exp(-E/kT - (nu/beta) F(T)); the height at Tm sets n0.
    auto shape = [&](Real t, Real integral) {
        return std::exp(-e / (BoltzmannInElectronvolts * t) - nuOverBeta * integral);
    };
    const Real atPeak = shape(level.tm, Integral(e, t0, level.tm));
    std::vector<double> curve;
    Real integral = 0;
    Real previous = t0;
    for (const double temperature : temperatures) {
        const Real t = temperature;
        integral += Integral(e, previous, t);
        previous = t;
        curve.push_back(static_cast<double>(level.im * shape(t, integral) / atPeak));
    }
    return curve;
}

bool IsDistribution(Kinetics kinetics) {
    return kinetics == Kinetics::GaussianEnergies || kinetics == Kinetics::ExponentialEnergies;
}

} // namespace

double EscapeFrequency(const TrueLevel& level, double heatingRateSI, double startTemperature) {
    if (level.kinetics == Kinetics::FirstOrder) {
        return FirstOrderEscapeFrequency(level, heatingRateSI);
    }
    Real c = 0;
    if (IsDistribution(level.kinetics)) {
        c = DistributionFrequencyAt(level, startTemperature);
    } else {
        c = RetrappingFrequency(level, startTemperature);
    }
    return static_cast<double>(heatingRateSI * c);
}

std::vector<double> ExactGlowCurve(const std::vector<TrueLevel>& levels,
                                   const std::vector<double>& temperatures, double heatingRateSI) {
    std::vector<double> curve(temperatures.size(), 0.0);
    const Real t0 = temperatures.front();
    for (const TrueLevel& level : levels) {
        std::vector<double> values;
        if (level.kinetics == Kinetics::FirstOrder) {
            values = FirstOrderCurve(level, temperatures, heatingRateSI);
        } else if (IsDistribution(level.kinetics)) {
            values = DistributionCurve(level, temperatures, t0);
        } else {
            values = RetrappingCurve(level, temperatures, t0);
        }
        for (std::size_t i = 0; i < curve.size(); ++i) {
            curve[i] += values[i];
        }
    }
    return curve;
}

} // namespace vorn::analysis::testing

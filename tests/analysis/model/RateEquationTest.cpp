// Each peak model against its own rate equation, integrated numerically by Boost.Odeint with
// nothing of the closed forms but the physical constants: the peak's frequency factor and charge
// are read off the model (LogNuOverBeta, AreaOverHeight), the traps' occupation integrated from
// T0 in temperature, dn/dT = -(1/beta) rate(n, T), and the current -dn/dT compared with the
// model's value wherever the peak is above a thousandth of its height.
#include "analysis/model/PeakModel.h"
#include "analysis/model/PhysicalConstants.h"

#include "tests/analysis/KineticsShortNames.h"
#include <boost/math/quadrature/gauss.hpp>
#include <boost/numeric/odeint.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace vorn::analysis {
namespace {

using namespace testing;

namespace odeint = boost::numeric::odeint;
using State = std::vector<double>;

struct RateCase {
    const char* name;
    PeakParameters peak;
    double t0;
};

// clang-format off
const RateCase RateCases[] = {
    {"first order",                 {400, 1, 1.0, 1, First}, 300},
    {"general order, b 1.6",        {420, 1, 1.1, 1.6, General}, 300},
    {"general order, b 2.8",        {420, 1, 1.1, 2.8, General}, 300},
    {"mixed order, alpha 0.2",      {420, 1, 1.1, 0.2, Mixed}, 300},
    {"mixed order, alpha 0.9",      {420, 1, 1.1, 0.9, Mixed}, 300},
    {"OTOR, R 0.05",                {420, 1, 1.1, 0.05, Otor}, 300},
    {"OTOR, R 0.7",                 {420, 1, 1.1, 0.7, Otor}, 300},
    {"OTOR, R 1",                   {420, 1, 1.1, 1, Otor}, 300},
    {"OTOR, R 3",                   {420, 1, 1.1, 3, Otor}, 300},
    {"OTOR, R 100",                 {420, 1, 1.1, 100, Otor}, 300},
    {"Gaussian, sigma 0.01",        {420, 1, 1.1, 0.01, Gaussian}, 300},
    {"Gaussian, sigma 0.05",        {420, 1, 1.1, 0.05, Gaussian}, 300},
    {"Gaussian, sigma 0.08",        {420, 1, 1.2, 0.08, Gaussian}, 320},
    {"exponential, w 0.01",         {420, 1, 1.1, 0.01, Exponential}, 300},
    {"exponential, w 0.06",         {420, 1, 1.1, 0.06, Exponential}, 300},
};
// clang-format on

// Levels of a distribution for the rate equations: the 15-point Gauss-Legendre rule on 80 panels
// over the Gaussian's +-12 sigma or the exponential's first 30 scales, a rule of its own and far
// finer than any a fit uses.
struct Levels {
    std::vector<double> energies;
    std::vector<double> shares;
};
Levels LevelsOf(const PeakParameters& p) {
    const bool gaussian = p.kinetics == Gaussian;
    const double from = gaussian ? -12 : 0;
    const double to = gaussian ? 12 : 30;
    const int panels = 80;
    const double h = (to - from) / panels;
    using Rule = boost::math::quadrature::gauss<double, 15>;
    Levels levels;
    double total = 0;
    auto add = [&](double t, double weight) {
        const double density = gaussian ? std::exp(-0.5 * t * t) : std::exp(-t);
        levels.energies.push_back(p.e + p.parameter * t);
        levels.shares.push_back(weight * density);
        total += weight * density;
    };
    for (int k = 0; k < panels; ++k) {
        const double middle = from + (k + 0.5) * h;
        for (std::size_t i = 0; i < Rule::abscissa().size(); ++i) {
            const double offset = Rule::abscissa()[i] * h / 2;
            add(middle + offset, Rule::weights()[i]);
            if (offset != 0) {
                add(middle - offset, Rule::weights()[i]);
            }
        }
    }
    for (double& s : levels.shares) {
        s /= total;
    }
    return levels;
}

// The current -dn/dT at each of `times` of one trap population whose occupation n follows
// dn/dT = -rate(n, T), integrated from n(times[0]) = n0 with the Dormand-Prince method at
// relative tolerance 1e-13, its dense output giving the state at each time. Once the traps are
// empty to 1e-25 of n0 their current stays zero: the integration stops there, as an explicit
// method would otherwise creep on at the step its growing rate constant allows.
std::vector<double> CurrentsOf(const std::function<double(double, double)>& rate, double n0,
                               const std::vector<double>& times, double firstStep) {
    std::vector<double> currents(times.size(), 0.0);
    auto system = [&](const State& s, State& ds, double t) { ds = {-rate(s[0], t)}; };
    auto stepper =
        odeint::make_dense_output(1e-32 * n0, 1e-13, odeint::runge_kutta_dopri5<State>());
    // A level that starts emptying fast takes its first step within its own time constant:
    // a longer try would overflow the stages.
    const double startRate = rate(n0, times.front()) / n0;
    stepper.initialize(State{n0}, times.front(), std::min(firstStep, 0.01 / startRate));
    State at(1);
    // The interpolation needs a step behind it: the first time is the start itself.
    currents[0] = rate(n0, times.front());
    std::size_t i = 1;
    while (i < times.size()) {
        for (; i < times.size() && times[i] <= stepper.current_time(); ++i) {
            stepper.calc_state(times[i], at);
            currents[i] = rate(at[0], times[i]);
        }
        if (i == times.size() || stepper.current_state()[0] < 1e-25 * n0) {
            break;
        }
        stepper.do_step(system);
    }
    return currents;
}

TEST(RateEquations, EveryModelIsTheSolutionOfItsRateEquation) {
    for (const RateCase& c : RateCases) {
        SCOPED_TRACE(c.name);
        const PeakModel model(c.peak, c.t0);
        const PeakParameters& p = c.peak;
        // The frequency over the heating rate, per kelvin, and the charge n0 = int I dT.
        const double frequency = std::exp(model.LogNuOverBeta());
        const double n0 = p.im * model.AreaOverHeight();
        auto boltzmann = [](double energy, double t) {
            return std::exp(-KelvinPerElectronvolt * energy / t);
        };
        const double width = p.tm * p.tm / (KelvinPerElectronvolt * p.e);
        std::vector<double> times;
        for (double t = c.t0; t < p.tm + 6 * width; t += width / 10) {
            times.push_back(t);
        }
        const double firstStep = width / 100;
        std::vector<double> currents;
        switch (p.kinetics) {
        case First:
            currents =
                CurrentsOf([&](double n, double t) { return frequency * boltzmann(p.e, t) * n; },
                           n0, times, firstStep);
            break;
        case General:
            // s'/beta is the model's frequency over n0^(b-1).
            currents = CurrentsOf(
                [&](double n, double t) {
                    return frequency * boltzmann(p.e, t) * std::pow(n / n0, p.parameter) * n0;
                },
                n0, times, firstStep);
            break;
        case Mixed: {
            // The frequency is s' m with m = n0 (1 - alpha) / alpha.
            const double m = n0 * (1 - p.parameter) / p.parameter;
            currents = CurrentsOf(
                [&](double n, double t) { return frequency / m * boltzmann(p.e, t) * n * (n + m); },
                n0, times, firstStep);
            break;
        }
        case Otor:
            currents = CurrentsOf(
                [&](double n, double t) {
                    return frequency * boltzmann(p.e, t) * n * n / (p.parameter * (n0 - n) + n);
                },
                n0, times, firstStep);
            break;
        case Gaussian:
        case Exponential: {
            // Each level empties by first order on its own.
            const Levels levels = LevelsOf(p);
            currents.assign(times.size(), 0.0);
            for (std::size_t j = 0; j < levels.energies.size(); ++j) {
                const double energy = levels.energies[j];
                const std::vector<double> level = CurrentsOf(
                    [&](double n, double t) { return frequency * boltzmann(energy, t) * n; },
                    n0 * levels.shares[j], times, firstStep);
                for (std::size_t i = 0; i < times.size(); ++i) {
                    currents[i] += level[i];
                }
            }
            break;
        }
        }
        double worst = 0;
        for (std::size_t i = 0; i < times.size(); ++i) {
            const double exact = model.Evaluate(times[i], nullptr);
            if (exact > 1e-3 * p.im) {
                worst = std::max(worst, std::abs(currents[i] / exact - 1));
            }
        }
        EXPECT_LT(worst, 1e-8);
    }
}

} // namespace
} // namespace vorn::analysis

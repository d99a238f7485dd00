/*
 * Simulates a thermoluminescence-style measurement by integrating one system of differential
 * equations: a sample trailing its heater, and the levels emptying at the sample's temperature.
 * Each channel's count is the drop in total occupation across it, optionally replaced by a Poisson
 * draw. The state carries over from channel to channel, so they must run in time order.
 */
#include "tests/analysis/HeatedCurves.h"

#include "analysis/model/PhysicalConstants.h"

#include <boost/numeric/odeint.hpp>

#include <cmath>
#include <numbers>

namespace vorn::analysis::testing {

namespace {

namespace odeint = boost::numeric::odeint;
using State = std::vector<double>;

} // namespace

MeasuredCurve HeatedCurve(const std::vector<HeatedLevel>& levels, const Heating& heating,
                          std::mt19937* generator) {
    const Heating h = heating;
    auto heater = [h](double t) {
        return h.start + h.rise * (1 - std::exp(-t / h.slowing)) + h.rate * t +
               h.ripple * std::sin(2 * std::numbers::pi * t / h.period);
    };
    // The state: the sample's temperature, then each level's occupation.
    auto system = [&](const State& s, State& ds, double t) {
        ds.assign(s.size(), 0.0);
        ds[0] = (heater(t) - s[0]) / h.lag;
        for (std::size_t k = 0; k < levels.size(); ++k) {
            const HeatedLevel& level = levels[k];
            // A trial step can overshoot slightly below zero, and std::pow of a negative base with
            // a fractional order would give NaN.
            const double n = std::max(s[k + 1], 0.0);
            // Scaling by n0 keeps the rate equal to n at full occupation for any order; with order
            // 2, a half-full level gives n0 / 4.
            const double f = level.kinetics == Kinetics::GeneralOrder
                                 ? level.n0 * std::pow(n / level.n0, level.order)
                                 : n;
            ds[k + 1] = -level.frequency * std::exp(-KelvinPerElectronvolt * level.e / s[0]) * f;
        }
    };
    State state(levels.size() + 1);
    state[0] = h.start;
    for (std::size_t k = 0; k < levels.size(); ++k) {
        state[k + 1] = levels[k].n0;
    }
    // The tolerances are absolute first, then relative.
    auto stepper = odeint::make_controlled(1e-12, 1e-10, odeint::runge_kutta_dopri5<State>());
    MeasuredCurve curve;
    curve.unit = CurrentUnit::Counts;
    curve.source = "heated";
    // The middle of each channel, and its end: the counts are the occupations' fall over it.
    double t = 0;
    State previous = state;
    // Only whole channels are kept: duration 10 with channel 3 gives three, the last centred on
    // 7.5.
    for (int i = 0; (i + 1) * h.channel <= h.duration; ++i) {
        const double middle = (i + 0.5) * h.channel;
        // Integration stops halfway so that the recorded temperature is the sample's, not the
        // heater's.
        odeint::integrate_adaptive(stepper, system, state, t, middle, h.channel / 10);
        const double temperature = state[0];
        odeint::integrate_adaptive(stepper, system, state, middle, (i + 1) * h.channel,
                                   h.channel / 10);
        t = (i + 1) * h.channel;
        double counts = 0;
        for (std::size_t k = 1; k < state.size(); ++k) {
            counts += previous[k] - state[k];
        }
        previous = state;
        if (generator != nullptr) {
            // The Poisson mean must be positive, hence the floor for emptied levels.
            counts = static_cast<double>(
                std::poisson_distribution<long long>(std::max(counts, 1e-12))(*generator));
        }
        curve.times.push_back(middle);
        curve.temperatures.push_back(temperature);
        curve.values.push_back(counts);
        curve.lines.push_back(i + 1);
    }
    return curve;
}

} // namespace vorn::analysis::testing

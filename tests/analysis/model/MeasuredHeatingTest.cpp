// The peak models along a measured heating (PeakModel::EvaluateAtTime): against the linear
// model where the measured heating is a linear ramp, against the rate equation integrated in
// time by Boost.Odeint along a heating that is not, and their derivatives against central
// differences.
#include "analysis/HeatingPath.h"
#include "analysis/model/PeakModel.h"
#include "analysis/model/PhysicalConstants.h"

#include "tests/analysis/KineticsShortNames.h"
#include <boost/math/quadrature/gauss.hpp>
#include <boost/numeric/odeint.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace vorn::analysis {
namespace {

using namespace testing;

namespace odeint = boost::numeric::odeint;
using State = std::vector<double>;

// The peak's values stand in the order Tm, Im, E, the kinetics' own parameter and the kinetics.
// First order uses no parameter of its own and carries 1 there.
struct KineticsCase {
    const char* name;
    PeakParameters peak;
};

// clang-format off
const KineticsCase Cases[] = {
    {"first order",            {420, 1, 1.1, 1, First}},
    {"general order, b 1.7",   {420, 1, 1.1, 1.7, General}},
    {"mixed order, alpha 0.6", {420, 1, 1.1, 0.6, Mixed}},
    {"OTOR, R 0.3",            {420, 1, 1.1, 0.3, Otor}},
    {"Gaussian, sigma 0.04",   {420, 1, 1.1, 0.04, Gaussian}},
    {"exponential, w 0.03",    {420, 1, 1.1, 0.03, Exponential}},
};
// clang-format on

constexpr double Start = 300;

// A linear ramp at 1 K/s read every `step` seconds, with a stretch read every millisecond, where
// the steps' x change by less than the corrected trapezoid's limit.
HeatingPath LinearPath(double step) {
    std::vector<double> times, temperatures;
    // Temperature is Start + t whatever the spacing, so the readings lie on one 1 K/s line. They
    // run to 260 s because the test evaluates up to 250 s, inside the path.
    for (double t = 0; t <= 260; t += (t > 100 && t < 101 ? 1e-3 : step)) {
        times.push_back(t);
        temperatures.push_back(Start + t);
    }
    return HeatingPath(times, temperatures);
}

// A heating that starts fast and slows down, with a ripple, holding 395 K for 20 s when it
// first reaches it; read every 0.5 s (the models take it linear between the readings).
double Heated(double t) {
    // The rise above Start in kelvin, not a temperature. Its slope at t = 0 is 200/150 + 0.15 +
    // 0.8/3 = 1.75 K/s.
    return 200 * (1 - std::exp(-t / 150)) + 0.15 * t + 0.8 * std::sin(t / 3);
}
HeatingPath CurvedPath() {
    constexpr double Plateau = 95, Hold = 20;
    double reached = 0;
    // Finds the start of the hold to within a millisecond, at about 79.5 s. The 95 K plateau is a
    // rise above Start, hence 395 K.
    while (Heated(reached) < Plateau) {
        reached += 1e-3;
    }
    std::vector<double> times, temperatures;
    for (double t = 0; t <= 400; t += 0.5) {
        // After the hold the curve is read Hold seconds late, so it resumes from the plateau
        // without a jump: at t = reached + 20 it gives Heated(reached) again.
        const double heated = t < reached          ? Heated(t)
                              : t < reached + Hold ? Plateau
                                                   : Heated(t - Hold);
        times.push_back(t);
        temperatures.push_back(Start + heated);
    }
    return HeatingPath(times, temperatures);
}

TEST(MeasuredHeating, ALinearPathGivesTheLinearModel) {
    for (const double step : {0.25, 2.0}) {
        const HeatingPath path = LinearPath(step);
        for (const KineticsCase& c : Cases) {
            SCOPED_TRACE(c.name);
            const PeakModel linear(c.peak, Start);
            const PeakModel measured(c.peak, Start, &path);
            double worst = 0, worstGradient = 0;
            // The step of 0.77 s puts most of the points between readings, so interpolation along
            // the path is tested as well.
            for (double t = 0.3; t < 250; t += 0.77) {
                // Both arrays start at zero, so a slot that neither model writes, such as a
                // parameter first order lacks, compares as equal.
                double a[4] = {}, b[4] = {};
                const double exact = linear.Evaluate(Start + t, a);
                const double along = measured.EvaluateAtTime(t, b);
                // Im is 1 in these cases, so points below a thousandth of the maximum are left
                // out; a relative error says little in the tails.
                if (exact > 1e-3) {
                    worst = std::max(worst, std::abs(along / exact - 1));
                    for (int j = 0; j < 4; ++j) {
                        // The added 1 makes this a relative error for large derivatives and an
                        // absolute one for those near zero, where a ratio would blow up.
                        worstGradient =
                            std::max(worstGradient, std::abs(b[j] - a[j]) / (std::abs(a[j]) + 1));
                    }
                }
            }
            EXPECT_LT(worst, 1e-9) << "step " << step;
            EXPECT_LT(worstGradient, 1e-8) << "step " << step;
        }
    }
}

// n(t) of one population under dn/dt = -beta rate(n, T(t)), rate per kelvin as the model's
// frequency over the reference rate gives it; the model's value is rate(n, T) itself.
std::vector<double> CurrentsAlong(const HeatingPath& path,
                                  const std::function<double(double, double)>& rate, double n0,
                                  const std::vector<double>& times) {
    // The rates are per kelvin; multiplying by this K/s value turns them into the per-second rates
    // that integration in time needs.
    const double beta = path.ReferenceRate();
    std::vector<double> currents(times.size(), 0.0);
    auto system = [&](const State& s, State& ds, double t) {
        // A trial step can carry n slightly below zero, and general order's fractional power of a
        // negative number would be NaN, so n is clamped.
        ds = {-beta * rate(std::max(s[0], 0.0), path.TemperatureAt(t))};
    };
    // One state is carried from output time to output time and not restarted, so the times must be
    // ascending.
    State state{n0};
    double from = path.Times().front();
    for (std::size_t i = 0; i < times.size(); ++i) {
        // Integrated reading to reading, so that the steps never straddle a corner of T(t).
        for (std::size_t j = 0; j + 1 < path.Times().size(); ++j) {
            // Clips the reading interval to the stretch still to be integrated; intervals outside
            // it give b <= a and are skipped. With readings every 0.5 s, the way to 1.3 s is 0 to
            // 0.5, 0.5 to 1 and 1 to 1.3, and the next output continues from 1.3.
            const double a = std::max(from, path.Times()[j]);
            const double b = std::min(times[i], path.Times()[j + 1]);
            // A population spent to 1e-25 of its start is left as it is, which saves integrating a
            // negligible remainder.
            if (b > a && state[0] > 1e-25 * n0) {
                odeint::integrate_adaptive(
                    odeint::make_controlled(1e-30 * n0, 1e-12, odeint::runge_kutta_dopri5<State>()),
                    system, state, a, b, (b - a) / 10);
            }
        }
        from = times[i];
        // The current is the rate per kelvin without beta, the same quantity the model returns.
        currents[i] = rate(std::max(state[0], 0.0), path.TemperatureAt(times[i]));
    }
    return currents;
}

// The frequency and the initial population come from the model itself, so the comparison tests
// whether its curve, height and area agree with one rate equation.
TEST(MeasuredHeating, EveryModelSolvesItsRateEquationAlongACurvedHeating) {
    const HeatingPath path = CurvedPath();
    // Here t is a temperature. For 1.1 eV at 420 K the exponent is about -12765/420 = -30.4.
    auto boltzmann = [](double energy, double t) {
        return std::exp(-KelvinPerElectronvolt * energy / t);
    };
    std::vector<double> times;
    for (double t = 1.3; t < 390; t += 2.1) {
        times.push_back(t);
    }
    for (const KineticsCase& c : Cases) {
        SCOPED_TRACE(c.name);
        const PeakParameters& p = c.peak;
        const PeakModel model(p, Start, &path);
        const double frequency = std::exp(model.LogNuOverBeta());
        // Area over height times Im is the whole area under the curve, which is the population at
        // the start.
        const double n0 = p.im * model.AreaOverHeight();
        std::vector<double> currents;
        switch (p.kinetics) {
        case First:
            currents = CurrentsAlong(
                path, [&](double n, double t) { return frequency * boltzmann(p.e, t) * n; }, n0,
                times);
            break;
        case General:
            currents = CurrentsAlong(
                path,
                [&](double n, double t) {
                    // Scaling n by n0 keeps the frequency in the same units for any b: at n = n0
                    // the rate equals that of first order.
                    return frequency * boltzmann(p.e, t) * std::pow(n / n0, p.parameter) * n0;
                },
                n0, times);
            break;
        case Mixed: {
            // Follows from alpha = n0/(n0 + m); alpha 0.6 gives m = 0.4/0.6 n0, about 0.667 n0.
            const double m = n0 * (1 - p.parameter) / p.parameter;
            currents = CurrentsAlong(
                path,
                [&](double n, double t) { return frequency / m * boltzmann(p.e, t) * n * (n + m); },
                n0, times);
            break;
        }
        case Otor:
            currents = CurrentsAlong(
                path,
                [&](double n, double t) {
                    // At n = n0 the denominator is n0 and the rate is that of first order. At n =
                    // n0/2 with R 0.3 it is 0.65 n0, giving 0.385 n0 times the frequency and
                    // Boltzmann factors.
                    return frequency * boltzmann(p.e, t) * n * n / (p.parameter * (n0 - n) + n);
                },
                n0, times);
            break;
        case Gaussian:
        case Exponential: {
            // Levels at the nodes of the 15-point Gauss-Legendre rule on 60 panels.
            const bool gaussian = p.kinetics == Gaussian;
            // In units of the width. The density left at the ends is about e^-40.5 for the
            // Gaussian and e^-25 for the exponential, far below the tolerance of 1e-6.
            const double from = gaussian ? -9 : 0, to = gaussian ? 9 : 25;
            const int panels = 60;
            const double h = (to - from) / panels;
            using Rule = boost::math::quadrature::gauss<double, 15>;
            std::vector<double> energies, shares;
            double total = 0;
            auto add = [&](double u, double weight) {
                const double density = gaussian ? std::exp(-0.5 * u * u) : std::exp(-u);
                energies.push_back(p.e + p.parameter * u);
                // The panel's factor h/2 is left out, since dividing by total cancels any common
                // factor and makes the shares add up to n0.
                shares.push_back(weight * density);
                total += weight * density;
            };
            for (int k = 0; k < panels; ++k) {
                const double middle = from + (k + 0.5) * h;
                for (std::size_t i = 0; i < Rule::abscissa().size(); ++i) {
                    const double offset = Rule::abscissa()[i] * h / 2;
                    add(middle + offset, Rule::weights()[i]);
                    // Boost stores just the non-negative nodes, so the others are mirrored; the
                    // centre node must not be added twice.
                    if (offset != 0) {
                        add(middle - offset, Rule::weights()[i]);
                    }
                }
            }
            currents.assign(times.size(), 0.0);
            for (std::size_t j = 0; j < energies.size(); ++j) {
                // A level empties by first order at its own energy, independently of the others,
                // so the currents simply add.
                const std::vector<double> level = CurrentsAlong(
                    path,
                    [&](double n, double t) { return frequency * boltzmann(energies[j], t) * n; },
                    n0 * shares[j] / total, times);
                for (std::size_t i = 0; i < times.size(); ++i) {
                    currents[i] += level[i];
                }
            }
            break;
        }
        }
        const bool distribution = p.kinetics == Gaussian || p.kinetics == Exponential;
        double worst = 0, height = 0;
        for (std::size_t i = 0; i < times.size(); ++i) {
            // The height is taken on the same times as the comparison, so the cut-off below
            // follows the sampled maximum.
            height = std::max(height, model.EvaluateAtTime(times[i], nullptr));
        }
        for (std::size_t i = 0; i < times.size(); ++i) {
            const double exact = model.EvaluateAtTime(times[i], nullptr);
            if (exact > 1e-3 * height) {
                worst = std::max(worst, std::abs(currents[i] / exact - 1));
            }
        }
        // The model sums a distribution's levels by its own rule (analysis/model/EnergyNodes.h).
        EXPECT_LT(worst, distribution ? 1e-6 : 1e-8);
    }
}

TEST(MeasuredHeating, DerivativesMatchCentralDifferences) {
    const HeatingPath path = CurvedPath();
    for (const KineticsCase& c : Cases) {
        SCOPED_TRACE(c.name);
        const PeakModel model(c.peak, Start, &path);
        // First order's fourth value has no effect to differentiate, so its loop stops after
        // three.
        const bool own = c.peak.kinetics != First;
        double values[4] = {c.peak.tm, c.peak.im, c.peak.e, c.peak.parameter};
        for (double t = 1.1; t < 390; t += 3.3) {
            double analytic[4] = {};
            const double value = model.EvaluateAtTime(t, analytic);
            ASSERT_TRUE(std::isfinite(value)) << t;
            for (int j = 0; j < (own ? 4 : 3); ++j) {
                const double h = 1e-6 * values[j];
                // Rebuilds the model with one parameter shifted and the others held, so the
                // frequency is derived anew for the shifted peak.
                auto at = [&](double delta) {
                    PeakParameters p = c.peak;
                    double* slot[4] = {&p.tm, &p.im, &p.e, &p.parameter};
                    *slot[j] += delta;
                    return PeakModel(p, Start, &path).EvaluateAtTime(t, nullptr);
                };
                const double numeric = (at(h) - at(-h)) / (2 * h);
                // Sets the scale of the absolute tolerance, so that derivatives near zero are not
                // held to a relative one. For Tm = 420 it is 1/0.42 = 2.4, allowing about 4.8e-6.
                const double typical = c.peak.im / std::max(values[j] * 1e-3, 1e-3);
                EXPECT_NEAR(analytic[j], numeric, 2e-6 * typical + 1e-6 * std::abs(numeric))
                    << "t " << t << " parameter " << j;
            }
        }
    }
}

// The readings hold 310 K, fall to 305 K and rise again, so 305 K occurs twice and the earlier
// time, 0.5, is expected. Temperatures outside the range give the first or last time.
TEST(HeatingPath, TimeAtIsTheFirstTimeATemperatureIsReached) {
    const HeatingPath path({0, 1, 2, 3, 4, 5}, {300, 310, 310, 305, 320, 330});
    struct Case {
        double temperature, time;
    };
    // clang-format off
    const Case cases[] = {
        {250, 0}, {300, 0}, {305, 0.5}, {310, 1},
        {312, 3 + 7.0 / 15}, // after the fall, where the heating first passes 310 again
        {330, 5}, {400, 5},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_NEAR(path.TimeAt(c.temperature), c.time, 1e-12) << c.temperature;
    }
    EXPECT_DOUBLE_EQ(path.TemperatureAt(3.5), 312.5);
    // The whole rise over the whole time, (330 - 300)/5, despite the fall in between.
    EXPECT_DOUBLE_EQ(path.ReferenceRate(), 6);
}

TEST(HeatingPath, ReadingsAreSortedByTimeAndARepeatedTimeLeftOut) {
    // Temperatures move with their times, and of the two readings at time 1 the one given first,
    // 310, is kept.
    const std::optional<HeatingPath> path = MakeHeatingPath({2, 0, 1, 1}, {320, 300, 310, 999});
    ASSERT_TRUE(path);
    EXPECT_EQ(path->Times(), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(path->Temperatures(), (std::vector<double>{300, 310, 320}));
    // One distinct time is left after the repeat is dropped, which is no heating; nor is a path
    // that ends at the temperature it began with, as in the next check.
    EXPECT_FALSE(MakeHeatingPath({1, 1}, {300, 310}));
    EXPECT_FALSE(MakeHeatingPath({0, 1, 2}, {300, 310, 300}));
}

} // namespace
} // namespace vorn::analysis

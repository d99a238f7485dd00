/*
 * Generates synthetic depolarisation currents by numerical integration, as reference data for the
 * tests. WindowingCurve turns a protocol into four stages and carries each relaxation's
 * polarisation from one stage to the next through Integrate, starting from zero. What remains goes
 * to DepolarisationCurve, which integrates the heating run on a temperature grid and sums the
 * currents. Relaxations never interact, so each is a one-component equation. Temperatures are in
 * kelvin and times in seconds, so rates per minute are converted before a Stage is built.
 */
#include "tests/analysis/relaxation/WindowingCurves.h"

#include "analysis/model/PhysicalConstants.h"

#include <boost/numeric/odeint.hpp>

#include <cmath>
#include <utility>

namespace vorn::analysis::testing {

namespace {

namespace odeint = boost::numeric::odeint;
using Vector = boost::numeric::ublas::vector<double>;
using Matrix = boost::numeric::ublas::matrix<double>;

constexpr double SecondsPerMinute = 60;
constexpr double VacuumPermittivity = 8.8541878128e-12; // F/m
constexpr double RelativeTolerance = 1e-10;

// One stage of the protocol: the temperature running linearly from `from` at `rate` (K/s) for
// `duration` seconds, the field on or off.
struct Stage {
    double from = 0;
    double rate = 0;
    double duration = 0;
    bool fieldOn = false;
};

// Adding the logarithms before one exponential keeps a tiny tau0 and a huge Boltzmann factor from
// underflowing or overflowing separately. The temperature must be above zero.
double Tau(const TrueRelaxation& r, double temperature) {
    return std::exp(r.logTau0 + KelvinPerElectronvolt * r.e / temperature);
}

// dP/dt = -(P - P_eq) / tau(T(t)) with its Jacobian and time derivative, as Rosenbrock's method
// takes them.
struct Equation {
    const TrueRelaxation& relaxation;
    Stage stage;
    double equilibrium;
    double Temperature(double t) const { return stage.from + stage.rate * t; }
    void operator()(const Vector& p, Vector& dp, double t) const {
        // With the field off the target is zero, so the same equation describes both charging and
        // decay.
        dp(0) = -(p(0) - (stage.fieldOn ? equilibrium : 0)) / Tau(relaxation, Temperature(t));
    }
};

struct Jacobian {
    const Equation& equation;
    void operator()(const Vector& p, Matrix& j, double t, Vector& dfdt) const {
        const double temperature = equation.Temperature(t);
        const double tau = Tau(equation.relaxation, temperature);
        j(0, 0) = -1 / tau;
        // d(1/tau)/dt = (1/tau) (E/kT^2) dT/dt.
        const double drive = p(0) - (equation.stage.fieldOn ? equation.equilibrium : 0);
        // This is the partial derivative at fixed P, needed because tau changes with time. It
        // vanishes in the isothermal stages, where the rate is zero.
        dfdt(0) = -drive / tau * KelvinPerElectronvolt * equation.relaxation.e /
                  (temperature * temperature) * equation.stage.rate;
    }
};

// P after the stage, from P at its start; at `times` (from the stage's start) into `at`.
double Integrate(const TrueRelaxation& r, double equilibrium, const Stage& stage, double p0,
                 const std::vector<double>& times = {}, std::vector<double>* at = nullptr) {
    const Equation equation{r, stage, equilibrium};
    const Jacobian jacobian{equation};
    Vector state(1);
    state(0) = p0;
    // Polarisations are tiny (about 3.5e-6 C/m^2 for strength 0.4 at 1e6 V/m), so the absolute
    // tolerance is scaled to them: 1e-13 of the larger of the start and equilibrium values. A
    // fixed tolerance could swamp them.
    const double scale = std::max(std::abs(p0), equilibrium);
    auto stepper = odeint::make_dense_output(RelativeTolerance * scale * 1e-3, RelativeTolerance,
                                             odeint::rosenbrock4<double>());
    // The pair copies both functors, but the copied Jacobian still refers to the local `equation`,
    // which must therefore outlive the integration.
    auto system = std::make_pair(equation, jacobian);
    // A stage starts with a step within the relaxation's own time there: a stiff relaxation's
    // first step would otherwise be refused again and again.
    const double first = std::min(stage.duration / 100, Tau(r, stage.from) / 10 + 1e-9);
    if (at == nullptr) {
        odeint::integrate_adaptive(stepper, system, state, 0.0, stage.duration, first);
        return state(0);
    }
    at->clear();
    std::vector<double> grid = times;
    // The dense-output stepper interpolates at the requested times, so a fine grid does not force
    // small steps. The observer appends one value per time, keeping `at` aligned with `times`.
    odeint::integrate_times(stepper, system, state, grid.begin(), grid.end(), first,
                            [at](const Vector& p, double) { at->push_back(p(0)); });
    return state(0);
}

} // namespace

// Needs one polarisation per relaxation in the same order, a positive heating rate and step, and
// an end temperature no lower than the start, since the last grid time sets the stage's duration.
MeasuredCurve DepolarisationCurve(const std::vector<TrueRelaxation>& relaxations,
                                  const std::vector<double>& polarisations,
                                  const WindowProtocol& protocol) {
    const double rate = protocol.heatingRate / SecondsPerMinute;
    MeasuredCurve curve;
    std::vector<double> times;
    // The slack keeps the end point when repeated addition lands just above it. From 250 to 480 K
    // in steps of 0.5 K this gives 461 points.
    for (double t = protocol.startTemperature; t <= protocol.endTemperature + 1e-9;
         t += protocol.step) {
        curve.temperatures.push_back(t);
        times.push_back((t - protocol.startTemperature) / rate);
    }
    curve.values.assign(times.size(), 0.0);
    const Stage heating{protocol.startTemperature, rate, times.back(), false};
    const double area = protocol.area * 1e-6;
    std::vector<double> p;
    for (std::size_t i = 0; i < relaxations.size(); ++i) {
        // Written as a negation so that NaN is skipped along with zero and negative values. A zero
        // start would also make the absolute tolerance zero, as the equilibrium here is zero.
        if (!(polarisations[i] > 0)) {
            continue;
        }
        Integrate(relaxations[i], 0, heating, polarisations[i], times, &p);
        for (std::size_t k = 0; k < times.size() && k < p.size(); ++k) {
            // With the field off, P/tau is the rate at which polarisation is lost; times the area
            // in m^2 it is a current in amperes, and 1e12 makes it picoamperes.
            curve.values[k] += 1e12 * area * p[k] / Tau(relaxations[i], curve.temperatures[k]);
        }
    }
    for (std::size_t k = 0; k < times.size(); ++k) {
        curve.lines.push_back(static_cast<std::int64_t>(k) + 1);
    }
    curve.unit = CurrentUnit::Picoampere;
    curve.heatingRate = protocol.heatingRate;
    curve.area = protocol.area;
    return curve;
}

WindowCurve WindowingCurve(const std::vector<TrueRelaxation>& relaxations,
                           const WindowProtocol& protocol) {
    const double tp = protocol.polingTemperature;
    const double td = protocol.fieldOffTemperature;
    const double t0 = protocol.startTemperature;
    // Each stage must begin at the temperature where the previous one ended. For Tp = 300 K, Td =
    // 295 K and T0 = 250 K, cooling at 5 K/min takes 60 s and the quench at 20 K/min takes 135 s.
    const Stage stages[] = {
        {tp, 0, protocol.polingTime, true},
        {tp, -protocol.coolingRate / SecondsPerMinute,
         (tp - td) / (protocol.coolingRate / SecondsPerMinute), true},
        {td, 0, protocol.holdTime, false},
        {td, -protocol.quenchRate / SecondsPerMinute,
         (td - t0) / (protocol.quenchRate / SecondsPerMinute), false},
    };
    WindowCurve window;
    for (const TrueRelaxation& r : relaxations) {
        const double equilibrium = VacuumPermittivity * r.strength * protocol.field;
        double p = 0;
        for (const Stage& stage : stages) {
            // A stage of no length, such as cooling when Tp equals Td, leaves P unchanged.
            if (stage.duration > 0) {
                p = Integrate(r, equilibrium, stage, p);
            }
        }
        window.polarisations.push_back(p);
    }
    window.curve = DepolarisationCurve(relaxations, window.polarisations, protocol);
    return window;
}

std::vector<TrueRelaxation> CompensatedRelaxations(double tc, double tauC, double eLow,
                                                   double eHigh, int count, double strength) {
    std::vector<TrueRelaxation> relaxations;
    for (int i = 0; i < count; ++i) {
        // Both ends are included, so `count` must be at least 2 for the divisor to be nonzero.
        const double e = eLow + (eHigh - eLow) * i / (count - 1);
        relaxations.push_back(
            {strength / count, e, std::log(tauC) - KelvinPerElectronvolt * e / tc});
    }
    return relaxations;
}

// Spaces the energies as CompensatedRelaxations does, with the same need for two or more: 91
// levels over 0.8-1.7 eV lie 0.01 eV apart.
std::vector<TrueRelaxation> SharedTau0Relaxations(double tau0, double eLow, double eHigh, int count,
                                                  double strength) {
    std::vector<TrueRelaxation> relaxations;
    for (int i = 0; i < count; ++i) {
        const double e = eLow + (eHigh - eLow) * i / (count - 1);
        relaxations.push_back({strength / count, e, std::log(tau0)});
    }
    return relaxations;
}

} // namespace vorn::analysis::testing

/*
 * Accumulates two scaled integrals of one level along a piecewise linear heating: the constructor
 * stores the running sums at each reading, and a query adds the partial step from the reading
 * before the requested time. Both routes go through the same point and step routines, so a value
 * between readings continues the stored sums. The path is kept by pointer and read again on each
 * query, so it must outlive the level.
 */
#include "analysis/model/MeasuredLevel.h"

#include "analysis/model/LevelIntegral.h"
#include "analysis/model/PhysicalConstants.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vorn::analysis {

namespace {

// e^(xm - x) below 1e-16 of the peak's scale adds nothing (LevelIntegral's NegligibleExponent).
constexpr double NegligibleExponent = -36.8;
// Steps whose x changes by less than this take the two-point Hermite rule.
constexpr double SmallStep = 0.1;

} // namespace

// At least one reading is required, since the first is taken without a check. Readings after the
// one that empties the level are not integrated.
MeasuredLevel::MeasuredLevel(const HeatingPath& path, double energy, double xm, double a,
                             double released)
    : path_(&path), energy_(energy), xm_(xm), a_(a), released_(released),
      expXm_(xm <= ScaledWithExpLimit ? std::exp(xm) : 0.0) {
    const std::vector<double>& times = path.Times();
    const std::vector<double>& temperatures = path.Temperatures();
    const std::size_t n = times.size();
    phi_.resize(n);
    psi_.resize(n);
    d_.resize(n);
    Point previous = PointAt(times[0], temperatures[0]);
    phi_[0] = 0;
    psi_[0] = 0;
    d_[0] = previous.d;
    double phi = 0, psi = 0;
    emptyFrom_ = n;
    for (std::size_t j = 1; j < n; ++j) {
        Point next = PointAt(times[j], temperatures[j]);
        // The step may cache exponential integrals in both points. Copying `next` into `previous`
        // afterwards carries them along, so a reading shared by two steps has them computed once
        // at most.
        const Increments step = Step(previous, next);
        phi += step.phi;
        psi += step.psi;
        phi_[j] = phi;
        psi_[j] = psi;
        d_[j] = next.d;
        // When d passes the limit, PointAt has left e^d at zero and the sum just stored is
        // meaningless. Marking j itself as empty keeps At from reading it, or the zeros after it.
        if (next.d > LevelIntegral::DeadExponent || a_ * phi > released_) {
            emptyFrom_ = j;
            break;
        }
        previous = next;
    }
}

MeasuredLevel::Point MeasuredLevel::PointAt(double time, double temperature) const {
    Point p;
    p.time = time;
    p.temperature = temperature;
    p.x = KelvinPerElectronvolt * energy_ / temperature;
    p.d = xm_ - p.x;
    // Outside this window e^d, the integrands and their derivatives stay zero: at d = -40, for
    // example, the reading counts as adding nothing.
    if (p.d > NegligibleExponent && p.d <= LevelIntegral::DeadExponent) {
        p.em = std::exp(p.d);
        // The integrands' derivatives in T: for f = e^(xm - x), d ln f/dT = x/T and
        // f'' = f (x^2 - 2x)/T^2; for g = f/T, d ln g/dT = (x - 1)/T and
        // g'' = g (x^2 - 4x + 2)/T^2.
        const double perKelvin = 1 / temperature;
        const double x = p.x;
        p.f[0] = p.em;
        p.f[1] = p.em * x * perKelvin;
        p.f[2] = p.em * (x * x - 2 * x) * perKelvin * perKelvin;
        p.g[0] = p.em * perKelvin;
        p.g[1] = p.g[0] * (x - 1) * perKelvin;
        p.g[2] = p.g[0] * (x * x - 4 * x + 2) * perKelvin * perKelvin;
    }
    return p;
}

void MeasuredLevel::Scale(Point& p) const {
    // The test on e^d also keeps the division below away from zero. Where e^d is zero the
    // integrals stay zero, and their product with it vanishes in Step.
    if (!p.scaled && p.em > 0) {
        // e^x = e^xm / e^(xm - x), one exponential fewer.
        p.s = expXm_ > 0 && p.x <= ScaledWithExpLimit ? ScaledExpIntegralsWith(p.x, expXm_ / p.em)
                                                      : ScaledExpIntegralsAt(p.x);
    }
    p.scaled = true;
}

MeasuredLevel::Increments MeasuredLevel::Step(Point& from, Point& to) const {
    if (from.em == 0 && to.em == 0) {
        return {0, 0};
    }
    const double beta = path_->ReferenceRate();
    const double dt = to.time - from.time;
    const double dT = to.temperature - from.temperature;
    // With x = 30 at 300 K, a step to 300.5 K moves x by 0.05 and takes the Hermite rule; one to
    // 303 K moves it by 0.3 and takes the difference of primitives. A plateau has equal x at both
    // ends, so dT is nonzero whenever it is divided by below.
    if (std::abs(to.x - from.x) < SmallStep) {
        const double first = dT * 0.1, second = dT * dT * (1.0 / 120);
        auto rule = [&](const std::array<double, 3>& v0, const std::array<double, 3>& v1) {
            return 0.5 * (v0[0] + v1[0]) + first * (v0[1] - v1[1]) + second * (v0[2] + v1[2]);
        };
        const double scale = beta * dt;
        return {scale * rule(from.f, to.f), scale * rule(from.g, to.g)};
    }
    Scale(from);
    Scale(to);
    const double perKelvin = beta * dt / dT;
    return {perKelvin * (to.temperature * to.em * to.s.s2 - from.temperature * from.em * from.s.s2),
            perKelvin * (to.em * to.s.s1 - from.em * from.s.s1)};
}

MeasuredLevel::Integrals MeasuredLevel::At(double time) const {
    const std::vector<double>& times = path_->Times();
    const std::size_t j = path_->ReadingAtOrBefore(time);
    Integrals r;
    const bool between = time > times[j] && j + 1 < times.size();
    const std::vector<double>& temperatures = path_->Temperatures();
    r.temperature = between ? temperatures[j] + (time - times[j]) / (times[j + 1] - times[j]) *
                                                    (temperatures[j + 1] - temperatures[j])
                            : temperatures[j];
    // The temperature is already set, so an empty level still reports it.
    if (j >= emptyFrom_) {
        r.empty = true;
        return r;
    }
    r.phi = phi_[j];
    r.psi = psi_[j];
    r.d = d_[j];
    if (!between) {
        return r;
    }
    // Only sums and d are stored per reading, so the starting point is rebuilt here before the
    // partial step.
    Point from = PointAt(times[j], temperatures[j]);
    Point to = PointAt(time, r.temperature);
    const Increments step = Step(from, to);
    r.phi += step.phi;
    r.psi += step.psi;
    r.d = to.d;
    // The level can empty inside a step whose starting reading was not yet empty, so the
    // constructor's test is repeated at the requested time.
    if (to.d > LevelIntegral::DeadExponent || a_ * r.phi > released_) {
        r.empty = true;
    }
    return r;
}

} // namespace vorn::analysis

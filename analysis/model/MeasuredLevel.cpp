#include "analysis/model/MeasuredLevel.h"

#include "analysis/model/LevelIntegral.h"
#include "analysis/model/PhysicalConstants.h"

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

namespace {

// e^(xm - x) below 1e-16 of the peak's scale adds nothing (LevelIntegral's NegligibleExponent).
constexpr double NegligibleExponent = -36.8;
// Steps whose x changes by less than this take the corrected trapezoid.
constexpr double SmallStep = 1e-2;

} // namespace

MeasuredLevel::MeasuredLevel(const HeatingPath& path, double energy, double xm, double a,
                             double released)
    : path_(&path), energy_(energy), xm_(xm), a_(a), released_(released) {
    const std::vector<double>& times = path.Times();
    const std::vector<double>& temperatures = path.Temperatures();
    const std::size_t n = times.size();
    phi_.assign(n, 0.0);
    psi_.assign(n, 0.0);
    d_.assign(n, 0.0);
    emptyFrom_ = n;
    Point previous = PointAt(times[0], temperatures[0]);
    d_[0] = previous.d;
    double phi = 0, psi = 0;
    for (std::size_t j = 1; j < n; ++j) {
        Point next = PointAt(times[j], temperatures[j]);
        Step(previous, next, phi, psi);
        phi_[j] = phi;
        psi_[j] = psi;
        d_[j] = next.d;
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
    p.em = p.d > NegligibleExponent && p.d <= LevelIntegral::DeadExponent ? std::exp(p.d) : 0.0;
    return p;
}

void MeasuredLevel::Step(Point& from, Point& to, double& phi, double& psi) const {
    if (from.em == 0 && to.em == 0) {
        return;
    }
    const double beta = path_->ReferenceRate();
    const double dt = to.time - from.time;
    const double dT = to.temperature - from.temperature;
    if (std::abs(to.x - from.x) < SmallStep) {
        // df/dT of f = e^(xm - x) is f x / T, of f / T it is f (x - 1) / T^2; times dT/dt.
        const double f0 = from.em, f1 = to.em;
        const double g0 = f0 / from.temperature, g1 = f1 / to.temperature;
        const double slopeF0 = f0 * from.x / from.temperature;
        const double slopeF1 = f1 * to.x / to.temperature;
        const double slopeG0 = g0 * (from.x - 1) / from.temperature;
        const double slopeG1 = g1 * (to.x - 1) / to.temperature;
        phi += beta * (dt * (f0 + f1) / 2 + dt * dT * (slopeF0 - slopeF1) / 12);
        psi += beta * (dt * (g0 + g1) / 2 + dt * dT * (slopeG0 - slopeG1) / 12);
        return;
    }
    for (Point* p : {&from, &to}) {
        if (!p->scaled && p->em > 0) {
            p->s = ScaledExpIntegralsAt(p->x);
        }
        p->scaled = true;
    }
    const ScaledExpIntegrals& s0 = from.s;
    const ScaledExpIntegrals& s1 = to.s;
    const double perKelvin = beta * dt / dT;
    phi += perKelvin * (to.temperature * to.em * s1.s2 - from.temperature * from.em * s0.s2);
    psi += perKelvin * (to.em * s1.s1 - from.em * s0.s1);
}

MeasuredLevel::Integrals MeasuredLevel::At(double time) const {
    const std::vector<double>& times = path_->Times();
    const auto after = std::upper_bound(times.begin(), times.end(), time);
    // The reading at or before `time` (the first for a time before the start).
    const std::size_t j =
        after == times.begin() ? 0 : static_cast<std::size_t>(after - times.begin()) - 1;
    Integrals r;
    if (j >= emptyFrom_) {
        r.empty = true;
        r.temperature = path_->TemperatureAt(time);
        return r;
    }
    r.phi = phi_[j];
    r.psi = psi_[j];
    if (after == times.begin() || time == times[j] || j + 1 == times.size()) {
        r.temperature = path_->Temperatures()[j];
        r.d = d_[j];
        return r;
    }
    Point from = PointAt(times[j], path_->Temperatures()[j]);
    Point to = PointAt(time, path_->TemperatureAt(time));
    Step(from, to, r.phi, r.psi);
    r.temperature = to.temperature;
    r.d = to.d;
    if (to.d > LevelIntegral::DeadExponent || a_ * r.phi > released_) {
        r.empty = true;
    }
    return r;
}

} // namespace vorn::analysis

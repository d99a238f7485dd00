#pragma once

#include "analysis/HeatingPath.h"
#include "analysis/model/ExponentialIntegral.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace vorn::analysis {

// The temperature integrals of one trap level along a measured heating T(t) (analysis/
// HeatingPath.h), in the scaled form of analysis/model/LevelIntegral.h: for a level of energy E,
// x = E/kT and the scale e^xm of a reference level,
//     phi(t) = beta int[t0..t] e^(xm - x(t')) dt',   psi(t) = beta int[t0..t] e^(xm - x)/T dt',
// beta the path's reference rate, so that under a linear ramp at beta they are the linear
// integrals T e^(xm-x) s2(x) - T0 e^(xm-x0) s2(x0) and e^xm (E1(x) - E1(x0)) (psi is d phi/dE
// times -k/q). The first-order released share is a phi, a = E/(k Tm^2).
//
// T is linear in t between readings, where T E2(x) is a primitive of exp(-x) in T and E1(x) one
// of exp(-x)/T: each step of the path adds (beta dt/dT) times the difference of those at its
// ends. A step whose x changes by less than 0.1 would lose digits to that difference (and a
// plateau has no dT to divide by); there, and without the cost of the exponential integrals,
// the two-point Hermite rule with the integrand's first two derivatives in T at the ends,
//     int f dt = dt [(f0 + f1)/2 + dT (f0' - f1')/10 + dT^2 (f0'' + f1'')/120],
// errs by about dx^6/100800 of the step's integral: 1e-11 at |dx| = 0.1.
//
// Readings below the peak where e^(xm - x) < 1e-16 add nothing, as the linear integral drops
// them. The level is empty from the first reading where d passes LevelIntegral::DeadExponent or,
// for a level that empties by first order, where its released share a phi passes `released`
// (infinite for kinetics whose tails fall as powers of it); it stays empty, whatever the heating
// does after.
class MeasuredLevel {
public:
    MeasuredLevel(const HeatingPath& path, double energy, double xm, double a,
                  double released = INFINITY);

    struct Integrals {
        double temperature = 0;
        double d = 0; // xm - x
        double phi = 0;
        double psi = 0;
        bool empty = false;
    };
    Integrals At(double time) const;

private:
    // A reading: its x, d = xm - x, e^d (0 where negligible), the two integrands e^d and e^d/T
    // with their first two derivatives in T and, once a step has needed them, the scaled
    // exponential integrals at x.
    struct Point {
        double time = 0, temperature = 0, x = 0, d = 0, em = 0;
        std::array<double, 3> f{}, g{};
        ScaledExpIntegrals s{0, 0};
        bool scaled = false;
    };
    Point PointAt(double time, double temperature) const;
    void Scale(Point& p) const;
    // The integrals over one linear step from `from` to `to`.
    struct Increments {
        double phi, psi;
    };
    Increments Step(Point& from, Point& to) const;

    const HeatingPath* path_;
    double energy_, xm_, a_, released_;
    double expXm_; // e^xm, where it is within the double range; 0 otherwise
    std::vector<double> phi_, psi_, d_;
    // The first reading from which the level is empty; the readings' count when it never is.
    std::size_t emptyFrom_ = 0;
};

} // namespace vorn::analysis

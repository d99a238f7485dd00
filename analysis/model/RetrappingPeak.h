#pragma once

#include "analysis/model/LevelIntegral.h"
#include "analysis/model/OtorFraction.h"
#include "analysis/model/PeakParameters.h"

#include <array>

namespace vorn::analysis {

// A trap level whose electrons may be retrapped, under linear heating from T0, parametrised by
// (Tm, Im, E, p): mixed order (p = alpha) or one trap and one recombination centre (p = R).
//
// Both empty as dn/dt = -s exp(-E/kT) f(n), so that the share still trapped, u = n/n0, is a
// function of the one integral J = c F(T), c the frequency over the heating rate and
// F = int[T0..T] exp(-E/kT') dT', and the peak is
//     I(T) = n0 c exp(-x) phi(J),   phi = -du/dJ:
// - mixed order, dn/dt = -s' n (n + m) exp(-E/kT), alpha = n0/(n0 + m): d ln(n/(n+m))/dt =
//   -s' m exp(-E/kT), so with c = s' m / beta, u = (1 - alpha) e^-J / (1 - alpha e^-J) and
//   phi = (1 - alpha) e^-J / (1 - alpha e^-J)^2: first order as alpha -> 0, second as alpha -> 1;
// - OTOR, c = s / beta: u from R/u - (1 - R) ln u = R + J (analysis/model/OtorFraction.h),
//   phi = u^2 / (R + (1 - R) u).
//
// The maximum, d ln I/dT = 0, says E/(k Tm^2) = c exp(-xm) psi(Jm) with psi = -d ln phi/dJ. With
// c = kappa a e^xm (a e^xm is the first-order c of a peak at Tm, analysis/model/LevelIntegral.h)
// J = kappa Fs, and kappa solves kappa psi(kappa Fs(Tm)) = 1 (kappa = 1 in first order). Then
//     I(T) = Im exp(g),   g = (xm - x) + ln phi(kappa Fs(T)) - ln phi(kappa Fs(Tm)).
// kappa is found by bracketed root finding; its derivatives with respect to Tm, E and p follow
// from the implicit function theorem, those of everything else exactly by forward-mode
// automatic differentiation (Ceres' Jets) on the exact derivatives of Fs.
//
// Along a measured heating the same g holds at each time with Fs the integral along the path
// (LevelIntegral::AtTime).
class RetrappingPeak {
public:
    RetrappingPeak(const PeakParameters& peak, double startTemperature,
                   const HeatingPath* path = nullptr);

    // The peak at T, and in `gradient` (when not null) its derivatives with respect to Tm, Im, E
    // and p.
    double Evaluate(double temperature, double* gradient) const;
    // The same at a time of the measured heating the peak was made with.
    double EvaluateAtTime(double time, double* gradient) const;

    double PeakTemperature() const { return p_.tm; }
    // ln(c) with c = s' m / beta (mixed order) or s / beta (OTOR), s in s^-1, beta in K/s.
    double LogNuOverBeta() const;
    // Its derivatives with respect to Tm, E and the parameter.
    std::array<double, 3> LogNuOverBetaGradient() const;
    double AreaOverHeight() const;
    double RemainingFraction(double temperature) const;

private:
    double EvaluateTerms(const LevelIntegral::Terms& t, double* gradient) const;
    // A value and its derivatives with respect to Tm, E and p.
    using Dual = std::array<double, 4>;

    PeakParameters p_;
    LevelIntegral level_;
    // OTOR's surviving fraction for the peak's R (unused in mixed order).
    OtorFraction otor_;
    Dual kappa_{};
    Dual logPhiAtPeak_{};
};

} // namespace vorn::analysis

#pragma once

#include "analysis/FitSettings.h"

#include <vector>

namespace vorn::analysis::testing {

// A trap level, or a distribution of levels, as a glow curve shows it: peak temperature Tm (K),
// height Im and activation energy E (eV), the kinetics and its own parameter (b, alpha, R,
// sigma_E or w in eV, as analysis/KineticParameters.h has them; unused in first order). The
// frequency factor follows from the maximum at Tm, the heating rate and the start of the heating.
struct TrueLevel {
    double tm = 0;
    double im = 0;
    double e = 0;
    Kinetics kinetics = Kinetics::FirstOrder;
    double parameter = 1;
};

// The frequency factor in s^-1 (beta in K/s): in first order nu from the maximum condition
// nu/beta = E/(k Tm^2) exp(E/(k Tm)), whatever T0; in the other kinetics the factor the peak
// models report (analysis/model/PeakModel.h, LogNuOverBeta: s' n0^(b-1), s' m, s, the s every
// level of a distribution shares), found from the rate equation as ExactGlowCurve finds it.
double EscapeFrequency(const TrueLevel& level, double heatingRateSI, double startTemperature);

// The glow curve of these levels under linear heating from the first temperature T0, from the
// rate equations themselves and nothing of the fit's closed forms (the exponential integral E2,
// Lambert W, the root for the frequency over the scaled integral). With u = n/n0 the share still
// trapped, c the frequency over the heating rate and F(T) = int[T0..T] exp(-E/kT') dT':
// - first order: u = exp(-c F), F by Gauss-Kronrod quadrature in the extended format, interval
//   by interval; c from the maximum condition in closed form. Relative accuracy about 1e-15.
// - general order, mixed order, OTOR: du/dT = -c exp(-E/kT) f(u) with f = u^b,
//   u (1 - alpha + alpha u) / (1 - alpha), u^2 / (R + (1 - R) u), integrated in temperature in
//   the extended format by the Runge-Kutta-Fehlberg 7(8) method at a relative tolerance of 1e-17.
//   The maximum at Tm, d ln I/dT = E/kT^2 - c exp(-E/kT) f'(u) = 0, fixes c: a root in ln c,
//   each trial integrating from T0 to Tm.
// - Gaussian and exponential distributions: first-order levels E' = E + width t sharing one c,
//   t over [-12, 12] of the normal density or [0, 40] of e^-t, by composite Gauss-Legendre
//   quadrature of 20 points on panels at most one width and kT0 wide; each level's F by
//   20-point Gauss-Legendre quadrature on pieces over which E'/kT changes by at most 1. Levels
//   below the fit's lowest E are left out (they empty before any heating). c is the largest root of
//   the maximum condition summed over the levels, so that Tm is the curve's highest maximum.
//   Relative accuracy about 1e-13.
// Each level's I = c n0 exp(-E/kT) f(u) (summed over a distribution's levels), scaled so that
// its value at Tm is Im.
std::vector<double> ExactGlowCurve(const std::vector<TrueLevel>& levels,
                                   const std::vector<double>& temperatures, double heatingRateSI);

} // namespace vorn::analysis::testing

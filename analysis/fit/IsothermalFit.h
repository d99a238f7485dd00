#pragma once

#include "analysis/FitSettings.h"
#include "analysis/SeriesFit.h"

#include <optional>
#include <vector>

namespace vorn::analysis {

// Curves measured at a constant temperature T (isothermal TL, the decay after a preheat): the
// signal against the time t since the hold began. A trap level empties as du/dt = -k phi(u),
// u = n/n0, k = s exp(-E/kT), so that u is a function of J = k t alone:
// - first order, phi = u: u = e^-J and I(t) = n0 k exp(-k t);
// - general order b: u = (1 + (b-1) J)^(-1/(b-1)), I = n0 k u^b;
// - mixed order alpha: u = (1 - alpha) e^-J / (1 - alpha e^-J),
//   I = n0 k (1 - alpha) e^-J / (1 - alpha e^-J)^2;
// with s the frequency factor of the kinetics as a glow curve's fit reports it (s' in general
// order, s' m in mixed order), so that a level fitted from glow curves and from isothermal
// curves is the same level. A channel of counts holds what the trap released over it,
// n0 (u(J(t-)) - u(J(t+))) between its edges, halfway to its neighbours (the first and the last
// as wide as their neighbour's half-way); a current is the rate I(t) at its time.
//
// Every curve of a series shares E, s and the kinetics' parameter; each has its own n0. The fit
// minimises the Poisson deviance for counts, least squares otherwise, in the coordinates E,
// ln k at the series' mean 1/T (which the data determine nearly independently of E), and ln n0;
// the standard errors of E and s come from the joint covariance (for least squares scaled by the
// residual variance, for counts by the dispersion where it exceeds 1).
struct IsothermalCurve {
    std::vector<double> times; // s, rising
    std::vector<double> values;
    double temperature = 0; // K
    bool counts = true;
};

struct IsothermalCurveFit {
    double n0 = 0; // counts, or the curve's unit times s
    std::optional<double> n0Sigma;
    double objective = 0; // the deviance or the sum of squares of this curve
    int points = 0;
};

struct IsothermalSolution {
    SharedPeak level;
    std::vector<IsothermalCurveFit> curves;
    double objective = 0;
    std::optional<double> dispersion; // counts: deviance / (n - p)
};

// Kinetics other than first, general and mixed order have no isothermal form here: an
// ESettingsError. So have fewer than two curves or fewer than two temperatures (E and s are one
// rate at one temperature), and a curve of fewer than five points.
IsothermalSolution FitIsothermal(const std::vector<IsothermalCurve>& curves, Kinetics kinetics);

// The trapped share u(J) of a kinetics of parameter p (b or alpha) at the scaled time J = k t.
double IsothermalShare(Kinetics kinetics, double parameter, double j);

} // namespace vorn::analysis

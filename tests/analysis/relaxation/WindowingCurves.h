#pragma once

#include "analysis/MeasuredCurve.h"

#include <vector>

namespace vorn::analysis::testing {

// One Debye relaxation: its dielectric strength delta_eps and tau(T) = tau0 exp(E/kT).
struct TrueRelaxation {
    double strength = 0;
    double e = 0;       // eV
    double logTau0 = 0; // ln(tau0 / s)
};

// A thermal window: the field E_p applied at Tp for tp, the sample cooled with the field on to
// Td, the field removed, a hold at Td, a quench to T0 and the heating run from T0, recorded
// every `step` kelvin.
struct WindowProtocol {
    double polingTemperature = 0;   // Tp, K
    double fieldOffTemperature = 0; // Td, K
    double polingTime = 300;        // s
    double coolingRate = 5;         // K/min, Tp to Td
    double holdTime = 60;           // s at Td
    double quenchRate = 20;         // K/min, Td to T0
    double startTemperature = 0;    // T0, K
    double endTemperature = 0;      // K
    double heatingRate = 2;         // K/min
    double field = 1e6;             // V/m
    double area = 100;              // mm^2
    double step = 0.5;              // K
};

// The depolarisation current of relaxations after the protocol, from the polarisation rate
// equation dP_i/dt = -(P_i - eps0 delta_eps_i E(t)) / tau_i(T(t)) of each relaxation, integrated
// through every stage by Boost.Odeint's Rosenbrock method (the relaxations fast at Tp are stiff)
// at a relative tolerance of 1e-10, nothing of the fit's closed forms used. The current
// I = S sum P_i / tau_i(T) at each temperature of the heating run, in pA.
struct WindowCurve {
    MeasuredCurve curve; // in pA, from T0
    // Each relaxation's polarisation when the heating starts, C/m^2: the charge each releases.
    std::vector<double> polarisations;
};

WindowCurve WindowingCurve(const std::vector<TrueRelaxation>& relaxations,
                           const WindowProtocol& protocol);

// The heating run alone from polarisations given (C/m^2), each relaxation's integrated as
// above: a relaxation or a distribution of them fully polarised, heated from T0.
MeasuredCurve DepolarisationCurve(const std::vector<TrueRelaxation>& relaxations,
                                  const std::vector<double>& polarisations,
                                  const WindowProtocol& protocol);

// `count` relaxations of energies spread evenly over [eLow, eHigh], their strengths summing to
// `strength` with the density g(E), each on the compensation law ln tau0 = ln tau_c - E/(k Tc).
std::vector<TrueRelaxation> CompensatedRelaxations(double tc, double tauC, double eLow,
                                                   double eHigh, int count, double strength);

// The same energies sharing one tau0: no compensation.
std::vector<TrueRelaxation> SharedTau0Relaxations(double tau0, double eLow, double eHigh, int count,
                                                  double strength);

} // namespace vorn::analysis::testing

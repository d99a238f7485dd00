#pragma once

namespace vorn::analysis {

// Eyring's form of a relaxation time, tau(T) = (h/kT) exp(dH/kT - dS/k), matched at T to the
// Arrhenius line ln tau = ln tau0 + E/kT in value and slope. The slopes d ln tau / d(1/T) are
// dH/k + T and E/k, so dH = E - kT; the values then give dS = -k (ln(kT tau0/h) + 1).
struct EyringParameters {
    double deltaH = 0; // eV
    double deltaS = 0; // eV/K
};

EyringParameters EyringAt(double e, double logTau0, double temperature);

// k in eV/K: the factor by which an error of ln tau0 is one of dS.
double BoltzmannElectronvolts();

} // namespace vorn::analysis

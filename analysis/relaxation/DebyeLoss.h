#pragma once

#include "analysis/RelaxationResult.h"

#include <vector>

namespace vorn::analysis {

// The dielectric loss of Debye relaxations at frequency f (Hz) and temperature T (K):
// eps''(f, T) = sum delta_eps_i w tau_i / (1 + w^2 tau_i^2), w = 2 pi f, tau_i = tau0_i
// exp(E_i/kT). Each term is delta_eps / (2 cosh(ln(w tau))), which stays finite for the tau of 1e40
// s that a relaxation far below its temperature has.
double DebyeLoss(const std::vector<DebyeRelaxation>& relaxations, double frequency,
                 double temperature);

// The frequencies the loss is given at: 1e-4 to 1e6 Hz, ten a decade, from the equivalent
// frequency of a thermally stimulated current (about 1e-3 Hz) to those of a dielectric
// spectrometer.
std::vector<double> LossFrequencies();

} // namespace vorn::analysis

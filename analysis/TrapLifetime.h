#pragma once

#include "analysis/FitResult.h"

#include <cstddef>
#include <optional>

namespace vorn::analysis {

// The lifetime of a fitted trap held at a constant temperature T: the time in which its trapped
// charge falls to 1/e of what it was. Every kinetics of one level empties at constant T as
// du/dt = -nu exp(-E/kT) phi(u), u = n/n0, with the nu of PeakResult::nu, so that u is a function
// of J = nu t exp(-E/kT) alone and
//     tau(T) = J_e / nu * exp(E/kT),   u(J_e) = 1/e:
// - first order, phi = u: J_e = 1, the mean lifetime s^-1 exp(E/kT);
// - general order b, phi = u^b: J_e = (e^(b-1) - 1)/(b-1);
// - mixed order alpha: u = (1 - alpha) e^-J / (1 - alpha e^-J), J_e = ln(alpha + e (1 - alpha));
// - one trap, one centre R (traps full at the start): R/u - (1 - R) ln u = R + J, J_e = 1 + R(e-2).
// A distribution of energies empties as a sum of lifetimes and has no one tau: none.
//
// The fit determines Tm, E and the kinetics' parameter, and nu through the maximum condition, so
// that E and ln nu are strongly correlated (a higher E needs a higher nu to put the peak at the
// same Tm). ln tau = ln J_e - ln nu + E/kT is a function of the fitted parameters, and its
// variance is g' C g with g its gradient and C their covariance (FitResult::covariance): the
// correlation, which largely cancels in E/kT - ln nu near Tm, is kept, not added in quadrature.
// It is widened by FitResult::sigmaWidening, as the totals are, for residuals correlated along
// the curve; the model's uncertainty (the rival fits') is not in it.
// A held parameter adds nothing; a parameter neither held nor in the covariance leaves no sigma.
// tau is nearly log-normal: the 68 % interval is tau exp(+-logTauSigma); tauSigma is
// tau * logTauSigma, the standard error of tau to first order.
std::optional<TrapLifetime> LifetimeAt(const FitResult& result, std::size_t peak,
                                       double temperature);

} // namespace vorn::analysis

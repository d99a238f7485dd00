#pragma once

#include "analysis/RelaxationResult.h"
#include "analysis/relaxation/YorkLine.h"

#include <optional>
#include <vector>

namespace vorn::analysis {

// The compensation point of relaxations given as (E in eV, ln tau0) with their covariances: the
// lines ln tau(T) = ln tau0 + E/kT of relaxations that obey ln tau0 = ln tau_c - E/(k Tc) all
// pass through ln tau_c at 1/Tc, so the points lie on a line of slope -1/(k Tc) and intercept
// ln tau_c (FitYorkLine, its variances widened by the scatter where chi2 per degree of freedom
// exceeds 1).
//
// Inside one fit E and ln tau0 are almost perfectly correlated along a line of slope -1/(k Tm),
// so relaxations measured near one another line up along their own error ellipses and mimic a
// compensation at Tc near Tm. The compensation is called real only when both hold:
// - the windows spread along the line far beyond their ellipses: the standard deviation of their
//   E at least SignificantSpread times the root mean square of their sigma(E);
// - the lines converge at a finite Tc: the slope is negative by at least SignificantSlope of
//   its standard errors.
// None with fewer than three points or when the line cannot be fitted (a point without a
// positive definite covariance is one the caller leaves out).
inline constexpr double SignificantSpread = 5;
inline constexpr double SignificantSlope = 3;

std::optional<CompensationResult> FindCompensation(const std::vector<ErrorPoint>& points);

} // namespace vorn::analysis

#pragma once

#include "analysis/fit/ModelFree.h"

#include <optional>

namespace vorn::analysis {

struct InitialRiseEstimate {
    double e = 0;      // eV
    double eSigma = 0; // eV, the standard error from the regression
};

// The initial rise: at the start of a peak nearly every trap is still full, n ~ n0, so that
// I = s n0 exp(-E/kT) in every kinetics and ln I against 1/T is a line of slope -E/k.
//
// Where its bias comes from, and what is done about each part:
// - The traps empty as the peak rises: ln I = ln(s n0) - E/kT + ln(n/n0) (first order; b ln(n/n0)
//   in general order b), and ln(n/n0), about -I/(e Im) low on the peak, bends the line flatter:
//   E comes out about 2 % low from points up to 15 % of Im. The top of the points is lowered,
//   from 15 % of Im in steps, until the tilt that the emptying of the fitted peak
//   (PeakModel::RemainingFraction) gives the line is at most a quarter of the line's standard
//   error. What remains reads E low by at most a quarter of its standard error in first order,
//   and by kappa times that in a kinetics whose light goes as (n/n0)^kappa at the start of the
//   peak: b in general order, about 1 + alpha in mixed order and 1 + R for one trap and one
//   centre. Where even the lowest top that leaves five points tilts the line more, there is no
//   estimate.
// - The noise: ln y of a noisy value is low by sigma^2 / (2 I^2) on average, most at the lowest
//   points, which steepens the line; and points chosen by their own noisy values (as those above
//   2 % of Im) are at the bottom those of upward noise, which flattens it, by 9 % of E at a noise
//   of 0.5 % of Im. The points are chosen by the fitted peak instead, from 3 standard deviations
//   of the noise up; ln y is corrected by sigma^2 / (2 I^2); and each point weighs
//   1/var(ln y) = I^2 / sigma^2, with I the fitted peak and sigma the noise the fit saw
//   (IsolatedPeak::noise).
// - The other peaks' and the background's residue: the points go down from the top only as long
//   as the peak makes at least LeastOwnShare of the fit, and not one is read where it does not.
//
// The standard error is that of the weighted slope, widened by the points' scatter about the
// line where it exceeds what the noise allows. None when the peak does not dominate its rising
// side down to five points above the noise, or when E is not twice its standard error.
std::optional<InitialRiseEstimate> InitialRise(const IsolatedPeak& peak);

} // namespace vorn::analysis

#pragma once

#include "analysis/FitObserver.h"
#include "analysis/FitResult.h"
#include "analysis/fit/FitData.h"
#include "analysis/fit/LeastSquares.h"

#include <optional>
#include <vector>

namespace vorn::analysis {

// The profile likelihood of a peak's E: E held at a value, every other free parameter solved,
// -2 ln L above the best. Where it is a parabola, the standard error says all of it: the profile
// reaches the 95 % threshold 3.84 at E +- 1.96 sigma. A kinetics' parameter that trades against
// E bends it into a long curved valley (a Gaussian distribution's spread, which a higher E
// with a wider spread meets about as well at a few thousand counts), along which the data allow
// E dozens of standard errors away; the curvature at the optimum does not see the bend.
//
// `averaged` is the curve the profile is solved on, the search's averages, where a solve costs a
// fraction of one on every point and a ratio of two smooth models' likelihoods hardly changes;
// `data` every point, where it is solved instead when the averaging moves the optimum's E by
// more than EnergyShift of its standard error (a curve of little noise, whose standard errors
// are smaller than what averaging changes). `variance` is the one the standard errors were
// scaled by (the dispersion or the residuals' variance, in the curve's unit), `fixed` the fit's
// held parameters.
struct ProfileProblem {
    const FitData& averaged;
    const FitData& data;
    const ModelLayout& layout;
    const std::vector<FixedSlot>& fixed;
    FitObserver* observer;
    double variance;
};
inline constexpr double EnergyShift = 0.2;

// The profile's threshold, and the share of it below which the profile at E +- 1.96 sigma is
// too flat for the standard error: its 95 % end lies at least 40 % farther out.
inline constexpr double ProfileThreshold = 3.84;
inline constexpr double FlatShare = 0.5;

// For each peak of `result` (described from `parameters`, peaks sorted by Tm as the layout's
// blocks sorted by Tm) whose kinetics has a parameter of its own and whose E is free with a
// standard error: the 95 % profile interval where the profile is too flat on either side (the
// side that is not flat keeps E +- 1.96 sigma); none where it is a parabola as far as 1.96
// sigma. Two solves per peak, one on either side, and once the best again on the averages (the
// profile's reference) with its covariance; more only where the profile is flat: out in doubling
// steps, then the crossing refined.
std::vector<std::optional<Interval>> ProfileIntervals(const FitResult& result,
                                                      const ProfileProblem& problem,
                                                      const std::vector<double>& parameters);

} // namespace vorn::analysis

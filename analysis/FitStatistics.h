#pragma once

#include "analysis/FitResult.h"

#include <vector>

namespace vorn::analysis {

// A curve is taken to be known to no better than this share of its largest value: below it the
// least-squares likelihood no longer rises, so that a curve without noise (Vorn's own calculation,
// a model) is not given peak after peak to fit the last digits of its rounding or of the
// calculation's integration step. No measurement of a current resolves 1e-4 of its peak.
inline constexpr double CurveResolution = 1e-4;

// The figures of merit of a fit, from the measured and fitted values in the curve's unit (see
// FitStatistics); `poissonFloor` is the smallest mean the Poisson likelihood sees, in that unit.
// A point that averages m points read (a binned curve) counts m times in the objective; an
// empty `multiplicity` is 1 everywhere.
FitStatistics ComputeStatistics(const std::vector<double>& measured,
                                const std::vector<double>& fitted,
                                const std::vector<double>& multiplicity, Likelihood likelihood,
                                double poissonFloor, int freeParameters);

} // namespace vorn::analysis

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
// FitStatistics). A point that averages m points read (a binned curve) counts m times in the
// objective; an empty `multiplicity` is 1 everywhere. The Poisson figures are the true ones, of
// the model's own means: the floor under the mean that keeps the solver's deviance finite
// (analysis/fit/Likelihood.h) stays inside the solver, so that a model that all but vanishes
// where counts were seen is charged what the data say of it (infinite where it is zero).
FitStatistics ComputeStatistics(const std::vector<double>& measured,
                                const std::vector<double>& fitted,
                                const std::vector<double>& multiplicity, Likelihood likelihood,
                                int freeParameters);

// The BIC an automatic choice compares: with the noise taken from the fit with the most free
// parameters among `fits` instead of from each fit's own residuals, objective / s^2 + p ln n,
// where s^2 is that fit's objective per degree of freedom (least squares: the residual variance,
// never below the curve's resolution; Poisson: the dispersion, never below 1). A fit that only
// describes the noise gains little by a peak more; a curve whose shape no count describes
// exactly (real peaks are seldom exactly first order) is not given peak after peak for its
// misfit, which the plain BIC, counting the misfit as noise, rewards.
std::vector<double> DispersionScaledBic(const std::vector<FitStatistics>& fits,
                                        Likelihood likelihood, double largestValue);

} // namespace vorn::analysis

#pragma once

#include "analysis/FitResult.h"
#include "analysis/SeriesFit.h"
#include "analysis/fit/GlobalCovariance.h"

#include <vector>

namespace vorn::analysis {

// The shared levels of a fit of several curves at once: each peak's E, nu and kinetics'
// parameter with their standard errors from the joint covariance (nu's from ln nu's).
std::vector<SharedPeak> SharedPeaksOf(const std::vector<Kinetics>& kinetics,
                                      const GlobalParameters& parameters,
                                      const JointCovariance& joint);

// Curve `c` as a fit of its own would describe it, with the joint covariance carried over: its
// parameters (Tm, Im, E[, p]) per peak, then the background, as functions of the joint ones, Tm
// through the shared block and the curve's heating rate (PeakTemperatureAtRate, from the Tm of
// the residuals' last evaluation); its statistics, peaks (DescribePeak), background and warnings
// (the peaks' own again; the reader's and the sign's kept). A held value is the curve's held
// slot, without a standard error. Throws EAnalysisError where a peak has no Tm at the curve's
// rate.
FitResult DescribeGlobalCurve(const std::vector<GlobalCurve>& curves, std::size_t c,
                              const std::vector<Kinetics>& kinetics,
                              const GlobalParameters& parameters, const JointCovariance& joint,
                              const GlobalResidualBlocks& residuals);

} // namespace vorn::analysis

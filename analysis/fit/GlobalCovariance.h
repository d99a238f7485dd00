#pragma once

#include "analysis/fit/GlobalParameters.h"
#include "analysis/fit/GlobalSolve.h"
#include "analysis/fit/ParameterCovariance.h"

#include <vector>

namespace vorn::analysis {

// The joint covariance of a fit of several curves at once: the Jacobian of every curve's
// residuals (as the solver saw them, under a curve's loss where it has one) stacked, over the
// shared blocks' columns first and then each curve's own, (J'J)^-1 by the pivoted factorisation
// of analysis/fit/ParameterCovariance.h over the parameters not held, scaled by the residual
// variance per degree of freedom (least squares), or by the dispersion where it exceeds 1 when
// every curve is of Poisson counts.
struct JointCovariance {
    ParameterCovariance covariance;
    std::vector<int> sharedOffset; // the first column of each peak's shared block
    std::vector<int> ownOffset;    // the first column of each curve's own block
    std::optional<double> Sigma(int column) const;
};

// Throws EAnalysisError when a residual block cannot be evaluated at the solution.
JointCovariance GlobalCovarianceOf(const std::vector<GlobalCurve>& curves,
                                   const GlobalResidualBlocks& residuals,
                                   const GlobalParameters& parameters);

} // namespace vorn::analysis

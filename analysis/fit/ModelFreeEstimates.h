#pragma once

#include "analysis/FitResult.h"
#include "analysis/fit/InitialRise.h"

#include <vector>

namespace vorn::analysis {

// The model-free estimates of every peak that is not degenerate (analysis/fit/ModelFree.h),
// each from the peak isolated: the measured values less the other fitted peaks and the
// background, with the peak's share of the fit at each point so that a method reads only where
// the peak dominates.
void AddModelFreeEstimates(FitResult& result, const std::vector<double>& temperatures,
                           const std::vector<double>& measured,
                           const std::vector<double>& multiplicity);

// The initial rise of the curve's low side below peak `peak` (from 0): the measured values less
// the background, every fitted peak counted as the one rising, up to 15 % of the fit's height at
// that peak's Tm; the trap's emptying judged by that peak's, the shallowest traps' (which empty
// first). After a preheat the low side of overlapping levels rises with the E of the shallowest
// traps left, whatever the deconvolution makes of them: what Tm-Tstop's E reads.
std::optional<InitialRiseEstimate> CurveInitialRise(const FitResult& result,
                                                    const std::vector<double>& temperatures,
                                                    const std::vector<double>& measured,
                                                    std::size_t peak);

} // namespace vorn::analysis

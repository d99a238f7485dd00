#pragma once

#include "analysis/FitResult.h"

#include <vector>

namespace vorn::analysis {

// The model-free estimates of every peak that is not degenerate (analysis/fit/ModelFree.h),
// each from the peak isolated: the measured values less the other fitted peaks and the
// background, with the peak's share of the fit at each point so that a method reads only where
// the peak dominates.
void AddModelFreeEstimates(FitResult& result, const std::vector<double>& temperatures,
                           const std::vector<double>& measured,
                           const std::vector<double>& multiplicity);

} // namespace vorn::analysis

#pragma once

#include "analysis/FitResult.h"
#include "analysis/MeasuredCurve.h"

#include <vector>

namespace vorn::analysis {

// What the reader did to a curve that the user should know, as a fit of it reports it: points
// put into temperature order because the file's temperature stepped back.
std::vector<FitWarning> ReadingWarnings(const MeasuredCurve& curve);

} // namespace vorn::analysis

#pragma once

#include "analysis/EvaluateFit.h"
#include "analysis/FitResult.h"
#include "analysis/MeasuredCurve.h"

#include <vector>

namespace vorn {

// What the chart draws of a fit: the fitted curve at temperatures close enough for smooth lines
// (the measured ones, or an even grid over the data where the data have few points), and the
// measured value less the fit at each measured point.
struct FitLines {
    std::vector<double> lineTemperatures;
    analysis::FitComponents lines;
    std::vector<double> residuals;
};

// The lines of `result`, a fit of `curve`; a fit of a curve of negative currents describes the
// curve with its sign turned, and so do its residuals.
FitLines LinesOfFit(const analysis::MeasuredCurve& curve, const analysis::FitResult& result);

} // namespace vorn

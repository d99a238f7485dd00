#pragma once

#include "analysis/FitResult.h"

#include <vector>

namespace vorn::analysis {

// The fitted curve at any temperatures, for plotting and for the components file: the total,
// each peak (in the order of FitResult::peaks) and the background (empty when there is none).
// Below the first temperature of the data the model is not defined and the peaks are 0. A fit
// along a measured heating is drawn at the time the heating first reached each temperature.
struct FitComponents {
    std::vector<double> total;
    std::vector<std::vector<double>> peaks;
    std::vector<double> background;
};

// `times`, when given for a fit along a measured heating, are the times of the temperatures
// (a curve's own readings), at which the model is read instead.
FitComponents EvaluateFit(const FitResult& result, const std::vector<double>& temperatures,
                          const std::vector<double>* times = nullptr);

// Measured values with the sign the fit saw them with (FitResult::sign), so that they lie under
// the model: turned for a fit of a curve of negative currents, as they are otherwise. A turned
// zero stays +0, which reads as 0 in the reports.
std::vector<double> AsFitted(const FitResult& result, std::vector<double> values);

} // namespace vorn::analysis

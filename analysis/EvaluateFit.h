#pragma once

#include "analysis/FitResult.h"

#include <vector>

namespace vorn::analysis {

// The fitted curve at any temperatures, for plotting and for the components file: the total,
// each peak (in the order of FitResult::peaks) and the background (empty when there is none).
// Below the first temperature of the data the model is not defined and the peaks are 0.
struct FitComponents {
    std::vector<double> total;
    std::vector<std::vector<double>> peaks;
    std::vector<double> background;
};

FitComponents EvaluateFit(const FitResult& result, const std::vector<double>& temperatures);

} // namespace vorn::analysis

#pragma once

#include "analysis/FitResult.h"

namespace vorn::analysis {

// A fitted first-order level as the calculation's fields take it. The calculation computes with
// its own rounded constants (q = 1.602e-19 C, k = 1.381e-23 J/K), the analysis with the exact
// ones: the same curve needs, in the calculation, E' with E' q/k = E e/k (the exponent E/kT
// unchanged) and Nt' with q Nt' = e Nt (the charge unchanged); nu is the same.
struct CalculationLevel {
    double trapDensity;     // cm^-2
    double energy;          // eV
    double escapeFrequency; // Hz
};

// None for a peak without a trap density (counts).
std::optional<CalculationLevel> ForCalculation(const PeakResult& peak);

} // namespace vorn::analysis

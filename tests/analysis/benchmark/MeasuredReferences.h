#pragma once

#include <string>

namespace vorn::analysis::testing {

// The measured curves' references (MeasuredSet.h), for vorn_benchmark_set: every curve of
// `dataFolder`, peak counts 1 to 6, least squares and Poisson, an exponential background and
// none; each from `starts` random starts (Tm anywhere in the data, E anywhere in its bounds or
// at a peak's usual widths, the heights and background levels solved by non-negative least
// squares, the exponential's scale anywhere in its bounds) and from Vorn's own answer, each
// polished by PolishWithinBounds, on every core. `only`: one curve's name. Returns the exit code.
int MakeMeasuredReferences(const std::string& dataFolder, const std::string& path, int starts,
                           const std::string& only);

// Vorn's fit of every reference's curve and settings against it, on the objective recomputed
// from the fit's result: the shortfall of each, and the misses (beyond 1e-6 relative).
int EvaluateMeasuredReferences(const std::string& dataFolder, const std::string& path);

} // namespace vorn::analysis::testing

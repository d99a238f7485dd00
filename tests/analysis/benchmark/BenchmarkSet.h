#pragma once

#include "analysis/FitSettings.h"
#include "analysis/MeasuredCurve.h"
#include "tests/analysis/benchmark/ExactGlowCurve.h"

#include <optional>
#include <string>
#include <vector>

namespace vorn::analysis::testing {

// The search's benchmark: synthetic glow curves of known truth (made by exact integration,
// tests/analysis/benchmark/ExactGlowCurve.h), each with the best optimum that hundreds of
// random starts (and a start at the truth) found for its peak count: the reference the search
// must reach. Made once by scripts/make-benchmark-set.sh and kept in
// tests/analysis/benchmark/set/.
struct BenchmarkCurve {
    std::string name;
    std::string file; // in the set's folder
    int peakCount = 0;
    double heatingRate = 0; // K/min
    CurrentUnit unit = CurrentUnit::Nanoampere;
    bool poisson = false; // Poisson counts, else noiseless
    Background background = Background::None;
    std::vector<TrueLevel> truth;
    std::vector<double> trueBackground; // a, b, c of a + b exp(T/c)
    // The reference optimum: the objective in the curve's unit (sum of squares or Poisson
    // deviance), how many starts were tried and which found it.
    std::optional<double> referenceObjective;
    int referenceStarts = 0;
    std::string referenceFoundBy;
    std::vector<TrueLevel> referenceLevels;
};

std::vector<BenchmarkCurve> ReadBenchmarkSet(const std::string& folder);
void WriteBenchmarkSet(const std::string& folder, const std::vector<BenchmarkCurve>& curves);

MeasuredCurve ReadBenchmarkCurve(const std::string& folder, const BenchmarkCurve& curve);

// The kinetics of a curve's levels, which they share (the reader refuses a curve whose levels
// differ).
Kinetics CurveKinetics(const BenchmarkCurve& curve);

// The settings the set's fits use: the curve's count, kinetics, background, heating rate and
// unit.
FitSettings BenchmarkSettings(const BenchmarkCurve& curve);

} // namespace vorn::analysis::testing

#pragma once

#include "analysis/FitObserver.h"
#include "analysis/fit/FitData.h"

#include <array>
#include <limits>
#include <optional>
#include <vector>

namespace vorn::analysis {

// A parameter held at a value: its index in the flat parameter vector of a ModelLayout.
struct FixedSlot {
    int index = 0;
    double value = 0;
};

struct Solution {
    std::vector<double> parameters;
    double cost = std::numeric_limits<double>::infinity(); // Ceres' cost, half the (robust) sum
    bool usable = false;
};

// The bounds of every parameter of a layout: Tm within the data, Im >= 0, E and b within the
// bounds of FitSettings.h, the background's own; each narrowed to the user's range where
// FitData::bounds gives one.
std::vector<std::array<double, 2>> ParameterBounds(const FitData& data, const ModelLayout& layout);

// Bounded Levenberg-Marquardt (Ceres, silent) from `start`, with the fixed slots held, for at
// most `maxIterations` iterations, finished at the bounds (analysis/fit/BoundFinish.h): where
// the solve ends with parameters on their bounds, the exact optimum there. Throws
// EFitCancelled when the observer asks to stop during the solve. A search's solve stops where
// the objective changes by 1e-10 of itself; the final one goes on to the rounding of the
// curve's values (with Householder QR, which does not square the condition number), so that a
// curve without noise gives its parameters back to many digits.
enum class Precision { Search, Final };
inline constexpr int FullSolve = 200;
inline constexpr int FinalSolve = 500;
Solution SolveFrom(const FitData& data, const ModelLayout& layout, std::vector<double> start,
                   const std::vector<FixedSlot>& fixed, FitObserver* observer,
                   int maxIterations = FullSolve, Precision precision = Precision::Search);

// The bounded solve alone, without the finish: Ceres' projection of its steps onto the box.
Solution SolveWithinBounds(const FitData& data, const ModelLayout& layout,
                           std::vector<double> start, const std::vector<FixedSlot>& fixed,
                           FitObserver* observer, int maxIterations = FullSolve,
                           Precision precision = Precision::Search);

// The gradient of the solver's cost (with the robust loss and the frequencies' penalty, when the
// fit has them) with respect to every parameter, held or not; empty where the model cannot be
// evaluated.
std::vector<double> CostGradient(const FitData& data, const ModelLayout& layout,
                                 std::vector<double> parameters);

// Half the sum of the squared residuals at `parameters`, as Ceres counts its cost (without a
// robust loss).
double CostOf(const FitData& data, const ModelLayout& layout,
              const std::vector<double>& parameters);

} // namespace vorn::analysis

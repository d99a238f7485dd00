#pragma once

#include "analysis/FitData.h"
#include "analysis/FitObserver.h"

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
// bounds of FitSettings.h, the background's own.
std::vector<std::array<double, 2>> ParameterBounds(const FitData& data, const ModelLayout& layout);

// Bounded Levenberg-Marquardt (Ceres, silent) from `start`, with the fixed slots held, for at
// most `maxIterations` iterations. Throws EFitCancelled when the observer asks to stop during
// the solve.
inline constexpr int FullSolve = 200;
Solution SolveFrom(const FitData& data, const ModelLayout& layout, std::vector<double> start,
                   const std::vector<FixedSlot>& fixed, FitObserver* observer,
                   int maxIterations = FullSolve);

// The covariance of the parameters at a solution, from Ceres' Covariance (the inverse of
// J'J, with the robust loss applied), not yet scaled by the residual variance. Row-major,
// Size() x Size(); only the blocks of each peak and of the background are filled, fixed
// parameters have zero rows. None when J'J is singular.
std::optional<std::vector<double>> SolutionCovariance(const FitData& data,
                                                      const ModelLayout& layout,
                                                      std::vector<double> solution,
                                                      const std::vector<FixedSlot>& fixed);

} // namespace vorn::analysis

#include "analysis/fit/LeastSquares.h"

#include "analysis/AnalysisError.h"
#include "analysis/KineticParameters.h"
#include "analysis/fit/BoundFinish.h"
#include "analysis/fit/CurveResiduals.h"
#include "analysis/fit/FrequencyPenalty.h"
#include "analysis/fit/SolverStop.h"
#include "analysis/model/BackgroundModel.h"

#include <ceres/ceres.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numeric>
#include <optional>

namespace vorn::analysis {

namespace {

// Stands for a side without a bound; BuildProblem hands Ceres only the finite ones.
constexpr double Infinity = std::numeric_limits<double>::infinity();

// The blocks of the cost over `parameters`, which must outlive the problem: the points'
// residuals (one block, or one per point under a robust loss) and, when the fit holds the
// frequencies within a range, each peak's penalty.
void AddResiduals(ceres::Problem& problem, const FitData& data, const ModelLayout& layout,
                  std::vector<double>& parameters, StopPoll* stop) {
    const std::vector<double*> blocks = layout.Blocks(parameters);
    const std::vector<int> sizes = layout.BlockSizes();
    const std::size_t points = data.temperatures.size();
    if (data.robust) {
        for (std::size_t i = 0; i < points; ++i) {
            problem.AddResidualBlock(new CurveResiduals(data, layout, i, 1, stop),
                                     new ceres::SoftLOneLoss(data.robustScale), blocks);
        }
    } else {
        problem.AddResidualBlock(new CurveResiduals(data, layout, 0, points, stop), nullptr,
                                 blocks);
    }

    if (data.frequencyRange) {
        // Large against the residuals of the points (each of order its weight on the scaled
        // curve), so that the frequency at an optimum lies within 1e-4 of its range in ln s.
        double weights = 0;
        for (const double w : data.weights) {
            weights += w * w;
        }
        const double weight = 100 * std::sqrt(weights);
        for (int k = 0; k < layout.peakCount; ++k) {
            problem.AddResidualBlock(new FrequencyPenalty(sizes[static_cast<std::size_t>(k)],
                                                          data.frequencyRange->heatingRateSI,
                                                          data.frequencyRange->logLowest,
                                                          data.frequencyRange->logHighest, weight),
                                     nullptr, blocks[static_cast<std::size_t>(k)]);
        }
    }
}

// The problem over `parameters`: the cost's blocks, the bounds, and the fixed slots held
// through a subset manifold (a block held whole is constant).
void BuildProblem(ceres::Problem& problem, const FitData& data, const ModelLayout& layout,
                  std::vector<double>& parameters, const std::vector<FixedSlot>& fixed,
                  StopPoll& stop) {
    AddResiduals(problem, data, layout, parameters, &stop);
    const std::vector<double*> blocks = layout.Blocks(parameters);
    const std::vector<int> sizes = layout.BlockSizes();
    const auto bounds = ParameterBounds(data, layout);
    std::vector<std::vector<int>> held(blocks.size());
    int offset = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        for (int j = 0; j < sizes[b]; ++j, ++offset) {
            for (const FixedSlot& slot : fixed) {
                if (slot.index == offset) {
                    parameters[offset] = slot.value;
                    held[b].push_back(j);
                }
            }
            if (std::isfinite(bounds[offset][0])) {
                problem.SetParameterLowerBound(blocks[b], j, bounds[offset][0]);
            }
            if (std::isfinite(bounds[offset][1])) {
                problem.SetParameterUpperBound(blocks[b], j, bounds[offset][1]);
            }
        }
        if (static_cast<int>(held[b].size()) == sizes[b]) {
            problem.SetParameterBlockConstant(blocks[b]);
        } else if (!held[b].empty()) {
            problem.SetManifold(blocks[b], new ceres::SubsetManifold(sizes[b], held[b]));
        }
    }
}

std::vector<double> Clamped(std::vector<double> parameters,
                            const std::vector<std::array<double, 2>>& bounds) {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        parameters[i] = std::min(std::max(parameters[i], bounds[i][0]), bounds[i][1]);
    }
    return parameters;
}

Solution Solve(const FitData& data, const ModelLayout& layout, std::vector<double> start,
               const std::vector<FixedSlot>& fixed, StopPoll& poll, int maxIterations,
               Precision precision) {
    Solution solution;
    solution.parameters = std::move(start);
    ceres::Problem problem;
    BuildProblem(problem, data, layout, solution.parameters, fixed, poll);

    SolverStop stop(poll);
    ceres::Solver::Options options;
    options.minimizer_type = ceres::TRUST_REGION;
    options.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
    const bool final = precision == Precision::Final;
    options.linear_solver_type = final ? ceres::DENSE_QR : ceres::DENSE_NORMAL_CHOLESKY;
    options.max_num_iterations = maxIterations;
    options.function_tolerance = final ? 1e-15 : 1e-10;
    options.gradient_tolerance = final ? 1e-20 : 1e-14;
    options.parameter_tolerance = final ? 1e-15 : 1e-10;
    options.num_threads = 1;
    options.logging_type = ceres::SILENT;
    options.minimizer_progress_to_stdout = false;
    options.callbacks.push_back(&stop);

    ceres::Solver::Summary summary;
    ceres::Solve(options, &problem, &summary);
    // A stop seen by the residuals ends the solve as a failed evaluation, one seen by the
    // callback as the user's abort.
    if (poll.Stopped() || summary.termination_type == ceres::USER_FAILURE) {
        throw EFitCancelled();
    }
    solution.cost = summary.final_cost;
    solution.usable = summary.IsSolutionUsable() && std::isfinite(summary.final_cost);
    return solution;
}

// The parameters with the peaks' blocks in the order of their Tm; none where they are in that
// order already, or where the peaks differ in kinetics and so in the size of their blocks.
std::optional<std::vector<double>> InTemperatureOrder(const ModelLayout& layout,
                                                      const std::vector<double>& parameters) {
    const int count = layout.peakCount;
    if (count < 2 || std::adjacent_find(layout.kinetics.begin(), layout.kinetics.end(),
                                        std::not_equal_to<>()) != layout.kinetics.end()) {
        return std::nullopt;
    }
    const auto tmOf = [&](int k) { return parameters[layout.IndexOf(k, PeakQuantity::Tm)]; };
    std::vector<int> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return tmOf(a) < tmOf(b); });
    if (std::is_sorted(order.begin(), order.end())) {
        return std::nullopt;
    }
    std::vector<double> ordered = parameters;
    const int size = layout.PeakSize(0);
    for (int k = 0; k < count; ++k) {
        std::copy_n(parameters.begin() + layout.PeakOffset(order[static_cast<std::size_t>(k)]),
                    size, ordered.begin() + layout.PeakOffset(k));
    }
    return ordered;
}

} // namespace

std::vector<std::array<double, 2>> ParameterBounds(const FitData& data, const ModelLayout& layout) {
    std::vector<std::array<double, 2>> bounds;
    for (int k = 0; k < layout.peakCount; ++k) {
        bounds.push_back({data.fitFrom, data.fitTo});
        bounds.push_back({0, Infinity});
        bounds.push_back({MinActivationEnergy, MaxActivationEnergy});
        if (const auto own = KineticParameterOf(layout.kinetics[static_cast<std::size_t>(k)])) {
            bounds.push_back({own->lowest, own->highest});
        }
    }
    for (const auto& b : BackgroundModel(data.background, data.fitFrom, data.fitTo)
                             .Bounds(data.nonNegativeBackground)) {
        bounds.push_back(b);
    }
    for (const ParameterBound& given : data.bounds) {
        const int index =
            given.peak <= layout.peakCount ? layout.IndexOf(given.peak - 1, given.quantity) : -1;
        if (index < 0) {
            continue;
        }
        const double factor = given.quantity == PeakQuantity::Im ? data.scale : 1;
        std::array<double, 2>& box = bounds[static_cast<std::size_t>(index)];
        box[0] = std::max(box[0], given.lower / factor);
        box[1] = std::min(box[1], given.upper / factor);
    }
    return bounds;
}

Solution SolveWithinBounds(const FitData& data, const ModelLayout& layout,
                           std::vector<double> start, const std::vector<FixedSlot>& fixed,
                           FitObserver* observer, int maxIterations, Precision precision) {
    StopPoll poll(observer);
    return Solve(data, layout, Clamped(std::move(start), ParameterBounds(data, layout)), fixed,
                 poll, maxIterations, precision);
}

Solution SolveFrom(const FitData& data, const ModelLayout& layout, std::vector<double> start,
                   const std::vector<FixedSlot>& fixed, FitObserver* observer, int maxIterations,
                   Precision precision) {
    const auto bounds = ParameterBounds(data, layout);
    StopPoll poll(observer);
    const auto solveAndFinish = [&](std::vector<double> from) {
        const Solution solved = Solve(data, layout, Clamped(std::move(from), bounds), fixed, poll,
                                      maxIterations, precision);
        if (!solved.usable) {
            return solved;
        }
        const HeldSolve solve = [&](const std::vector<double>& at,
                                    const std::vector<FixedSlot>& held) {
            std::vector<FixedSlot> slots = fixed;
            slots.insert(slots.end(), held.begin(), held.end());
            return Solve(data, layout, at, slots, poll, maxIterations, precision);
        };
        const CostGradientAt gradient = [&](const std::vector<double>& at) {
            return CostGradient(data, layout, at);
        };
        return FinishAtBounds(solved, solve, gradient, bounds, fixed);
    };
    const Solution solved = solveAndFinish(std::move(start));
    // A user's range of a peak's parameter is the range of the peak of that rank, as the reports
    // count peaks by Tm. Bounds of a box do not keep the blocks in that order: two peaks may
    // change places, the range then binding the other one, which meets it without effort. Such a
    // solution is put back in order, each block where its temperature ranks it, and solved again.
    if (data.bounds.empty() || !solved.usable) {
        return solved;
    }
    const std::optional<std::vector<double>> ordered =
        InTemperatureOrder(layout, solved.parameters);
    if (!ordered) {
        return solved;
    }
    const Solution again = solveAndFinish(*ordered);
    return again.usable && !InTemperatureOrder(layout, again.parameters) ? again : solved;
}

std::vector<double> CostGradient(const FitData& data, const ModelLayout& layout,
                                 std::vector<double> parameters) {
    ceres::Problem problem;
    AddResiduals(problem, data, layout, parameters, nullptr);
    double cost = 0;
    std::vector<double> gradient;
    if (!problem.Evaluate(ceres::Problem::EvaluateOptions(), &cost, nullptr, &gradient, nullptr)) {
        return {};
    }
    return gradient;
}

double CostOf(const FitData& data, const ModelLayout& layout,
              const std::vector<double>& parameters) {
    const std::vector<double> model = ModelValues(data, layout, parameters);
    double cost = 0;
    for (std::size_t i = 0; i < model.size(); ++i) {
        const double r = ResidualAt(data, i, model[i]).value;
        // Residuals of 3 and 4 give 4.5 + 8 = 12.5.
        cost += 0.5 * r * r;
    }
    return cost;
}

} // namespace vorn::analysis

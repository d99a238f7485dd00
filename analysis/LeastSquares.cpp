/*
 * Fits the peaks and background with Ceres and derives the covariance at a solution. The solve and
 * the covariance both go through BuildProblem, so they see the same residuals, bounds and held
 * slots. Peaks and background are separate parameter blocks inside one flat vector, and Ceres
 * works on that vector in place through raw pointers. ParameterBounds follows the same flat order,
 * peak after peak and then the background.
 */
#include "analysis/LeastSquares.h"

#include "analysis/AnalysisError.h"
#include "analysis/BackgroundModel.h"
#include "analysis/CurveResiduals.h"

#include <ceres/ceres.h>

#include <array>
#include <cmath>

namespace vorn::analysis {

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// Ceres calls this after each iteration. An abort ends the solve with USER_FAILURE, which
// SolveFrom turns into EFitCancelled; a null observer never stops it.
class StopCallback final : public ceres::IterationCallback {
public:
    explicit StopCallback(FitObserver* observer) : observer_(observer) {}
    ceres::CallbackReturnType operator()(const ceres::IterationSummary&) override {
        return observer_ != nullptr && observer_->StopRequested() ? ceres::SOLVER_ABORT
                                                                  : ceres::SOLVER_CONTINUE;
    }

private:
    FitObserver* observer_;
};

// The problem over `parameters`, which must outlive it: the residual blocks, the bounds, and
// the fixed slots held through a subset manifold (a block held whole is constant).
void BuildProblem(ceres::Problem& problem, const FitData& data, const ModelLayout& layout,
                  std::vector<double>& parameters, const std::vector<FixedSlot>& fixed) {
    std::vector<double*> blocks;
    std::vector<int> sizes;
    for (int k = 0; k < layout.peakCount; ++k) {
        blocks.push_back(&parameters[layout.PeakOffset(k)]);
        sizes.push_back(layout.peakSize);
    }
    if (layout.backgroundSize > 0) {
        blocks.push_back(&parameters[layout.BackgroundOffset()]);
        sizes.push_back(layout.backgroundSize);
    }

    const std::size_t points = data.temperatures.size();
    // Ceres applies a loss to the squared norm of a whole residual block, so the robust fit needs
    // one block per point for each spike to be damped by itself. Without a loss a single block
    // covers all points. The problem takes ownership of the cost and loss objects.
    if (data.robust) {
        for (std::size_t i = 0; i < points; ++i) {
            problem.AddResidualBlock(new CurveResiduals(data, layout, i, 1),
                                     new ceres::SoftLOneLoss(data.robustScale), blocks);
        }
    } else {
        problem.AddResidualBlock(new CurveResiduals(data, layout, 0, points), nullptr, blocks);
    }

    const auto bounds = ParameterBounds(data, layout);
    std::vector<std::vector<int>> held(blocks.size());
    // Runs over the flat vector while j restarts in each block: with two peaks of four slots,
    // offset 5 is j = 1 of the second peak. Bounds and fixed slots are looked up by offset, Ceres
    // is addressed by j.
    int offset = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        for (int j = 0; j < sizes[b]; ++j, ++offset) {
            for (const FixedSlot& slot : fixed) {
                if (slot.index == offset) {
                    // The held value replaces the start here, after SolveFrom has clamped it. An
                    // index may occur only once in the fixed slots, since a repeat would enter j
                    // twice and falsify the count compared with the block size below.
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

} // namespace

// The entries must stay in the order of the flat vector, because callers index them by position; a
// fourth slot exists only when peakSize exceeds 3.
std::vector<std::array<double, 2>> ParameterBounds(const FitData& data, const ModelLayout& layout) {
    std::vector<std::array<double, 2>> bounds;
    for (int k = 0; k < layout.peakCount; ++k) {
        bounds.push_back({data.t0, data.t1});
        bounds.push_back({0, Infinity});
        bounds.push_back({MinActivationEnergy, MaxActivationEnergy});
        if (layout.peakSize > 3) {
            bounds.push_back({MinGeneralOrder, MaxGeneralOrder});
        }
    }
    for (const auto& b : BackgroundModel(data.background, data.t0, data.t1).Bounds()) {
        bounds.push_back(b);
    }
    return bounds;
}

Solution SolveFrom(const FitData& data, const ModelLayout& layout, std::vector<double> start,
                   const std::vector<FixedSlot>& fixed, FitObserver* observer, int maxIterations) {
    // The start inside the bounds, as Ceres requires.
    const auto bounds = ParameterBounds(data, layout);
    // A start of 7 eV for E becomes 5, and a negative height becomes 0.
    for (std::size_t i = 0; i < start.size(); ++i) {
        start[i] = std::min(std::max(start[i], bounds[i][0]), bounds[i][1]);
    }

    Solution solution;
    // Moved into place before the problem is built, since the blocks point into this vector: it
    // must not be resized or replaced until the solve is over, and it then holds the result.
    solution.parameters = std::move(start);
    ceres::Problem problem;
    BuildProblem(problem, data, layout, solution.parameters, fixed);

    StopCallback stop(observer);
    ceres::Solver::Options options;
    // Ceres supports parameter bounds with the trust region minimizer, not with line search.
    options.minimizer_type = ceres::TRUST_REGION;
    options.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
    // Suits many residuals with few parameters: the system factorised is only as large as the
    // parameter count.
    options.linear_solver_type = ceres::DENSE_NORMAL_CHOLESKY;
    options.max_num_iterations = maxIterations;
    options.function_tolerance = 1e-10;
    options.gradient_tolerance = 1e-14;
    options.parameter_tolerance = 1e-10;
    options.num_threads = 1;
    options.logging_type = ceres::SILENT;
    options.minimizer_progress_to_stdout = false;
    options.callbacks.push_back(&stop);

    ceres::Solver::Summary summary;
    ceres::Solve(options, &problem, &summary);
    if (summary.termination_type == ceres::USER_FAILURE) {
        throw EFitCancelled();
    }
    solution.cost = summary.final_cost;
    // Running out of iterations still counts as usable, so a short solve with a small
    // maxIterations yields parameters to go on from.
    solution.usable = summary.IsSolutionUsable() && std::isfinite(summary.final_cost);
    return solution;
}

// The solution is taken by value because BuildProblem writes the held values into it and keeps
// pointers to it; the caller's vector stays unchanged.
std::optional<std::vector<double>> SolutionCovariance(const FitData& data,
                                                      const ModelLayout& layout,
                                                      std::vector<double> solution,
                                                      const std::vector<FixedSlot>& fixed) {
    ceres::Problem problem;
    BuildProblem(problem, data, layout, solution, fixed);

    std::vector<std::pair<int, int>> blocks; // offset, size
    for (int k = 0; k < layout.peakCount; ++k) {
        blocks.emplace_back(layout.PeakOffset(k), layout.peakSize);
    }
    if (layout.backgroundSize > 0) {
        blocks.emplace_back(layout.BackgroundOffset(), layout.backgroundSize);
    }
    std::vector<std::pair<const double*, const double*>> pairs;
    for (const auto& [offset, size] : blocks) {
        // Each block is paired with itself only, so covariances between two peaks, or between a
        // peak and the background, are not computed and stay zero in the matrix.
        pairs.emplace_back(&solution[offset], &solution[offset]);
    }

    ceres::Covariance::Options options;
    options.algorithm_type = ceres::DENSE_SVD;
    options.num_threads = 1;
    ceres::Covariance covariance(options);
    // With the default options the SVD algorithm reports failure on a rank-deficient Jacobian,
    // which is how a singular J'J becomes an empty result.
    if (!covariance.Compute(pairs, &problem)) {
        return std::nullopt;
    }
    const int n = layout.Size();
    std::vector<double> matrix(static_cast<std::size_t>(n) * n, 0.0);
    std::vector<double> block;
    for (const auto& [offset, size] : blocks) {
        block.assign(static_cast<std::size_t>(size) * size, 0.0);
        if (!covariance.GetCovarianceBlock(&solution[offset], &solution[offset], block.data())) {
            return std::nullopt;
        }
        for (int r = 0; r < size; ++r) {
            for (int c = 0; c < size; ++c) {
                // Copies the block onto the diagonal at its offset. With n = 8 and a block at
                // offset 3, r = 1 and c = 2 land in row 4, column 5, which is element 37.
                matrix[(offset + r) * n + offset + c] = block[r * size + c];
            }
        }
    }
    return matrix;
}

} // namespace vorn::analysis

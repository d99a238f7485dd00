/*
 * Fits several curves at once: the peaks' kinetic values are common to all curves, while heights
 * and background belong to one curve. GlobalResidualsOf first builds a weighted cost function per
 * curve from that curve's own finished fit. SolveGlobally then hands these to a Ceres problem that
 * points straight into the GlobalParameters, adds bounds and held values, and lets the solver
 * rewrite those blocks in place. The residual blocks stay with the caller and have to outlive the
 * solve.
 */
#include "analysis/fit/GlobalSolve.h"

#include "analysis/AnalysisError.h"
#include "analysis/HeatingRate.h"
#include "analysis/KineticParameters.h"
#include "analysis/Messages.h"
#include "analysis/fit/FitStatistics.h"
#include "analysis/fit/SolverStop.h"
#include "analysis/fit/StopPoll.h"
#include "analysis/model/BackgroundModel.h"

#include <ceres/ceres.h>

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

namespace {

// Holds the listed entries of a block at their present values. A subset manifold leaves the solver
// a step in the remaining entries, so with none remaining the block is made constant instead. The
// problem takes ownership of the manifold, unlike the cost functions.
void Constrain(ceres::Problem& problem, std::vector<double>& block, const std::vector<int>& held,
               int size) {
    if (held.empty()) {
        return;
    }
    if (static_cast<int>(held.size()) == size) {
        problem.SetParameterBlockConstant(block.data());
    } else {
        problem.SetManifold(block.data(), new ceres::SubsetManifold(size, held));
    }
}

} // namespace

// The robust wrapper is built on the curve's own residuals, so both lists must live together.
ceres::CostFunction& GlobalResidualBlocks::Of(std::size_t curve) const {
    if (robust[curve]) {
        return *robust[curve];
    }
    return *curves[curve];
}

double GlobalWeightOf(const GlobalCurve& c) {
    if (c.data.likelihood == Likelihood::Poisson) {
        return std::sqrt(c.data.scale);
    }
    // The reduced chi-square serves as the variance in the unscaled unit; a missing one leaves the
    // resolution floor alone. With a variance of 4, a floor below 2 and a scale of 100, sigma is
    // 0.02 and the weight 50.
    const double variance = c.own.statistics.chi2Reduced.value_or(0);
    const double sigma =
        std::max(std::sqrt(std::max(variance, 0.0)), CurveResolution * c.largestValue) /
        c.data.scale;
    return 1 / sigma;
}

GlobalResidualBlocks GlobalResidualsOf(const std::vector<GlobalCurve>& curves,
                                       const std::vector<Kinetics>& kinetics) {
    GlobalResidualBlocks blocks;
    for (const GlobalCurve& curve : curves) {
        std::vector<double> guesses;
        for (const PeakResult& p : curve.own.peaks) {
            guesses.push_back(p.tm);
        }
        const double weight = GlobalWeightOf(curve);
        blocks.curves.push_back(std::make_unique<GlobalCurveResiduals>(
            curve.data, kinetics, std::log(PerSecond(curve.heatingRate)), weight, guesses));
        // The loss's scale of the curve's own fit, in the weighted residuals' unit.
        blocks.robust.push_back(curve.data.robust
                                    ? std::make_unique<RobustResiduals>(
                                          *blocks.curves.back(), curve.data.robustScale * weight)
                                    : nullptr);
    }
    return blocks;
}

void SolveGlobally(const std::vector<GlobalCurve>& curves, const std::vector<Kinetics>& kinetics,
                   const GlobalResidualBlocks& residuals, GlobalParameters& p,
                   FitObserver* observer) {
    const std::size_t peaks = kinetics.size();
    StopPoll poll(observer);
    ceres::Problem::Options problemOptions;
    problemOptions.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
    ceres::Problem problem(problemOptions);
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const GlobalCurve& curve = curves[c];
        // The pointers follow the cost function's parameter order: one shared block per peak, then
        // the curve's own.
        std::vector<double*> blocks;
        for (auto& s : p.shared) {
            blocks.push_back(s.data());
        }
        blocks.push_back(p.own[c].data());
        // The block is not Ceres' to delete: the problem does not own its cost functions.
        problem.AddResidualBlock(&residuals.Of(c), nullptr, blocks);
        for (std::size_t k = 0; k < peaks; ++k) {
            problem.SetParameterLowerBound(p.own[c].data(), static_cast<int>(k), 0);
        }
        const auto bounds =
            BackgroundModel(curve.data.background, curve.data.fitFrom, curve.data.fitTo)
                .Bounds(curve.data.nonNegativeBackground);
        // The own block holds the heights first and the background after them: with 3 peaks,
        // background value 1 sits at index 4. An infinite side gets no bound.
        for (std::size_t j = 0; j < bounds.size(); ++j) {
            const int at = static_cast<int>(peaks + j);
            if (std::isfinite(bounds[j][0])) {
                problem.SetParameterLowerBound(p.own[c].data(), at, bounds[j][0]);
            }
            if (std::isfinite(bounds[j][1])) {
                problem.SetParameterUpperBound(p.own[c].data(), at, bounds[j][1]);
            }
        }
        Constrain(problem, p.own[c], p.ownHeld[c], static_cast<int>(p.own[c].size()));
    }
    for (std::size_t k = 0; k < peaks; ++k) {
        problem.SetParameterLowerBound(p.shared[k].data(), 0, MinActivationEnergy);
        problem.SetParameterUpperBound(p.shared[k].data(), 0, MaxActivationEnergy);
        problem.SetParameterLowerBound(p.shared[k].data(), 1, LowestLogNu);
        problem.SetParameterUpperBound(p.shared[k].data(), 1, HighestLogNu);
        // The third entry of a shared block is bounded only where the kinetics has a parameter.
        if (const auto box = KineticParameterOf(kinetics[k])) {
            problem.SetParameterLowerBound(p.shared[k].data(), 2, box->lowest);
            problem.SetParameterUpperBound(p.shared[k].data(), 2, box->highest);
        }
        Constrain(problem, p.shared[k], p.sharedHeld[k], static_cast<int>(p.shared[k].size()));
    }

    SolverStop stop(poll);
    ceres::Solver::Options options;
    options.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
    options.linear_solver_type = ceres::DENSE_QR;
    options.max_num_iterations = 500;
    options.function_tolerance = 1e-15;
    options.gradient_tolerance = 1e-20;
    options.parameter_tolerance = 1e-15;
    options.num_threads = 1;
    options.logging_type = ceres::SILENT;
    options.callbacks.push_back(&stop);
    ceres::Solver::Summary summary;
    ceres::Solve(options, &problem, &summary);
    // Cancellation is tested first because a user failure also counts as unusable and would
    // otherwise be reported as a missing solution. Running out of iterations still leaves a usable
    // solution for Ceres, so it raises no error.
    if (poll.Stopped() || summary.termination_type == ceres::USER_FAILURE) {
        throw EFitCancelled();
    }
    if (!summary.IsSolutionUsable()) {
        throw EAnalysisError(messages::FitFoundNoSolution);
    }
}

} // namespace vorn::analysis

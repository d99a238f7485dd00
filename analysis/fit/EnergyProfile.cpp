#include "analysis/fit/EnergyProfile.h"

#include "analysis/KineticParameters.h"
#include "analysis/fit/ParameterCovariance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace vorn::analysis {

namespace {

// The normal quantile of a 95 % interval, where a parabola crosses ProfileThreshold.
constexpr double NormalQuantile95 = 1.96;
// Out to 1.96 sigma times 2^6, some 125 standard errors: farther than any valley reaches within
// the bounds of E.
constexpr int MostDoublings = 6;
// Solves that refine the crossing once it is bracketed.
constexpr int CrossingSolves = 2;

struct Side {
    double end = 0;
    bool flat = false;
};

// One side of the profile of the E at `eIndex`, from the best solution `best` (its objective
// `bestObjective`): out from 1.96 sigma in doubling steps until the profile crosses the
// threshold or E its bound. Each solve starts from the one before moved along the valley: by
// `slope` at the optimum (each parameter's change with E where the others follow, from the
// covariance, where a parabola's profile lies), then by the secant through the last two points
// of the profile, which follows the valley where it bends.
Side ProfileSide(const FitData& data, const ProfileProblem& problem,
                 const std::vector<double>& best, double bestObjective, int eIndex, double sigma,
                 double direction, const std::vector<double>& slope,
                 const std::vector<std::array<double, 2>>& bounds) {
    const auto at = static_cast<std::size_t>(eIndex);
    const double e0 = best[at];
    const double threshold = ProfileThreshold * problem.variance;
    std::vector<FixedSlot> held = problem.fixed;
    held.push_back({eIndex, e0});
    // A point of the profile: E, the parameters solved with it held, the rise above the best.
    struct Point {
        double e;
        std::vector<double> parameters;
        double rise;
    };
    auto solveAt = [&](const std::vector<double>& from, const std::vector<double>& tangent,
                       double e) -> std::optional<Point> {
        std::vector<double> start = from;
        for (std::size_t i = 0; i < start.size(); ++i) {
            start[i] =
                std::clamp(from[i] + tangent[i] * (e - from[at]), bounds[i][0], bounds[i][1]);
        }
        start[at] = e;
        held.back().value = e;
        const Solution s = SolveFrom(data, problem.layout, std::move(start), held, problem.observer,
                                     FullSolve, Precision::Search);
        if (!s.usable) {
            return std::nullopt;
        }
        return Point{e, s.parameters, NaturalObjective(data, s.cost) - bestObjective};
    };
    const double normalEnd = std::clamp(e0 + direction * NormalQuantile95 * sigma,
                                        MinActivationEnergy, MaxActivationEnergy);
    // Where the profile is a parabola the tangent's point at 1.96 sigma rises by the threshold
    // itself: the model there, without a solve, shows the side normal. A valley that bends leaves
    // the tangent (the point lies up its wall, higher) and one that is flat rises less: both are
    // solved.
    {
        std::vector<double> onTangent = best;
        for (std::size_t i = 0; i < onTangent.size(); ++i) {
            onTangent[i] =
                std::clamp(best[i] + slope[i] * (normalEnd - e0), bounds[i][0], bounds[i][1]);
        }
        onTangent[at] = normalEnd;
        const double rise =
            NaturalObjective(data, CostOf(data, problem.layout, onTangent)) - bestObjective;
        if (rise >= FlatShare * threshold && rise <= threshold / FlatShare) {
            return {normalEnd, false};
        }
    }
    Point inside{e0, best, 0};
    std::vector<double> tangent = slope;
    double step = NormalQuantile95 * sigma;
    for (int i = 0; i <= MostDoublings; ++i, step *= 2) {
        const double e =
            std::clamp(e0 + direction * step, MinActivationEnergy, MaxActivationEnergy);
        const std::optional<Point> point = solveAt(inside.parameters, tangent, e);
        if (!point) {
            // A valley the solver cannot follow says nothing beyond where it could.
            return i == 0 ? Side{normalEnd, false} : Side{inside.e, true};
        }
        if (i == 0 && point->rise >= FlatShare * threshold) {
            return {normalEnd, false};
        }
        if (point->rise >= threshold) {
            // Bracketed between `inside` (below the threshold) and `outside` (above it): the
            // crossing by the secant, refined by a few solves from the inner side.
            Point outside = *point;
            auto crossing = [&] {
                const double t =
                    std::clamp((threshold - inside.rise) / (outside.rise - inside.rise), 0.0, 1.0);
                return inside.e + t * (outside.e - inside.e);
            };
            for (int c = 0; c < CrossingSolves; ++c) {
                const std::optional<Point> guess = solveAt(inside.parameters, tangent, crossing());
                if (!guess) {
                    break;
                }
                (guess->rise < threshold ? inside : outside) = *guess;
            }
            return {crossing(), true};
        }
        if (e == MinActivationEnergy || e == MaxActivationEnergy) {
            return {e, true};
        }
        for (std::size_t j = 0; j < tangent.size(); ++j) {
            tangent[j] = (point->parameters[j] - inside.parameters[j]) / (point->e - inside.e);
        }
        inside = *point;
    }
    return {inside.e, true};
}

// The optimum again on one of the profile's curves, where each profile starts and is measured
// from, with the covariance that gives the valley's tangent.
struct Reference {
    Solution solution;
    ParameterCovariance covariance;
    double objective = 0;
};

std::optional<Reference> ReferenceOn(const FitData& data, const ProfileProblem& problem,
                                     const std::vector<double>& parameters) {
    Reference reference;
    reference.solution = SolveFrom(data, problem.layout, parameters, problem.fixed,
                                   problem.observer, FullSolve, Precision::Search);
    if (!reference.solution.usable) {
        return std::nullopt;
    }
    reference.covariance =
        SolutionCovariance(data, problem.layout, reference.solution.parameters, problem.fixed);
    reference.objective = NaturalObjective(data, reference.solution.cost);
    return reference;
}

} // namespace

std::vector<std::optional<Interval>> ProfileIntervals(const FitResult& result,
                                                      const ProfileProblem& problem,
                                                      const std::vector<double>& parameters) {
    std::vector<std::optional<Interval>> intervals(result.peaks.size());
    const std::vector<PeakParameters> blocks = problem.layout.Peaks(parameters);
    std::vector<int> byTemperature(blocks.size());
    std::iota(byTemperature.begin(), byTemperature.end(), 0);
    std::stable_sort(byTemperature.begin(), byTemperature.end(), [&](int a, int b) {
        return blocks[static_cast<std::size_t>(a)].tm < blocks[static_cast<std::size_t>(b)].tm;
    });
    const std::vector<std::array<double, 2>> bounds = ParameterBounds(problem.data, problem.layout);
    // Each curve's reference, found when first needed.
    std::optional<std::optional<Reference>> onAverages, onEveryPoint;
    for (std::size_t k = 0; k < result.peaks.size() && k < byTemperature.size(); ++k) {
        const PeakResult& p = result.peaks[k];
        const bool held = std::find(p.held.begin(), p.held.end(), PeakQuantity::E) != p.held.end();
        if (!KineticParameterOf(p.kinetics) || !p.eSigma || !(*p.eSigma > 0) || held) {
            continue;
        }
        const int eIndex = problem.layout.IndexOf(byTemperature[k], PeakQuantity::E);
        const auto e = static_cast<std::size_t>(eIndex);
        if (!onAverages) {
            onAverages = ReferenceOn(problem.averaged, problem, parameters);
        }
        const FitData* curve = &problem.averaged;
        const Reference* reference = onAverages->has_value() ? &**onAverages : nullptr;
        if (!reference ||
            std::abs(reference->solution.parameters[e] - parameters[e]) > EnergyShift * *p.eSigma) {
            if (!onEveryPoint) {
                onEveryPoint = ReferenceOn(problem.data, problem, parameters);
            }
            curve = &problem.data;
            reference = onEveryPoint->has_value() ? &**onEveryPoint : nullptr;
        }
        if (!reference || !reference->covariance.Has(eIndex)) {
            continue;
        }
        const ParameterCovariance& covariance = reference->covariance;
        std::vector<double> slope(parameters.size(), 0.0);
        for (int i = 0; i < problem.layout.Size(); ++i) {
            if (covariance.Has(i)) {
                slope[static_cast<std::size_t>(i)] =
                    covariance.At(i, eIndex) / covariance.At(eIndex, eIndex);
            }
        }
        const std::vector<double>& best = reference->solution.parameters;
        const Side low = ProfileSide(*curve, problem, best, reference->objective, eIndex, *p.eSigma,
                                     -1, slope, bounds);
        const Side high = ProfileSide(*curve, problem, best, reference->objective, eIndex,
                                      *p.eSigma, 1, slope, bounds);
        if (low.flat || high.flat) {
            // The profile's shape as the averages have it, placed at the fit's E; a side that is
            // not flat keeps E - or + 1.96 sigma.
            const double shift = p.e - best[e];
            auto end = [&](const Side& side, double direction) {
                return side.flat
                           ? std::clamp(side.end + shift, MinActivationEnergy, MaxActivationEnergy)
                           : std::clamp(p.e + direction * NormalQuantile95 * *p.eSigma,
                                        MinActivationEnergy, MaxActivationEnergy);
            };
            intervals[k] = Interval{end(low, -1), end(high, 1)};
        }
    }
    return intervals;
}

} // namespace vorn::analysis

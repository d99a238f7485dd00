/*
 * Finds the distinct solutions that may describe a curve about as well as the best one, and turns
 * them into a range of E for each affected peak. OtherOptima filters the solved starts by
 * objective and by their distance in E or kinetics parameter, then solves the survivors again on
 * the averaged data and on every point. ModesOfPeaks takes that list afterwards, describes each
 * solution as a result and compares it with the best peak by peak. The first step scales
 * differences of objective by a variance from the sparse fit, the second by the noise handed in.
 */
#include "analysis/fit/OtherOptima.h"

#include "analysis/KineticParameters.h"
#include "analysis/fit/DescribeSolution.h"
#include "analysis/fit/FitStatistics.h"

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

namespace {

// On the sparse curve a likelihood ratio is an estimate of the full curve's (its averages lose
// the shape within each): optima up to three times the description's threshold are polished
// and judged on every point.
constexpr double SparseThreshold = 3 * ModeThreshold;
// Each candidate costs two further solves, on the averaged and on the full data, so at most six
// are run.
constexpr std::size_t MostOthers = 3;
// Two solutions of one optimum agree in every peak's E and parameter to far better than these
// shares (the search's solves stop at 1e-10 of the objective); two optima differ by more.
constexpr double SameEnergy = 1e-2;
constexpr double SameParameter = 5e-2;
// The normal quantile of a 95 % interval, the coverage of ModeThreshold for one parameter.
constexpr double NormalQuantile95 = 1.96;

// Orders the peaks by Tm, so that solutions holding the same peaks in different slots compare as
// equal; peaks of equal Tm keep their slot order.
std::vector<PeakParameters> ByTemperature(const ModelLayout& layout, const Solution& solution) {
    std::vector<PeakParameters> peaks = layout.Peaks(solution.parameters);
    std::stable_sort(peaks.begin(), peaks.end(),
                     [](const PeakParameters& a, const PeakParameters& b) { return a.tm < b.tm; });
    return peaks;
}

// Pairs the peaks by rank in temperature and stops at the first pair that differs. Both solutions
// must belong to `layout`, since q is indexed by p's count. E of 1.02 against 1.00 differs by more
// than 1 % and is apart; 1.005 against 1.00 is not.
bool Apart(const ModelLayout& layout, const Solution& a, const Solution& b) {
    const std::vector<PeakParameters> p = ByTemperature(layout, a);
    const std::vector<PeakParameters> q = ByTemperature(layout, b);
    for (std::size_t k = 0; k < p.size(); ++k) {
        if (std::abs(p[k].e - q[k].e) > SameEnergy * q[k].e) {
            return true;
        }
        // Kinetics for which KineticParameterOf yields nothing are judged by E alone.
        if (KineticParameterOf(p[k].kinetics) &&
            std::abs(p[k].parameter - q[k].parameter) > SameParameter * std::abs(q[k].parameter)) {
            return true;
        }
    }
    return false;
}

// The noise's variance by which a difference of objectives becomes -2 ln L: the deviance's
// dispersion, never below 1 (Poisson), or the residuals' variance, never below the curve's
// resolution (least squares), each from the best fit's objective per degree of freedom.
double ObjectiveVariance(const FitData& data, const ModelLayout& layout, double objective,
                         std::size_t fixed) {
    // Held slots are not free parameters, so they are added back: 200 points, 12 slots and 2 held
    // leave 190, and an objective of 380 is then 2 per point. With no freedom left the whole
    // objective serves, which avoids dividing by zero or a negative variance.
    const double freedom = static_cast<double>(data.temperatures.size()) -
                           static_cast<double>(layout.Size()) + static_cast<double>(fixed);
    const double perPoint = freedom > 0 ? objective / freedom : objective;
    if (data.likelihood == Likelihood::Poisson) {
        return std::max(perPoint, 1.0);
    }
    const double resolution = CurveResolution * data.scale;
    // The floor keeps a nearly perfect fit from making tiny differences of objective look
    // decisive.
    return std::max(perPoint, resolution * resolution);
}

// With a standard error the distance is counted in sigmas (0.02 needs more than 0.06); without one
// a relative difference above 1 % decides.
bool SeparateFrom(double value, double other, const std::optional<double>& sigma) {
    const double apart = std::abs(value - other);
    return sigma ? apart > ModeSeparation * *sigma : apart > SameEnergy * std::abs(value);
}

} // namespace

std::vector<Solution> OtherOptima(const OptimaProblem& problem, const std::vector<Solution>& solved,
                                  const Solution& best) {
    if (solved.empty() || !best.usable) {
        return {};
    }
    std::vector<const Solution*> order;
    for (const Solution& s : solved) {
        order.push_back(&s);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Solution* a, const Solution* b) { return a->cost < b->cost; });
    // The lowest start stands in for `best` here, because a ratio needs both objectives from the
    // same points and `best` was polished on others.
    const Solution& lowest = *order.front();
    const double lowestObjective = NaturalObjective(problem.sparse, lowest.cost);
    const double variance =
        ObjectiveVariance(problem.sparse, problem.layout, lowestObjective, problem.fixed.size());
    std::vector<const Solution*> candidates;
    for (const Solution* s : order) {
        const double ratio =
            (NaturalObjective(problem.sparse, s->cost) - lowestObjective) / variance;
        // Costs ascend, so the first ratio beyond 3 * 3.84 = 11.52 ends the search.
        if (ratio > SparseThreshold || candidates.size() == MostOthers) {
            break;
        }
        const bool known =
            !Apart(problem.layout, *s, lowest) ||
            std::any_of(candidates.begin(), candidates.end(),
                        [&](const Solution* c) { return !Apart(problem.layout, *s, *c); });
        if (!known) {
            candidates.push_back(s);
        }
    }
    std::vector<Solution> others;
    for (const Solution* c : candidates) {
        const Solution refined =
            SolveFrom(problem.averaged, problem.layout, c->parameters, problem.fixed,
                      problem.observer, FullSolve, Precision::Search);
        // When the averaged solve is not usable, the polish begins from the sparse start itself.
        const Solution polished = SolveFrom(
            problem.data, problem.layout, refined.usable ? refined.parameters : c->parameters,
            problem.fixed, problem.observer, FinalSolve, Precision::Final);
        // Candidates that were apart on the sparse curve can meet once polished, so both
        // comparisons are repeated on the full data's solutions.
        const bool known = !polished.usable || !Apart(problem.layout, polished, best) ||
                           std::any_of(others.begin(), others.end(), [&](const Solution& o) {
                               return !Apart(problem.layout, polished, o);
                           });
        if (!known) {
            others.push_back(polished);
        }
    }
    return others;
}

Interval NormalInterval(double value, const std::optional<double>& sigma) {
    // A missing sigma gives a half width of zero and the interval shrinks to the value itself.
    const double half = NormalQuantile95 * sigma.value_or(0.0);
    return {std::max(value - half, MinActivationEnergy),
            std::min(value + half, MaxActivationEnergy)};
}

std::vector<std::optional<PeakModes>> ModesOfPeaks(const FitResult& result,
                                                   const SolutionContext& context,
                                                   const std::vector<Solution>& others,
                                                   const FitNoise& noise) {
    std::vector<std::optional<PeakModes>> modes(result.peaks.size());
    const double variance =
        noise.likelihood == Likelihood::Poisson ? noise.dispersion : noise.sigma * noise.sigma;
    for (const Solution& other : others) {
        const FitResult mode = DescribeSolution(context, other);
        const double ratio = (mode.statistics.objective - result.statistics.objective) / variance;
        // The negated comparison also rejects a NaN ratio. Results with different numbers of peaks
        // cannot be paired by index.
        if (!(ratio < ModeThreshold) || mode.peaks.size() != result.peaks.size()) {
            continue;
        }
        for (std::size_t k = 0; k < result.peaks.size(); ++k) {
            const PeakResult& p = result.peaks[k];
            const PeakResult& q = mode.peaks[k];
            const bool parameterApart = p.parameter && q.parameter &&
                                        SeparateFrom(*p.parameter, *q.parameter, p.parameterSigma);
            if (!SeparateFrom(p.e, q.e, p.eSigma) && !parameterApart) {
                continue;
            }
            const Interval around = NormalInterval(q.e, q.eSigma);
            if (!modes[k]) {
                // A polished optimum can lie slightly below the best; its negative ratio is
                // recorded as 0.
                modes[k] = PeakModes{NormalInterval(p.e, p.eSigma), q, std::max(ratio, 0.0)};
            } else if (std::abs(q.e - p.e) > std::abs(modes[k]->other.e - p.e)) {
                modes[k]->other = q;
                modes[k]->ratio = std::max(ratio, 0.0);
            }
            // The hull grows with each accepted optimum, even when `other` keeps a farther one:
            // 1.00 +- 0.04 and 1.10 +- 0.06 give 0.96 to 1.16.
            modes[k]->interval.low = std::min(modes[k]->interval.low, around.low);
            modes[k]->interval.high = std::max(modes[k]->interval.high, around.high);
        }
    }
    return modes;
}

} // namespace vorn::analysis

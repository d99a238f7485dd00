#include "analysis/fit/BoundFinish.h"

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

namespace {

double Width(double x, const std::array<double, 2>& bound) {
    if (std::isfinite(bound[0]) && std::isfinite(bound[1])) {
        return bound[1] - bound[0];
    }
    return std::max(std::abs(x), 1.0);
}

bool SameSlots(const std::vector<FixedSlot>& a, const std::vector<FixedSlot>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const FixedSlot& x, const FixedSlot& y) {
                          return x.index == y.index && x.value == y.value;
                      });
}

} // namespace

std::vector<FixedSlot> ActiveBounds(const std::vector<double>& parameters,
                                    const std::vector<double>& gradient,
                                    const std::vector<std::array<double, 2>>& bounds,
                                    const std::vector<FixedSlot>& fixed) {
    std::vector<FixedSlot> active;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const int index = static_cast<int>(i);
        if (std::any_of(fixed.begin(), fixed.end(),
                        [index](const FixedSlot& f) { return f.index == index; })) {
            continue;
        }
        const double near = OnBound * Width(parameters[i], bounds[i]);
        // Lowering the cost would take the parameter below its lower bound, or above its upper.
        if (parameters[i] - bounds[i][0] <= near && gradient[i] > 0) {
            active.push_back({index, bounds[i][0]});
        } else if (bounds[i][1] - parameters[i] <= near && gradient[i] < 0) {
            active.push_back({index, bounds[i][1]});
        }
    }
    return active;
}

Solution FinishAtBounds(Solution solved, const HeldSolve& solve, const CostGradientAt& gradient,
                        const std::vector<std::array<double, 2>>& bounds,
                        const std::vector<FixedSlot>& fixed) {
    Solution best = std::move(solved);
    std::vector<FixedSlot> held;
    for (int round = 0; round < MostRounds; ++round) {
        const std::vector<double> g = gradient(best.parameters);
        if (g.size() != best.parameters.size()) {
            break; // the model cannot be differentiated there: nothing to finish
        }
        std::vector<FixedSlot> active = ActiveBounds(best.parameters, g, bounds, fixed);
        // Nothing on a bound that wants out: the bounded solve ended in the interior of its
        // free parameters, as the solve of the last round did.
        if (active.empty() && held.empty()) {
            break;
        }
        if (round > 0 && SameSlots(active, held)) {
            break;
        }
        held = std::move(active);
        const Solution next = solve(best.parameters, held);
        if (!next.usable || !(next.cost < best.cost)) {
            break;
        }
        best = next;
    }
    return best;
}

} // namespace vorn::analysis

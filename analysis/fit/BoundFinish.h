#pragma once

#include "analysis/fit/LeastSquares.h"

#include <array>
#include <functional>
#include <vector>

namespace vorn::analysis {

// The exact optimum where a solution ends on the box of its parameters.
//
// Ceres keeps a bounded solve inside the box by projecting each step onto it. Where the optimum
// lies on a bound (E at 5 eV, Tm at an end of the data, a background's level at zero) the
// Levenberg-Marquardt step is computed as if the bound were not there: it asks the bound
// parameter to go on outwards, the projection cuts that off, and what the step gives the others
// was computed for a move that never happens. The steps fit the model badly, the trust region
// shrinks, and the solve ends on its tolerances short of the optimum, in the right basin.
//
// The finish is an active-set method over the bounded solve. A parameter on a bound whose
// gradient points out of the box (so that its Lagrange multiplier has the sign the KKT
// conditions ask for) is held on the bound, as a user's held value is, and the others are solved
// again: without the bound in the way the solve is an interior one, which Levenberg-Marquardt
// finishes to its tolerances. Then the gradient is looked at anew: a held parameter whose
// gradient now points into the box is let go, a parameter that came to rest on a bound with its
// gradient pointing out is held, and the rest solved again, until the set no longer changes
// (MostRounds at most). The best solution seen is kept: no round can leave a worse one.
inline constexpr int MostRounds = 8;

// A parameter counts as on a bound within this share of its box's width (of its magnitude,
// at least 1, where the box is open on one side): the solver puts it exactly there, a start
// may miss it by a rounding.
inline constexpr double OnBound = 1e-9;

// The parameters on a bound with the gradient of the cost pointing out of the box, held at the
// bound; those in `fixed` (the user's) are not among them.
std::vector<FixedSlot> ActiveBounds(const std::vector<double>& parameters,
                                    const std::vector<double>& gradient,
                                    const std::vector<std::array<double, 2>>& bounds,
                                    const std::vector<FixedSlot>& fixed);

// A bounded solve from a start with the user's slots and these held as well.
using HeldSolve =
    std::function<Solution(const std::vector<double>& start, const std::vector<FixedSlot>& held)>;
// The gradient of the solver's cost at a point.
using CostGradientAt = std::function<std::vector<double>(const std::vector<double>& parameters)>;

// The finish of `solved`, a usable solution of the bounded solve.
Solution FinishAtBounds(Solution solved, const HeldSolve& solve, const CostGradientAt& gradient,
                        const std::vector<std::array<double, 2>>& bounds,
                        const std::vector<FixedSlot>& fixed);

} // namespace vorn::analysis

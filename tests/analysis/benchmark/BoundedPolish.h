#pragma once

#include "analysis/fit/FitData.h"
#include "analysis/model/ModelLayout.h"

#include <limits>
#include <vector>

namespace vorn::analysis::testing {

// A bound-constrained Levenberg-Marquardt of its own, independent of Ceres, for the references
// the search is judged against: the same residuals and Jacobian (analysis/fit/CurveResiduals.h)
// in the same box (ParameterBounds), minimised by an active-set method. At every iteration the
// parameters on a bound whose gradient points out of the box (a Lagrange multiplier of the right
// sign) are held there, the others take a damped Gauss-Newton step solved by QR, and the point
// is projected back into the box; a parameter held on a bound is let go as soon as its gradient
// turns inwards. It ends when a step lowers the cost by less than `tolerance` of itself, or no
// step lowers it at all, and then checks the KKT conditions exactly.
//
// Plain least squares only (one residual block, no robust loss): the references are those of
// the fits without one.
struct PolishedSolution {
    std::vector<double> parameters;
    double cost = std::numeric_limits<double>::infinity(); // half the sum of squared residuals
    int iterations = 0;
    // How far the KKT conditions are from holding: the share of the cost that one Gauss-Newton
    // step of the parameters not blocked on a bound would take away, to first order.
    double kktResidual = std::numeric_limits<double>::infinity();
    bool usable = false;
};

PolishedSolution PolishWithinBounds(const FitData& data, const ModelLayout& layout,
                                    std::vector<double> start, double tolerance = 1e-15,
                                    int maxIterations = 3000);

} // namespace vorn::analysis::testing

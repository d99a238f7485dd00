#pragma once

#include <Eigen/Dense>

#include <vector>

namespace vorn::analysis {

// Least squares with some coefficients kept >= 0 (peak heights) and the others free (a
// background's level), from the normal equations: minimises x'Gx - 2c'x, where G = A'WA and
// c = A'Wy for columns A, weights W and data y. The active-set method of Lawson and Hanson,
// for the few columns of a glow curve's model (at most 16) or the kernels of a distribution of
// energies (some hundred); a column that the others already explain (a singular G) stays at zero.
struct NonNegativeSolution {
    Eigen::VectorXd x;
    double value = 0; // x'Gx - 2c'x: the weighted sum of squares less y'Wy
};

NonNegativeSolution SolveNonNegative(const Eigen::MatrixXd& g, const Eigen::VectorXd& c,
                                     const std::vector<char>& nonNegative);

} // namespace vorn::analysis

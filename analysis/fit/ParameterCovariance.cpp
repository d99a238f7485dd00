/*
 * Computes the covariance of a fit's free parameters from the Jacobian at its solution.
 * SolutionCovariance lists the slots that are not held, builds the Jacobian through CurveResiduals
 * and hands both to CovarianceOfJacobian, which a caller with its own Jacobian enters directly.
 * There the normal matrix is formed, a pivoted factorisation picks the parameters that can be told
 * apart, and the inverse over those is spread into a full-size matrix. An early return leaves
 * zeros with nothing marked as determined, so a zero variance must be read together with Has.
 */
#include "analysis/fit/ParameterCovariance.h"

#include "analysis/fit/CurveResiduals.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

namespace {

// 1 - R^2 below this: the parameter is a combination of the others to rounding.
constexpr double SmallestPivot = 1e-10;

// The Jacobian of the weighted residuals, points by parameters.
Eigen::MatrixXd Jacobian(const FitData& data, const ModelLayout& layout,
                         const std::vector<double>& solution) {
    const std::size_t n = data.temperatures.size();
    const CurveResiduals residuals(data, layout, 0, n);
    const std::vector<const double*> blocks = layout.Blocks(solution);
    const std::vector<int> sizes = layout.BlockSizes();
    std::vector<std::vector<double>> blockJacobians;
    std::vector<double*> jacobians;
    for (const int size : sizes) {
        // One row-major buffer per block, points by block size. The pointers collected here
        // survive the outer vector's growth, because moving an inner vector keeps its buffer.
        blockJacobians.emplace_back(n * static_cast<std::size_t>(size));
        jacobians.push_back(blockJacobians.back().data());
    }
    std::vector<double> r(n);
    Eigen::MatrixXd j = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(n), layout.Size());
    if (!residuals.Evaluate(blocks.data(), r.data(), jacobians.data())) {
        // The empty matrix has no rows, which CovarianceOfJacobian answers with nothing
        // determined.
        return Eigen::MatrixXd();
    }
    int column = 0;
    for (std::size_t b = 0; b < sizes.size(); ++b) {
        // `column` runs on across the blocks, so the matrix's columns follow the layout's order,
        // and `c` restarts within each block.
        for (int c = 0; c < sizes[b]; ++c, ++column) {
            for (std::size_t i = 0; i < n; ++i) {
                j(static_cast<Eigen::Index>(i), column) =
                    blockJacobians[b][i * static_cast<std::size_t>(sizes[b]) +
                                      static_cast<std::size_t>(c)];
            }
        }
    }
    if (data.robust) {
        // The soft-L1 loss rho(s) = 2 a^2 (sqrt(1 + s/a^2) - 1) weighs a residual's row by
        // sqrt(rho'(r^2)), as Ceres does in its covariance.
        const double a2 = data.robustScale * data.robustScale;
        for (std::size_t i = 0; i < n; ++i) {
            // At r^2 = 3 a^2 the inner root is 2 and the row is multiplied by sqrt(1/2) = 0.71; a
            // residual near zero keeps its full weight.
            j.row(static_cast<Eigen::Index>(i)) *= std::sqrt(1 / std::sqrt(1 + r[i] * r[i] / a2));
        }
    }
    return j;
}

} // namespace

ParameterCovariance SolutionCovariance(const FitData& data, const ModelLayout& layout,
                                       const std::vector<double>& solution,
                                       const std::vector<FixedSlot>& fixed) {
    const int size = layout.Size();
    std::vector<int> free;
    for (int i = 0; i < size; ++i) {
        if (std::none_of(fixed.begin(), fixed.end(),
                         [i](const FixedSlot& slot) { return slot.index == i; })) {
            free.push_back(i);
        }
    }
    const Eigen::MatrixXd j = Jacobian(data, layout, solution);
    return CovarianceOfJacobian(j.data(), static_cast<std::size_t>(j.rows()), size, free);
}

ParameterCovariance CovarianceOfJacobian(const double* jacobian, std::size_t rows, int size,
                                         const std::vector<int>& free) {
    ParameterCovariance out;
    out.matrix.assign(static_cast<std::size_t>(size) * size, 0.0);
    out.determined.assign(static_cast<std::size_t>(size), 0);
    if (jacobian == nullptr || rows == 0) {
        return out;
    }
    const Eigen::Map<const Eigen::MatrixXd> j(jacobian, static_cast<Eigen::Index>(rows), size);
    // One NaN or infinite entry would spread through the products, so nothing is determined then.
    if (!j.allFinite()) {
        return out;
    }
    const int m = static_cast<int>(free.size());
    Eigen::MatrixXd a(m, m);
    for (int r = 0; r < m; ++r) {
        for (int c = 0; c <= r; ++c) {
            // Rows and columns of `a` count within `free`, not within the layout's slots; the
            // symmetric half is mirrored.
            a(r, c) = a(c, r) = j.col(free[r]).dot(j.col(free[c]));
        }
    }
    // Greedy pivoted Cholesky of the correlation matrix: each step keeps the parameter the
    // others kept so far explain least.
    Eigen::VectorXd scale(m);
    for (int r = 0; r < m; ++r) {
        // A parameter without effect on the residuals has a zero column. Its scale of 0 keeps its
        // diagonal at 0, under the pivot limit, so it is not kept.
        scale(r) = a(r, r) > 0 ? 1 / std::sqrt(a(r, r)) : 0;
    }
    Eigen::MatrixXd c = scale.asDiagonal() * a * scale.asDiagonal();
    std::vector<int> kept;
    Eigen::MatrixXd l = Eigen::MatrixXd::Zero(m, m);
    Eigen::VectorXd remaining = c.diagonal();
    std::vector<char> taken(static_cast<std::size_t>(m), 0);
    for (int step = 0; step < m; ++step) {
        int pivot = -1;
        for (int r = 0; r < m; ++r) {
            if (!taken[static_cast<std::size_t>(r)] &&
                (pivot < 0 || remaining(r) > remaining(pivot))) {
                pivot = r;
            }
        }
        // This is the largest pivot left, so when it fails no other can pass. Of two identical
        // columns, the second has 1 - 1 = 0 left once the first is kept, and stays out.
        if (pivot < 0 || !(remaining(pivot) > SmallestPivot)) {
            break;
        }
        taken[static_cast<std::size_t>(pivot)] = 1;
        const int column = static_cast<int>(kept.size());
        const double diagonal = std::sqrt(remaining(pivot));
        for (int r = 0; r < m; ++r) {
            // Parameters kept earlier have zeros in this column, as the factor is triangular in
            // the order of the pivots.
            if (taken[static_cast<std::size_t>(r)] && r != pivot) {
                continue;
            }
            double sum = c(r, pivot);
            for (int q = 0; q < column; ++q) {
                sum -= l(r, q) * l(pivot, q);
            }
            l(r, column) = r == pivot ? diagonal : sum / diagonal;
            if (r != pivot) {
                // A correlation of 0.6 with the first pivot gives l = 0.6 and leaves 1 - 0.36 =
                // 0.64 still unexplained.
                remaining(r) -= l(r, column) * l(r, column);
            }
        }
        kept.push_back(pivot);
    }
    if (kept.empty()) {
        return out;
    }
    // The inverse over the kept parameters, the others held.
    const int k = static_cast<int>(kept.size());
    Eigen::MatrixXd sub(k, k);
    for (int r = 0; r < k; ++r) {
        for (int q = 0; q < k; ++q) {
            // Taken from the unscaled matrix: the scaling served the choice of parameters, while
            // the inverse must be in their own units.
            sub(r, q) = a(kept[r], kept[q]);
        }
    }
    const Eigen::LDLT<Eigen::MatrixXd> factor(sub);
    if (factor.info() != Eigen::Success) {
        return out;
    }
    const Eigen::MatrixXd inverse = factor.solve(Eigen::MatrixXd::Identity(k, k));
    if (!inverse.allFinite()) {
        return out;
    }
    for (int r = 0; r < k; ++r) {
        // Two maps lead back to the slot: with free {0, 2, 5} and kept {2, 0}, the first row
        // belongs to slot 5. Slots are marked here, after the inverse has proved finite.
        const int pr = free[kept[r]];
        out.determined[static_cast<std::size_t>(pr)] = 1;
        for (int q = 0; q < k; ++q) {
            out.matrix[static_cast<std::size_t>(pr) * size + free[kept[q]]] = inverse(r, q);
        }
    }
    return out;
}

} // namespace vorn::analysis

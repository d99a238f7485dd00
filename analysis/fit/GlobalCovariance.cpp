/*
 * Builds one covariance matrix for all the parameters of a joint fit. Every parameter, held or
 * not, first gets a column; each curve's residual block is then evaluated at the solution and its
 * derivatives are copied into that curve's rows of one large Jacobian. The held columns are left
 * out of the inversion, and the result is scaled by the scatter of the residuals. The offsets
 * stored on the way are what later turns a peak's or a curve's parameter into a column.
 */
#include "analysis/fit/GlobalCovariance.h"

#include "analysis/AnalysisError.h"
#include "analysis/Messages.h"

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

std::optional<double> JointCovariance::Sigma(int column) const {
    // A held parameter may have no entry, and the negated comparison also turns away a NaN
    // variance, so the root is taken of a number that is zero or more.
    if (!covariance.Has(column) || !(covariance.At(column, column) >= 0)) {
        return std::nullopt;
    }
    return std::sqrt(covariance.At(column, column));
}

JointCovariance GlobalCovarianceOf(const std::vector<GlobalCurve>& curves,
                                   const GlobalResidualBlocks& residuals,
                                   const GlobalParameters& p) {
    JointCovariance joint;
    int columns = 0;
    // Two peaks with shared blocks of 2 and 3 and two curves with own blocks of 4 give shared
    // offsets 0 and 2, own offsets 5 and 9, and 13 columns.
    for (const auto& block : p.shared) {
        joint.sharedOffset.push_back(columns);
        columns += static_cast<int>(block.size());
    }
    for (const auto& block : p.own) {
        joint.ownOffset.push_back(columns);
        columns += static_cast<int>(block.size());
    }
    std::size_t rows = 0;
    for (const GlobalCurve& c : curves) {
        rows += c.data.temperatures.size();
    }
    // Starts at zero because a curve's residuals do not depend on another curve's own block, and
    // those entries are not written below.
    std::vector<double> jacobian(rows * static_cast<std::size_t>(columns), 0.0);
    double sumOfSquares = 0;
    std::size_t firstRow = 0;
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const std::size_t n = curves[c].data.temperatures.size();
        std::vector<const double*> blocks;
        std::vector<std::vector<double>> blockJacobians;
        std::vector<int> offsets;
        // The blocks must come in the order GlobalCurveResiduals declares them: every peak's
        // shared block, then the curve's own.
        for (std::size_t k = 0; k < p.shared.size(); ++k) {
            blocks.push_back(p.shared[k].data());
            blockJacobians.emplace_back(n * p.shared[k].size());
            offsets.push_back(joint.sharedOffset[k]);
        }
        blocks.push_back(p.own[c].data());
        blockJacobians.emplace_back(n * p.own[c].size());
        offsets.push_back(joint.ownOffset[c]);
        std::vector<double*> pointers;
        for (auto& j : blockJacobians) {
            pointers.push_back(j.data());
        }
        std::vector<double> r(n);
        if (!residuals.Of(c).Evaluate(blocks.data(), r.data(), pointers.data())) {
            throw EAnalysisError(messages::FitFoundNoSolution);
        }
        for (const double v : r) {
            sumOfSquares += v * v;
        }
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const std::size_t size = blockJacobians[b].size() / n;
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t j = 0; j < size; ++j) {
                    // Ceres fills each block row by row, while the joint matrix is stored column
                    // by column, hence the swapped indices.
                    jacobian[(static_cast<std::size_t>(offsets[b]) + j) * rows + firstRow + i] =
                        blockJacobians[b][i * size + j];
                }
            }
        }
        firstRow += n;
    }
    // The held values have no column of their own in the inverse.
    std::vector<int> free;
    auto held = [&](int column) {
        for (std::size_t k = 0; k < p.shared.size(); ++k) {
            for (const int i : p.sharedHeld[k]) {
                if (joint.sharedOffset[k] + i == column) {
                    return true;
                }
            }
        }
        for (std::size_t c = 0; c < p.own.size(); ++c) {
            for (const int i : p.ownHeld[c]) {
                if (joint.ownOffset[c] + i == column) {
                    return true;
                }
            }
        }
        return false;
    };
    for (int i = 0; i < columns; ++i) {
        if (!held(i)) {
            free.push_back(i);
        }
    }
    joint.covariance = CovarianceOfJacobian(jacobian.data(), rows, columns, free);
    const double freedom = static_cast<double>(rows) - static_cast<double>(free.size());
    const bool poisson = std::all_of(curves.begin(), curves.end(), [](const GlobalCurve& c) {
        return c.data.likelihood == Likelihood::Poisson;
    });
    // A sum of 180 over 100 rows and 10 free parameters gives 180 / 90 = 2. With no degrees of
    // freedom left the covariance stays unscaled.
    double variance = freedom > 0 ? sumOfSquares / freedom : 1;
    // Counts scatter at least as Poisson's law says, so a dispersion of 0.5 is raised to 1 and
    // does not shrink the errors. One curve of another likelihood switches this off for the whole
    // fit.
    if (poisson) {
        variance = std::max(variance, 1.0);
    }
    for (double& v : joint.covariance.matrix) {
        v *= variance;
    }
    return joint;
}

} // namespace vorn::analysis

#include "analysis/fit/NonNegativeLeastSquares.h"

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

namespace {

// Lawson and Hanson's method moves a column into the free set per step and ends within a few
// steps per column; a glow curve's model has at most 16, a distribution's kernels some hundreds.
constexpr int MostSteps = 100;
constexpr int MostStepsPerColumn = 3;

// The unconstrained optimum over the columns in `passive` (others zero), or false when those
// columns are (nearly) dependent.
bool SolvePassive(const Eigen::MatrixXd& g, const Eigen::VectorXd& c,
                  const std::vector<char>& passive, Eigen::VectorXd& z) {
    const Eigen::Index m = g.rows();
    std::vector<Eigen::Index> index;
    for (Eigen::Index i = 0; i < m; ++i) {
        if (passive[static_cast<std::size_t>(i)]) {
            index.push_back(i);
        }
    }
    z.setZero(m);
    if (index.empty()) {
        return true;
    }
    const Eigen::Index k = static_cast<Eigen::Index>(index.size());
    Eigen::MatrixXd sub(k, k);
    Eigen::VectorXd rhs(k);
    for (Eigen::Index r = 0; r < k; ++r) {
        rhs(r) = c(index[r]);
        for (Eigen::Index q = 0; q < k; ++q) {
            sub(r, q) = g(index[r], index[q]);
        }
    }
    const Eigen::LDLT<Eigen::MatrixXd> factor(sub);
    if (factor.info() != Eigen::Success) {
        return false;
    }
    // A pivot far below the largest diagonal: dependent columns.
    const Eigen::VectorXd d = factor.vectorD();
    // A negative pivot and an all-zero block are refused as well, since neither is above the
    // limit. With a largest diagonal of 1, a pivot of 1e-14 counts as dependent.
    if (!(d.minCoeff() > 1e-13 * sub.diagonal().maxCoeff())) {
        return false;
    }
    const Eigen::VectorXd solution = factor.solve(rhs);
    for (Eigen::Index r = 0; r < k; ++r) {
        z(index[r]) = solution(r);
    }
    // After a false return z may hold unusable numbers; the callers overwrite it or leave it
    // unread.
    return solution.allFinite();
}

} // namespace

NonNegativeSolution SolveNonNegative(const Eigen::MatrixXd& g, const Eigen::VectorXd& c,
                                     const std::vector<char>& nonNegative) {
    const Eigen::Index m = g.rows();
    if (m == 0) {
        return {Eigen::VectorXd(), 0};
    }
    std::vector<char> passive(static_cast<std::size_t>(m), 0);
    std::vector<char> refused(static_cast<std::size_t>(m), 0);
    for (Eigen::Index i = 0; i < m; ++i) {
        passive[static_cast<std::size_t>(i)] = !nonNegative[static_cast<std::size_t>(i)];
    }
    Eigen::VectorXd x = Eigen::VectorXd::Zero(m);
    Eigen::VectorXd z(m);
    if (!SolvePassive(g, c, passive, z)) {
        // Dependent free columns: leave them at zero too.
        std::fill(passive.begin(), passive.end(), 0);
        z.setZero(m);
    }
    x = z;
    const double tolerance = 1e-12 * std::max(1.0, g.diagonal().cwiseAbs().maxCoeff());
    const int mostSteps = std::max(MostSteps, MostStepsPerColumn * static_cast<int>(m));
    for (int step = 0; step < mostSteps; ++step) {
        // The column whose gradient most wants it to move: a constrained one only to grow, a
        // free one (left out above beside a dependent one) either way.
        const Eigen::VectorXd w = c - g * x;
        Eigen::Index enter = -1;
        double strongest = tolerance;
        for (Eigen::Index i = 0; i < m; ++i) {
            const std::size_t u = static_cast<std::size_t>(i);
            const double want = nonNegative[u] ? w(i) : std::abs(w(i));
            if (!passive[u] && !refused[u] && want > strongest) {
                enter = i;
                strongest = want;
            }
        }
        if (enter < 0) {
            break;
        }
        passive[static_cast<std::size_t>(enter)] = 1;
        // Inner loop: back off along the segment to z until every constrained column in the
        // passive set is positive.
        for (int inner = 0; inner <= m; ++inner) {
            if (!SolvePassive(g, c, passive, z)) {
                passive[static_cast<std::size_t>(enter)] = 0;
                refused[static_cast<std::size_t>(enter)] = 1;
                break;
            }
            double alpha = 1;
            Eigen::Index blocking = -1;
            for (Eigen::Index i = 0; i < m; ++i) {
                const std::size_t u = static_cast<std::size_t>(i);
                if (passive[u] && nonNegative[u] && z(i) <= 0) {
                    const double denominator = x(i) - z(i);
                    const double ratio = denominator > 0 ? x(i) / denominator : 0;
                    if (blocking < 0 || ratio < alpha) {
                        alpha = ratio;
                        blocking = i;
                    }
                }
            }
            if (blocking < 0) {
                x = z;
                break;
            }
            x += alpha * (z - x);
            x(blocking) = 0;
            for (Eigen::Index i = 0; i < m; ++i) {
                const std::size_t u = static_cast<std::size_t>(i);
                if (passive[u] && nonNegative[u] && x(i) <= 0) {
                    passive[u] = 0;
                    x(i) = 0;
                }
            }
        }
    }
    NonNegativeSolution out;
    out.x = x;
    out.value = x.dot(g * x) - 2 * c.dot(x);
    return out;
}

} // namespace vorn::analysis

#include "tests/analysis/benchmark/BoundedPolish.h"

#include "analysis/fit/CurveResiduals.h"
#include "analysis/fit/LeastSquares.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>

namespace vorn::analysis::testing {

namespace {

// The residuals and their Jacobian at one point of the parameters.
class Residuals {
public:
    Residuals(const FitData& data, const ModelLayout& layout)
        : layout_(layout), points_(data.temperatures.size()),
          function_(data, layout, 0, data.temperatures.size()) {
        for (const int size : layout.BlockSizes()) {
            blocks_.emplace_back(points_ * static_cast<std::size_t>(size));
        }
    }

    bool Evaluate(const std::vector<double>& x, Eigen::VectorXd& r, Eigen::MatrixXd& j) {
        const std::vector<const double*> parameters = layout_.Blocks(x);
        std::vector<double*> jacobians;
        for (std::vector<double>& block : blocks_) {
            jacobians.push_back(block.data());
        }
        r.resize(static_cast<Eigen::Index>(points_));
        if (!function_.Evaluate(parameters.data(), r.data(), jacobians.data()) || !r.allFinite()) {
            return false;
        }
        j.resize(static_cast<Eigen::Index>(points_), layout_.Size());
        const std::vector<int> sizes = layout_.BlockSizes();
        Eigen::Index column = 0;
        for (std::size_t b = 0; b < sizes.size(); ++b) {
            for (int q = 0; q < sizes[b]; ++q, ++column) {
                for (std::size_t i = 0; i < points_; ++i) {
                    j(static_cast<Eigen::Index>(i), column) =
                        blocks_[b][i * static_cast<std::size_t>(sizes[b]) +
                                   static_cast<std::size_t>(q)];
                }
            }
        }
        return j.allFinite();
    }

private:
    const ModelLayout& layout_;
    std::size_t points_;
    CurveResiduals function_;
    std::vector<std::vector<double>> blocks_;
};

// Whether parameter i sits on a bound with the gradient pushing it out of the box: there the
// cost falls only outside, and its multiplier (the gradient itself) has the right sign.
bool Blocked(double x, double gradient, const std::array<double, 2>& bound) {
    return (x <= bound[0] && gradient > 0) || (x >= bound[1] && gradient < 0);
}

double ScaleOf(double x, const std::array<double, 2>& bound) {
    if (std::isfinite(bound[0]) && std::isfinite(bound[1])) {
        return bound[1] - bound[0];
    }
    return std::max(std::abs(x), 1.0);
}

// The parameters the step moves: all but those Blocked.
std::vector<Eigen::Index> FreeParameters(const std::vector<double>& x, const Eigen::VectorXd& g,
                                         const std::vector<std::array<double, 2>>& bounds) {
    std::vector<Eigen::Index> free;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!Blocked(x[i], g(static_cast<Eigen::Index>(i)), bounds[i])) {
            free.push_back(static_cast<Eigen::Index>(i));
        }
    }
    return free;
}

// The share of the cost that a Gauss-Newton step of the free parameters would take away, to
// first order: zero where the KKT conditions hold (each free parameter's gradient zero, each
// blocked one's pointing out of the box), and in no parameter's unit.
double KktResidual(const Eigen::MatrixXd& j, const Eigen::VectorXd& r,
                   const std::vector<Eigen::Index>& free, double cost) {
    if (free.empty()) {
        return 0;
    }
    Eigen::MatrixXd columns(j.rows(), static_cast<Eigen::Index>(free.size()));
    for (std::size_t c = 0; c < free.size(); ++c) {
        columns.col(static_cast<Eigen::Index>(c)) = j.col(free[c]);
    }
    const Eigen::VectorXd step = columns.colPivHouseholderQr().solve(-r);
    const double gain = 0.5 * (r.squaredNorm() - (r + columns * step).squaredNorm());
    return std::max(gain, 0.0) / std::max(cost, std::numeric_limits<double>::min());
}

} // namespace

PolishedSolution PolishWithinBounds(const FitData& data, const ModelLayout& layout,
                                    std::vector<double> start, double tolerance,
                                    int maxIterations) {
    const auto bounds = ParameterBounds(data, layout);
    const std::size_t p = start.size();
    // Into the box, and onto a bound that a start (read back from a report, say) misses by its
    // rounding.
    for (std::size_t i = 0; i < p; ++i) {
        const double near = 1e-13 * ScaleOf(start[i], bounds[i]);
        start[i] = std::clamp(start[i], bounds[i][0], bounds[i][1]);
        if (start[i] - bounds[i][0] < near) {
            start[i] = bounds[i][0];
        } else if (bounds[i][1] - start[i] < near) {
            start[i] = bounds[i][1];
        }
    }

    Residuals residuals(data, layout);
    PolishedSolution out;
    std::vector<double> x = std::move(start);
    Eigen::VectorXd r, candidateR;
    Eigen::MatrixXd j, candidateJ;
    if (!residuals.Evaluate(x, r, j)) {
        return out;
    }
    double cost = 0.5 * r.squaredNorm();
    Eigen::VectorXd g = j.transpose() * r;
    // Marquardt's scaling: each column's largest norm seen, so that the damping is invariant to
    // the parameters' units.
    Eigen::VectorXd d = j.colwise().norm().transpose();
    double lambda = 1e-3;
    double nu = 2;
    int small = 0;
    int iteration = 0;
    for (; iteration < maxIterations; ++iteration) {
        const std::vector<Eigen::Index> free = FreeParameters(x, g, bounds);
        if (free.empty()) {
            break;
        }
        const Eigen::Index n = r.size();
        const Eigen::Index f = static_cast<Eigen::Index>(free.size());
        // min |J_F delta + r|^2 + lambda |D_F delta|^2 as one least-squares problem, by QR.
        Eigen::MatrixXd augmented = Eigen::MatrixXd::Zero(n + f, f);
        Eigen::VectorXd rhs = Eigen::VectorXd::Zero(n + f);
        rhs.head(n) = -r;
        const double root = std::sqrt(lambda);
        for (Eigen::Index c = 0; c < f; ++c) {
            augmented.col(c).head(n) = j.col(free[static_cast<std::size_t>(c)]);
            augmented(n + c, c) = root * d(free[static_cast<std::size_t>(c)]);
        }
        const Eigen::VectorXd delta = augmented.colPivHouseholderQr().solve(rhs);

        std::vector<double> candidate = x;
        for (Eigen::Index c = 0; c < f; ++c) {
            const auto i = static_cast<std::size_t>(free[static_cast<std::size_t>(c)]);
            candidate[i] = std::clamp(x[i] + delta(c), bounds[i][0], bounds[i][1]);
        }
        bool accepted = false;
        if (candidate != x && residuals.Evaluate(candidate, candidateR, candidateJ)) {
            const double candidateCost = 0.5 * candidateR.squaredNorm();
            if (candidateCost < cost) {
                Eigen::VectorXd step(static_cast<Eigen::Index>(p));
                for (std::size_t i = 0; i < p; ++i) {
                    step(static_cast<Eigen::Index>(i)) = candidate[i] - x[i];
                }
                const double predicted = -(g.dot(step) + 0.5 * (j * step).squaredNorm());
                const double rho = predicted > 0 ? (cost - candidateCost) / predicted : 0;
                small = cost - candidateCost <= tolerance * cost ? small + 1 : 0;
                x = std::move(candidate);
                r.swap(candidateR);
                j.swap(candidateJ);
                cost = candidateCost;
                g = j.transpose() * r;
                d = d.cwiseMax(j.colwise().norm().transpose());
                lambda *= std::max(1.0 / 3, 1 - std::pow(2 * rho - 1, 3));
                nu = 2;
                accepted = true;
            }
        }
        if (accepted) {
            if (small >= 2) {
                break;
            }
            continue;
        }
        // No step from here lowers the cost even when it is all but a gradient step: the cost is
        // at its rounding.
        lambda *= nu;
        nu *= 2;
        if (lambda > 1e20) {
            break;
        }
    }
    out.iterations = iteration;
    out.kktResidual = KktResidual(j, r, FreeParameters(x, g, bounds), cost);
    out.parameters = std::move(x);
    out.cost = cost;
    out.usable = std::isfinite(cost);
    return out;
}

} // namespace vorn::analysis::testing

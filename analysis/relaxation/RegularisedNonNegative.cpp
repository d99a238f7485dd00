#include "analysis/relaxation/RegularisedNonNegative.h"

#include "analysis/fit/NonNegativeLeastSquares.h"

#include <cmath>
#include <limits>
#include <vector>

namespace vorn::analysis {

namespace {

constexpr double LowestDecade = -6;
constexpr double HighestDecade = 1;
constexpr int StepsPerDecade = 4;
// GCV's effective parameters weighted up, as smoothing-spline practice does against its known
// leaning to too little regularisation: with the non-negativity the columns left at zero do not
// count, so a rough solution of few free columns looks cheap to plain GCV and splits a mode into
// several.
constexpr double GcvParameterWeight = 1.4;

// The problem's normal equations, formed once for every lambda.
struct Normal {
    Eigen::MatrixXd atwa;
    Eigen::VectorXd atwy;
    Eigen::MatrixXd dtd;
    double scale = 1;
};

Normal NormalOf(const Eigen::MatrixXd& a, const Eigen::VectorXd& y, const Eigen::VectorXd& w,
                const Eigen::MatrixXd& d) {
    Normal n;
    const Eigen::MatrixXd wa = w.asDiagonal() * a;
    n.atwa = a.transpose() * wa;
    n.atwy = wa.transpose() * y;
    n.dtd = d.transpose() * d;
    const double trace = n.dtd.trace();
    n.scale = trace > 0 ? n.atwa.trace() / trace : 1;
    return n;
}

RegularisedSolution Solve(const Normal& n, const Eigen::MatrixXd& a, const Eigen::VectorXd& y,
                          const Eigen::VectorXd& w, const Eigen::MatrixXd& d, double lambda) {
    const Eigen::Index m = n.atwa.rows();
    const Eigen::MatrixXd g = n.atwa + lambda * lambda * n.scale * n.dtd;
    const NonNegativeSolution solved =
        SolveNonNegative(g, n.atwy, std::vector<char>(static_cast<std::size_t>(m), 1));
    RegularisedSolution s;
    s.x = solved.x;
    s.lambda = lambda;
    const Eigen::VectorXd r = a * s.x - y;
    s.misfit = r.dot(w.asDiagonal() * r);
    s.roughness = (d * s.x).squaredNorm();
    // tr(H) over the free columns: tr(G_PP^-1 (A'WA)_PP).
    std::vector<Eigen::Index> free;
    for (Eigen::Index j = 0; j < m; ++j) {
        if (s.x(j) > 0) {
            free.push_back(j);
        }
    }
    const auto k = static_cast<Eigen::Index>(free.size());
    if (k > 0) {
        Eigen::MatrixXd gp(k, k), ap(k, k);
        for (Eigen::Index r2 = 0; r2 < k; ++r2) {
            for (Eigen::Index c = 0; c < k; ++c) {
                gp(r2, c) = g(free[r2], free[c]);
                ap(r2, c) = n.atwa(free[r2], free[c]);
            }
        }
        s.effectiveParameters = Eigen::LDLT<Eigen::MatrixXd>(gp).solve(ap).trace();
    }
    return s;
}

// Menger's curvature through three points: 4 area / (product of the sides), signed so that the
// L-curve's corner, where it turns from falling to running along the misfit, is positive.
double Curvature(double x1, double y1, double x2, double y2, double x3, double y3) {
    const double cross = (x2 - x1) * (y3 - y2) - (y2 - y1) * (x3 - x2);
    const double sides =
        std::hypot(x2 - x1, y2 - y1) * std::hypot(x3 - x2, y3 - y2) * std::hypot(x3 - x1, y3 - y1);
    return sides > 0 ? 2 * cross / sides : 0;
}

} // namespace

RegularisedSolution SolveAtLambda(const Eigen::MatrixXd& a, const Eigen::VectorXd& y,
                                  const Eigen::VectorXd& w, const Eigen::MatrixXd& d,
                                  double lambda) {
    return Solve(NormalOf(a, y, w, d), a, y, w, d, lambda);
}

RegularisedSolution SolveRegularised(const Eigen::MatrixXd& a, const Eigen::VectorXd& y,
                                     const Eigen::VectorXd& w, const Eigen::MatrixXd& d,
                                     Regularisation choice, StopPoll& stop) {
    const Normal normal = NormalOf(a, y, w, d);
    const auto rows = static_cast<double>(a.rows());
    std::vector<RegularisedSolution> scan;
    const int steps = static_cast<int>((HighestDecade - LowestDecade) * StepsPerDecade);
    for (int i = 0; i <= steps; ++i) {
        stop.ThrowIfRequested();
        const double lambda =
            std::pow(10.0, LowestDecade + static_cast<double>(i) / StepsPerDecade);
        scan.push_back(Solve(normal, a, y, w, d, lambda));
    }
    std::size_t best = 0;
    if (choice == Regularisation::Gcv) {
        double lowest = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < scan.size(); ++i) {
            const double left = rows - GcvParameterWeight * scan[i].effectiveParameters;
            const double gcv = left > 0 ? rows * scan[i].misfit / (left * left)
                                        : std::numeric_limits<double>::infinity();
            if (gcv < lowest) {
                lowest = gcv;
                best = i;
            }
        }
        return scan[best];
    }
    // The L-curve: the tiny floor keeps an exact fit's log finite.
    auto logOf = [](double v) { return std::log(std::max(v, 1e-300)); };
    double sharpest = -std::numeric_limits<double>::infinity();
    best = scan.size() / 2;
    for (std::size_t i = 1; i + 1 < scan.size(); ++i) {
        const double k = Curvature(logOf(scan[i - 1].misfit), logOf(scan[i - 1].roughness),
                                   logOf(scan[i].misfit), logOf(scan[i].roughness),
                                   logOf(scan[i + 1].misfit), logOf(scan[i + 1].roughness));
        if (k > sharpest) {
            sharpest = k;
            best = i;
        }
    }
    return scan[best];
}

} // namespace vorn::analysis

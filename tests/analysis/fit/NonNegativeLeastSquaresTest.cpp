// Least squares with some coefficients held at zero or above: against the brute force over every
// set of constrained coefficients at zero, the optimality (KKT) conditions at the answer, and the
// columns a glow curve's model has (overlapping peaks on a free level).

#include "analysis/fit/NonNegativeLeastSquares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace vorn::analysis {
namespace {

struct Problem {
    Eigen::MatrixXd g;
    Eigen::VectorXd c;
    std::vector<char> nonNegative;
};

// G = A'WA and c = A'Wy for columns A, positive weights W and data y.
Problem Normal(const Eigen::MatrixXd& a, const Eigen::VectorXd& w, const Eigen::VectorXd& y,
               std::vector<char> nonNegative) {
    return {a.transpose() * w.asDiagonal() * a, a.transpose() * w.asDiagonal() * y,
            std::move(nonNegative)};
}

double Objective(const Problem& p, const Eigen::VectorXd& x) {
    return x.dot(p.g * x) - 2 * p.c.dot(x);
}

// The optimum by trying every set of constrained coefficients held at zero: the unconstrained
// optimum over the rest, kept where its constrained coefficients are not negative. The convex
// problem's answer is one of them.
Eigen::VectorXd BruteForce(const Problem& p) {
    const int m = static_cast<int>(p.g.rows());
    std::vector<int> constrained;
    for (int i = 0; i < m; ++i) {
        if (p.nonNegative[static_cast<std::size_t>(i)]) {
            constrained.push_back(i);
        }
    }
    Eigen::VectorXd best;
    double bestValue = std::numeric_limits<double>::infinity();
    for (unsigned zeros = 0; zeros < (1u << constrained.size()); ++zeros) {
        std::vector<int> open;
        for (int i = 0; i < m; ++i) {
            bool zero = false;
            for (std::size_t k = 0; k < constrained.size(); ++k) {
                zero = zero || (constrained[k] == i && (zeros >> k & 1u));
            }
            if (!zero) {
                open.push_back(i);
            }
        }
        Eigen::VectorXd x = Eigen::VectorXd::Zero(m);
        if (!open.empty()) {
            const int k = static_cast<int>(open.size());
            Eigen::MatrixXd sub(k, k);
            Eigen::VectorXd rhs(k);
            for (int r = 0; r < k; ++r) {
                rhs(r) = p.c(open[static_cast<std::size_t>(r)]);
                for (int q = 0; q < k; ++q) {
                    sub(r, q) =
                        p.g(open[static_cast<std::size_t>(r)], open[static_cast<std::size_t>(q)]);
                }
            }
            const Eigen::VectorXd z = sub.fullPivLu().solve(rhs);
            for (int r = 0; r < k; ++r) {
                x(open[static_cast<std::size_t>(r)]) = z(r);
            }
        }
        bool feasible = true;
        for (const int i : constrained) {
            feasible = feasible && x(i) >= 0;
        }
        if (feasible && Objective(p, x) < bestValue) {
            bestValue = Objective(p, x);
            best = x;
        }
    }
    return best;
}

// Karush-Kuhn-Tucker: every constrained coefficient at zero or above; the gradient of the
// objective's half, c - Gx, zero for the free and the positive ones and not positive for those
// at zero (growing them would not lower the objective).
void ExpectOptimal(const Problem& p, const Eigen::VectorXd& x, double tolerance) {
    const Eigen::VectorXd w = p.c - p.g * x;
    for (Eigen::Index i = 0; i < x.size(); ++i) {
        if (!p.nonNegative[static_cast<std::size_t>(i)] || x(i) > 0) {
            EXPECT_NEAR(w(i), 0, tolerance) << "coefficient " << i;
        } else {
            EXPECT_EQ(x(i), 0) << "coefficient " << i;
            EXPECT_LE(w(i), tolerance) << "coefficient " << i;
        }
    }
}

// Random problems of two kinds, each coefficient constrained or free at random:
// - independent columns of normal entries, data drawn so that about half the constrained
//   coefficients want to be negative;
// - overlapping peaks (a glow curve's heights), neighbours a width or so apart, on a level
//   that is free where there is one, their data of heights of either sign: solving for one
//   peak pushes its neighbours below zero in turn, so that the method must back off several
//   times in one step.
enum class Columns { Independent, OverlappingPeaks };

Problem RandomProblem(Columns kind, int m, std::mt19937& generator) {
    std::normal_distribution<double> normal(0, 1);
    std::uniform_real_distribution<double> uniform(0.5, 2);
    const int n = kind == Columns::Independent ? m + 6 : 60;
    Eigen::MatrixXd a(n, m);
    Eigen::VectorXd w(n), y(n);
    std::vector<char> nonNegative(static_cast<std::size_t>(m));
    if (kind == Columns::Independent) {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < m; ++j) {
                a(i, j) = normal(generator);
            }
            y(i) = normal(generator);
        }
        for (char& c : nonNegative) {
            c = generator() % 4 != 0;
        }
    } else {
        const bool level = generator() % 2 == 0;
        const int peaks = level ? m - 1 : m;
        Eigen::VectorXd heights(m);
        for (int j = 0; j < peaks; ++j) {
            const double centre = 10 + 1.3 * j + 0.3 * normal(generator);
            const double width = 1 + 0.2 * uniform(generator);
            for (int i = 0; i < n; ++i) {
                a(i, j) = std::exp(-0.5 * std::pow((0.5 * i - centre) / width, 2));
            }
            heights(j) = normal(generator);
            nonNegative[static_cast<std::size_t>(j)] = 1;
        }
        if (level) {
            a.col(m - 1).setOnes();
            heights(m - 1) = 0.1 * normal(generator);
            nonNegative[static_cast<std::size_t>(m - 1)] = generator() % 2;
        }
        y = a * heights;
        for (int i = 0; i < n; ++i) {
            y(i) += 0.01 * normal(generator);
        }
    }
    for (int i = 0; i < n; ++i) {
        w(i) = uniform(generator);
    }
    return Normal(a, w, y, nonNegative);
}

TEST(SolveNonNegative, AgreesWithTheBruteForceAndIsOptimal) {
    std::mt19937 generator(20240607);
    for (const Columns kind : {Columns::Independent, Columns::OverlappingPeaks}) {
        int atZero = 0, positive = 0;
        for (int trial = 0; trial < 200; ++trial) {
            const int m = 1 + trial % 9;
            const Problem p = RandomProblem(kind, m, generator);
            SCOPED_TRACE(::testing::Message()
                         << (kind == Columns::Independent ? "independent" : "peaks") << " trial "
                         << trial);
            const NonNegativeSolution got = SolveNonNegative(p.g, p.c, p.nonNegative);
            const Eigen::VectorXd expected = BruteForce(p);
            ASSERT_EQ(got.x.size(), m);
            const double scale = 1 + expected.cwiseAbs().maxCoeff();
            for (int j = 0; j < m; ++j) {
                EXPECT_NEAR(got.x(j), expected(j), 1e-7 * scale) << j;
                if (p.nonNegative[static_cast<std::size_t>(j)]) {
                    (got.x(j) == 0 ? atZero : positive) += 1;
                }
            }
            const double value = Objective(p, expected);
            EXPECT_NEAR(got.value, value, 1e-10 * (1 + std::abs(value)));
            ExpectOptimal(p, got.x, 1e-8 * (1 + p.c.cwiseAbs().maxCoeff()));
        }
        // Both sides of the constraint were met often enough to have been tested.
        EXPECT_GT(atZero, 100);
        EXPECT_GT(positive, 100);
    }
}

// Gaussian peaks 1 K wide at 10, 12 and 14 K (overlapping) and a level, on 41 points from 0 to
// 20 K.
Eigen::MatrixXd PeaksAndLevel() {
    Eigen::MatrixXd a(41, 4);
    for (int i = 0; i < 41; ++i) {
        const double t = 0.5 * i;
        for (int k = 0; k < 3; ++k) {
            a(i, k) = std::exp(-0.5 * std::pow(t - 10 - 2 * k, 2));
        }
        a(i, 3) = 1;
    }
    return a;
}

// A curve made with a negative middle peak and a negative level: the middle height goes to zero,
// the level stays negative (it is free), and the neighbours take up what they can.
TEST(SolveNonNegative, HeightsAWrongCurveWantsNegativeStayAtZero) {
    const Eigen::MatrixXd a = PeaksAndLevel();
    const Eigen::VectorXd y = a * Eigen::Vector4d(1, -0.6, 0.8, -0.05);
    const Problem p = Normal(a, Eigen::VectorXd::Ones(41), y, {1, 1, 1, 0});
    const NonNegativeSolution got = SolveNonNegative(p.g, p.c, p.nonNegative);
    EXPECT_EQ(got.x(1), 0);
    EXPECT_GT(got.x(0), 0);
    EXPECT_GT(got.x(2), 0);
    EXPECT_LT(got.x(3), 0);
    ExpectOptimal(p, got.x, 1e-10);
    const Eigen::VectorXd expected = BruteForce(p);
    EXPECT_LT((got.x - expected).norm(), 1e-10);
    // The value is the weighted sum of squares less y'Wy.
    EXPECT_NEAR(got.value, (a * got.x - y).squaredNorm() - y.squaredNorm(), 1e-12);
}

// Heights that are all positive come back exactly; the value is then -y'Wy plus nothing.
TEST(SolveNonNegative, AnExactPositiveModelComesBack) {
    const Eigen::MatrixXd a = PeaksAndLevel();
    const Eigen::Vector4d truth(1, 0.4, 0.8, 0.05);
    const Eigen::VectorXd y = a * truth;
    const Problem p = Normal(a, Eigen::VectorXd::Ones(41), y, {1, 1, 1, 0});
    const NonNegativeSolution got = SolveNonNegative(p.g, p.c, p.nonNegative);
    EXPECT_LT((got.x - truth).norm(), 1e-10);
    EXPECT_NEAR(got.value, -y.squaredNorm(), 1e-10);
}

// A column the others already explain, a peak entered twice or the level twice: one of the two
// stays at zero, and the rest is the answer of the problem without it. The curve's
// level is below zero, so that the free level has to be found going down from zero, where the
// dependent pair leaves it.
TEST(SolveNonNegative, AColumnTheOthersExplainStaysAtZero) {
    const Eigen::MatrixXd peaks = PeaksAndLevel();
    const struct {
        const char* name;
        std::vector<char> nonNegative; // of the five columns: the four, then the repeated one
        Eigen::VectorXd extra;
        std::vector<int> pair; // the columns of which one stays at zero
    } cases[] = {
        {"a peak twice", {1, 1, 1, 0, 1}, peaks.col(1), {1, 4}},
        {"a free level twice", {1, 1, 1, 0, 0}, peaks.col(3), {3, 4}},
    };
    const Eigen::VectorXd y = peaks * Eigen::Vector4d(1, 0.4, 0.8, -0.3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Eigen::MatrixXd a(41, 5);
        a.leftCols(4) = peaks;
        a.col(4) = c.extra;
        const Problem p = Normal(a, Eigen::VectorXd::Ones(41), y, c.nonNegative);
        const NonNegativeSolution got = SolveNonNegative(p.g, p.c, p.nonNegative);
        ASSERT_EQ(got.x.size(), 5);
        EXPECT_TRUE(got.x(c.pair[0]) == 0 || got.x(c.pair[1]) == 0)
            << got.x(c.pair[0]) << " " << got.x(c.pair[1]);
        EXPECT_NEAR(got.value, -y.squaredNorm(), 1e-9);
        EXPECT_LT((a * got.x - y).norm(), 1e-6);
    }
}

TEST(SolveNonNegative, NoColumnsNoCoefficients) {
    const NonNegativeSolution got = SolveNonNegative(Eigen::MatrixXd(0, 0), Eigen::VectorXd(0), {});
    EXPECT_EQ(got.x.size(), 0);
    EXPECT_EQ(got.value, 0);
}

} // namespace
} // namespace vorn::analysis

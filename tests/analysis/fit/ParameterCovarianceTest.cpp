// The covariance of a solution, (J'J)^-1 over the free parameters: against Eigen's full inverse
// of a Jacobian built here, a straight line's covariance in closed form, the robust loss's
// weights, and the pivoted factorisation's treatment of a parameter that the others determine.

#include "analysis/fit/ParameterCovariance.h"

#include "analysis/fit/CurveResiduals.h"
#include "analysis/fit/PrepareFit.h"
#include "analysis/model/PeakModel.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorn::analysis {
namespace {

constexpr double FirstTemperature = 300;
constexpr double LastTemperature = 600;
constexpr int Points = 61;

// Four columns over 40 points, far from dependent (the condition number of J'J is below 10).
Eigen::MatrixXd WellConditionedJacobian() {
    Eigen::MatrixXd j(40, 4);
    for (int i = 0; i < 40; ++i) {
        const double t = i / 39.0;
        j(i, 0) = 1 + 0.2 * t;
        j(i, 1) = 2 * t - 1;
        j(i, 2) = std::cos(6.2 * t);
        j(i, 3) = std::sin(9.5 * t + 0.4);
    }
    return j;
}

// The inverse of J'J over the columns `free`, by Eigen's LU with full pivoting, spread into a
// matrix over all columns.
Eigen::MatrixXd InverseOver(const Eigen::MatrixXd& j, const std::vector<int>& free) {
    const int m = static_cast<int>(free.size());
    Eigen::MatrixXd sub(j.rows(), m);
    for (int c = 0; c < m; ++c) {
        sub.col(c) = j.col(free[static_cast<std::size_t>(c)]);
    }
    const Eigen::MatrixXd inverse = (sub.transpose() * sub).fullPivLu().inverse();
    Eigen::MatrixXd out = Eigen::MatrixXd::Zero(j.cols(), j.cols());
    for (int r = 0; r < m; ++r) {
        for (int c = 0; c < m; ++c) {
            out(free[static_cast<std::size_t>(r)], free[static_cast<std::size_t>(c)]) =
                inverse(r, c);
        }
    }
    return out;
}

ParameterCovariance Of(const Eigen::MatrixXd& j, const std::vector<int>& free) {
    return CovarianceOfJacobian(j.data(), static_cast<std::size_t>(j.rows()),
                                static_cast<int>(j.cols()), free);
}

// Every element against the expected matrix, relative to the parameters' own standard errors;
// the parameters not in `determined` have no covariance at all.
void ExpectCovariance(const ParameterCovariance& got, const Eigen::MatrixXd& expected,
                      const std::vector<int>& determined, double tolerance) {
    const int size = static_cast<int>(expected.rows());
    ASSERT_EQ(got.determined.size(), static_cast<std::size_t>(size));
    ASSERT_EQ(got.matrix.size(), static_cast<std::size_t>(size * size));
    for (int r = 0; r < size; ++r) {
        const bool wanted = std::find(determined.begin(), determined.end(), r) != determined.end();
        EXPECT_EQ(got.Has(r), wanted) << "parameter " << r;
        for (int c = 0; c < size; ++c) {
            const bool both =
                wanted && std::find(determined.begin(), determined.end(), c) != determined.end();
            if (!both) {
                EXPECT_EQ(got.At(r, c), 0) << r << ", " << c;
                continue;
            }
            const double unit = std::sqrt(expected(r, r) * expected(c, c));
            EXPECT_NEAR(got.At(r, c), expected(r, c), tolerance * unit) << r << ", " << c;
        }
    }
}

TEST(CovarianceOfJacobian, IsTheInverseOfTheNormalMatrixOverTheFreeParameters) {
    const Eigen::MatrixXd j = WellConditionedJacobian();
    const struct {
        const char* name;
        std::vector<int> free;
    } cases[] = {
        {"all free", {0, 1, 2, 3}},
        {"the second held", {0, 2, 3}},
        {"the first and last held", {1, 2}},
        {"one free", {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectCovariance(Of(j, c.free), InverseOver(j, c.free), c.free, 1e-10);
    }
}

// A nearly dependent column, 1 - R^2 of order 1e-7 on the others, is still determined: its
// large variance is the inverse's, not a refusal.
TEST(CovarianceOfJacobian, KeepsANearlyDependentParameter) {
    Eigen::MatrixXd j = WellConditionedJacobian();
    for (int i = 0; i < j.rows(); ++i) {
        j(i, 3) = j(i, 0) - 2 * j(i, 2) + 1e-3 * std::cos(23.0 * i);
    }
    const std::vector<int> all = {0, 1, 2, 3};
    const Eigen::MatrixXd expected = InverseOver(j, all);
    ASSERT_GT(expected(3, 3), 1e4 * InverseOver(WellConditionedJacobian(), all)(3, 3));
    ExpectCovariance(Of(j, all), expected, all, 1e-7);
}

// A parameter the others determine exactly gets no covariance, and the rest get that of the
// problem with it held. Which of a dependent set goes is the factorisation's choice (two equal
// columns are equally explained by each other); that exactly one goes, and what the rest get,
// is not.
TEST(CovarianceOfJacobian, AParameterTheOthersDetermineIsHeld) {
    const Eigen::MatrixXd base = WellConditionedJacobian();
    const struct {
        const char* name;
        std::vector<int> dependent; // the columns of which exactly one goes
        std::vector<int> free;
        std::vector<double> combination; // column 4 as a combination of columns 0 to 3
    } cases[] = {
        {"a column twice another", {1, 4}, {0, 1, 2, 3, 4}, {0, 2, 0, 0}},
        {"a column of three others", {0, 2, 3, 4}, {0, 1, 2, 3, 4}, {0.5, 0, -1.5, 2}},
        {"of two others, a third held", {0, 3, 4}, {0, 2, 3, 4}, {1, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Eigen::MatrixXd j(base.rows(), 5);
        j.leftCols(4) = base;
        j.col(4) = base * Eigen::Map<const Eigen::Vector4d>(c.combination.data());
        const ParameterCovariance got = Of(j, c.free);
        std::vector<int> gone;
        for (const int d : c.dependent) {
            if (!got.Has(d)) {
                gone.push_back(d);
            }
        }
        ASSERT_EQ(gone.size(), 1u);
        std::vector<int> kept;
        for (const int f : c.free) {
            if (f != gone.front()) {
                kept.push_back(f);
            }
        }
        ExpectCovariance(got, InverseOver(j, kept), kept, 1e-8);
    }
}

// An empty peak's Tm and E move nothing: zero columns, which have no covariance, and leave the
// others theirs.
TEST(CovarianceOfJacobian, ZeroColumnsHaveNone) {
    Eigen::MatrixXd j(40, 5);
    j.leftCols(2) = WellConditionedJacobian().leftCols(2);
    j.col(2).setZero();
    j.col(3) = WellConditionedJacobian().col(3);
    j.col(4).setZero();
    const std::vector<int> kept = {0, 1, 3};
    ExpectCovariance(Of(j, {0, 1, 2, 3, 4}), InverseOver(j, kept), kept, 1e-10);
}

TEST(CovarianceOfJacobian, NothingFromAJacobianThatIsNotFinite) {
    Eigen::MatrixXd j = WellConditionedJacobian();
    j(7, 2) = std::nan("");
    const ParameterCovariance got = Of(j, {0, 1, 2, 3});
    EXPECT_TRUE(
        std::none_of(got.determined.begin(), got.determined.end(), [](char d) { return d != 0; }));
    EXPECT_TRUE(std::all_of(got.matrix.begin(), got.matrix.end(), [](double v) { return v == 0; }));
}

// Evenly spaced points, every third averaging three readings (weight sqrt 3): two peaks on a
// level with a ripple; least squares.
FitData PeaksOnABackground(Background background, bool robust) {
    FittedPoints points;
    points.heatingStart = FirstTemperature;
    points.fitFrom = FirstTemperature;
    points.fitTo = LastTemperature;
    const PeakModel low({400, 0.6, 1.0, 1}, FirstTemperature);
    const PeakModel high({500, 0.9, 1.4, 1}, FirstTemperature);
    for (int i = 0; i < Points; ++i) {
        const double t = FirstTemperature + 5 * i;
        points.temperatures.push_back(t);
        // A ripple, so that the residuals of a robust fit differ from point to point.
        points.values.push_back(low.Evaluate(t, nullptr) + high.Evaluate(t, nullptr) + 0.05 +
                                0.02 * std::sin(t / 7));
        points.multiplicity.push_back(i % 3 == 0 ? 3 : 1);
    }
    return MakeFitData(points, Kinetics::FirstOrder, background, Likelihood::LeastSquares, robust);
}

// The Jacobian of the weighted residuals w (model - y) by central differences of the model
// values, extrapolated (Richardson) from steps h and h/2.
Eigen::MatrixXd NumericJacobian(const FitData& data, const ModelLayout& layout,
                                const std::vector<double>& p) {
    const std::size_t n = data.temperatures.size();
    Eigen::MatrixXd j(static_cast<Eigen::Index>(n), layout.Size());
    for (int c = 0; c < layout.Size(); ++c) {
        const double h = 1e-4 * std::max(std::abs(p[static_cast<std::size_t>(c)]), 0.1);
        auto difference = [&](double step) {
            std::vector<double> up = p, down = p;
            up[static_cast<std::size_t>(c)] += step;
            down[static_cast<std::size_t>(c)] -= step;
            const std::vector<double> above = ModelValues(data, layout, up);
            const std::vector<double> below = ModelValues(data, layout, down);
            Eigen::VectorXd d(static_cast<Eigen::Index>(n));
            for (std::size_t i = 0; i < n; ++i) {
                d(static_cast<Eigen::Index>(i)) =
                    data.weights[i] * (above[i] - below[i]) / (2 * step);
            }
            return d;
        };
        j.col(c) = (4 * difference(h / 2) - difference(h)) / 3;
    }
    return j;
}

std::vector<FixedSlot> Held(const std::vector<int>& slots, const std::vector<double>& p) {
    std::vector<FixedSlot> fixed;
    for (const int s : slots) {
        fixed.push_back({s, p[static_cast<std::size_t>(s)]});
    }
    return fixed;
}

// The solution's covariance against the inverse of J'J of a Jacobian by differences: each
// peak's block and the background's columns where they belong, held parameters left out.
TEST(SolutionCovariance, MatchesTheInverseOfANumericNormalMatrix) {
    const struct {
        const char* name;
        Background background;
        std::vector<double> backgroundParameters;
        std::vector<int> held;
    } cases[] = {
        {"no background, all free", Background::None, {}, {}},
        {"constant background, all free", Background::Constant, {0.04}, {}},
        {"linear background, the second peak's E held", Background::Linear, {0.04, 0.07}, {5}},
        {"exponential background, the first peak held",
         Background::Exponential,
         {0.04, 0.03, 60},
         {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FitData data = PeaksOnABackground(c.background, false);
        const ModelLayout layout(2, Kinetics::FirstOrder, c.background);
        std::vector<double> p = {402, 0.58, 1.02, 497, 0.93, 1.37};
        p.insert(p.end(), c.backgroundParameters.begin(), c.backgroundParameters.end());
        ASSERT_EQ(static_cast<int>(p.size()), layout.Size());
        std::vector<int> free;
        for (int i = 0; i < layout.Size(); ++i) {
            if (std::find(c.held.begin(), c.held.end(), i) == c.held.end()) {
                free.push_back(i);
            }
        }
        const Eigen::MatrixXd expected = InverseOver(NumericJacobian(data, layout, p), free);
        ExpectCovariance(SolutionCovariance(data, layout, p, Held(c.held, p)), expected, free,
                         1e-6);
    }
}

// A straight line through n evenly spaced points of unit weight, in the background's
// coordinates (its values at the two ends): Var = 2 (2n - 1) / (n (n + 1)) at either end and
// Cov = -2 (n - 2) / (n (n + 1)) between them; a constant's variance is 1/n. Here the line lies
// under a peak held whole, whose columns are then no part of the problem.
TEST(SolutionCovariance, AStraightLineUnderAHeldPeakHasItsClosedForm) {
    FittedPoints points;
    points.heatingStart = FirstTemperature;
    points.fitFrom = FirstTemperature;
    points.fitTo = LastTemperature;
    const PeakModel peak({450, 1, 1.2, 1}, FirstTemperature);
    for (int i = 0; i < Points; ++i) {
        const double t = FirstTemperature + (LastTemperature - FirstTemperature) * i / (Points - 1);
        points.temperatures.push_back(t);
        points.values.push_back(peak.Evaluate(t, nullptr) + 0.1);
        points.multiplicity.push_back(1);
    }
    const double n = Points;
    const struct {
        Background background;
        std::vector<double> levels;
        Eigen::MatrixXd expected;
    } cases[] = {
        {Background::Constant, {0.1}, Eigen::MatrixXd::Constant(1, 1, 1 / n)},
        {Background::Linear,
         {0.1, 0.1},
         (Eigen::MatrixXd(2, 2) << 2 * (2 * n - 1), -2 * (n - 2), -2 * (n - 2), 2 * (2 * n - 1))
                 .finished() /
             (n * (n + 1))},
    };
    for (const auto& c : cases) {
        const FitData data = MakeFitData(points, Kinetics::FirstOrder, c.background,
                                         Likelihood::LeastSquares, false);
        const ModelLayout layout(1, Kinetics::FirstOrder, c.background);
        std::vector<double> p = {450, 1 / data.scale, 1.2};
        p.insert(p.end(), c.levels.begin(), c.levels.end());
        const ParameterCovariance got = SolutionCovariance(data, layout, p, Held({0, 1, 2}, p));
        const int size = static_cast<int>(c.levels.size());
        Eigen::MatrixXd expected = Eigen::MatrixXd::Zero(3 + size, 3 + size);
        expected.bottomRightCorner(size, size) = c.expected;
        std::vector<int> determined;
        for (int i = 0; i < size; ++i) {
            determined.push_back(3 + i);
        }
        ExpectCovariance(got, expected, determined, 1e-12);
    }
}

// The soft-L1 loss weighs each row by sqrt(rho'(r^2)) = (1 + r^2/a^2)^(-1/4): a constant
// background's variance is then 1 / sum w^2 (1 + r^2/a^2)^(-1/2), r = w (level - y).
TEST(SolutionCovariance, TheRobustLossWeighsEachPoint) {
    FitData data = PeaksOnABackground(Background::Constant, true);
    data.robustScale = 0.01;
    const ModelLayout layout(2, Kinetics::FirstOrder, Background::Constant);
    const std::vector<double> p = {400, 0.6, 1.0, 500, 0.9, 1.4, 0.03};
    const std::vector<FixedSlot> peaksHeld = Held({0, 1, 2, 3, 4, 5}, p);
    const std::vector<double> model = ModelValues(data, layout, p);
    const double a2 = data.robustScale * data.robustScale;
    double information = 0;
    for (std::size_t i = 0; i < model.size(); ++i) {
        const double r = data.weights[i] * (model[i] - data.values[i]);
        information += data.weights[i] * data.weights[i] / std::sqrt(1 + r * r / a2);
    }
    const ParameterCovariance robust = SolutionCovariance(data, layout, p, peaksHeld);
    ASSERT_TRUE(robust.Has(6));
    EXPECT_NEAR(robust.At(6, 6) * information, 1, 1e-12);
    // Without the loss every point counts whole: the level is known better.
    data.robust = false;
    EXPECT_LT(SolutionCovariance(data, layout, p, peaksHeld).At(6, 6), 0.9 * robust.At(6, 6));
}

} // namespace
} // namespace vorn::analysis

// The test tree's own bounded solver, which the measured curves' references are polished with:
// a parameter whose gradient pushes it against its bound ends exactly there, with the KKT
// conditions holding and at the optimum Ceres finds with that parameter held; one whose
// gradient pulls it off a bound it starts on leaves it, for the interior optimum.

#include "tests/analysis/benchmark/BoundedPolish.h"

#include "analysis/fit/LeastSquares.h"
#include "analysis/fit/PrepareFit.h"
#include "analysis/model/PeakModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorn::analysis {
namespace {

// One first-order peak from 300 to 500 K with a ripple, so that no fit is exact, fitted by
// least squares without a background: parameters (Tm, Im, E).
FitData OnePeak(double tm, double e) {
    const PeakModel peak({tm, 1.0, e, 1}, 300);
    FittedPoints points;
    points.heatingStart = 300;
    points.fitFrom = 300;
    points.fitTo = 500;
    for (double t = 300; t <= 500; t += 1) {
        points.temperatures.push_back(t);
        points.values.push_back((peak.Evaluate(t, nullptr) + 0.01) * (1 + 0.02 * std::sin(t / 5)));
        points.multiplicity.push_back(1);
    }
    return MakeFitData(points, Kinetics::FirstOrder, Background::None, Likelihood::LeastSquares,
                       false);
}

constexpr int Energy = 2;

TEST(BoundedPolish, EndsOnTheBoundItsGradientPushesAgainst) {
    // Narrower than 5 eV allows.
    const FitData data = OnePeak(420, 6.5);
    const ModelLayout layout = LayoutOf(data, 1);
    const testing::PolishedSolution polished =
        testing::PolishWithinBounds(data, layout, {410, 0.8, 3});
    ASSERT_TRUE(polished.usable);
    EXPECT_EQ(polished.parameters[Energy], MaxActivationEnergy);
    EXPECT_LT(polished.kktResidual, 1e-12);
    const Solution held =
        SolveWithinBounds(data, layout, polished.parameters, {{Energy, MaxActivationEnergy}},
                          nullptr, FinalSolve, Precision::Final);
    ASSERT_TRUE(held.usable);
    EXPECT_NEAR(polished.cost / held.cost, 1, 1e-12);
}

TEST(BoundedPolish, LeavesABoundItsGradientPullsFrom) {
    const FitData data = OnePeak(420, 1.2);
    const ModelLayout layout = LayoutOf(data, 1);
    // Tm on the last temperature, the peak's maximum far below it.
    const testing::PolishedSolution polished =
        testing::PolishWithinBounds(data, layout, {500, 0.8, 1.2});
    ASSERT_TRUE(polished.usable);
    EXPECT_NEAR(polished.parameters[0], 420, 1);
    EXPECT_LT(polished.kktResidual, 1e-12);
    const Solution inside =
        SolveWithinBounds(data, layout, {421, 1, 1.2}, {}, nullptr, FinalSolve, Precision::Final);
    ASSERT_TRUE(inside.usable);
    EXPECT_NEAR(polished.cost / inside.cost, 1, 1e-12);
}

} // namespace
} // namespace vorn::analysis

// The solve's finish at the bounds: small fits whose optimum has a parameter on its bound (a
// background's level held at zero that would go below, an energy held at its largest, with a
// parameter the user holds as well) or a start on a bound that the optimum leaves. Ceres'
// bounded solve alone stops short of each; the finish reaches the optimum that an interior solve
// with the bound parameters held finds, where the KKT conditions hold.

#include "analysis/fit/LeastSquares.h"

#include "analysis/fit/BoundFinish.h"
#include "analysis/fit/PrepareFit.h"
#include "analysis/model/PeakModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorn::analysis {
namespace {

constexpr double First = 300;
constexpr double Last = 560;

// Two overlapping first-order peaks on a constant `level` and an exponential rise, with a
// ripple so that no fit is exact: a curve of counts (its background held at zero or above),
// fitted by least squares with an exponential background, parameters
// (Tm1, Im1, E1, Tm2, Im2, E2, a, y1, c).
struct Shape {
    double level = 0;
    double secondTm = 450;
    double secondE = 1.3;
};

FitData CurveOf(const Shape& shape) {
    const PeakModel low({400, 0.6, 1.0, 1}, First);
    const PeakModel high({shape.secondTm, 1.0, shape.secondE, 1}, First);
    FittedPoints points;
    points.heatingStart = First;
    points.fitFrom = First;
    points.fitTo = Last;
    for (double t = First; t <= Last; t += 2) {
        const double y = (low.Evaluate(t, nullptr) + high.Evaluate(t, nullptr) + shape.level +
                          0.1 * std::exp((t - Last) / 40)) *
                         (1 + 0.03 * std::sin(t / 7));
        points.temperatures.push_back(t);
        points.values.push_back(1000 * y);
        points.multiplicity.push_back(1);
    }
    FitData data = MakeFitData(points, Kinetics::FirstOrder, Background::Exponential,
                               Likelihood::LeastSquares, false);
    data.nonNegativeBackground = true;
    return data;
}

constexpr int Level = 6; // a's index
constexpr int SecondTm = 3;
constexpr int SecondE = 5;
constexpr int FirstE = 2;

struct FinishCase {
    const char* name;
    Shape shape;
    std::vector<double> start;
    std::vector<FixedSlot> fixed; // the user's
    // The parameters on their bound at the optimum; with them held, an interior solve from
    // `nearOptimum` finds the optimum itself.
    std::vector<FixedSlot> onBound;
    std::vector<double> nearOptimum;
};

// clang-format off
const FinishCase FinishCases[] = {
    // The curve's level is below zero: a stays at zero, its gradient pointing down.
    {"a background level held at zero",
     {-0.02, 450, 1.3},
     {405, 0.55, 1.05, 445, 0.9, 1.25, 0, 0.05, 60},
     {},
     {{Level, 0}},
     {400.8, 0.59, 1.05, 450.2, 1.0, 1.36, 0, 0.083, 24}},
    // A peak narrower than 5 eV allows, on a level of zero: E and a on their bounds.
    {"an energy at its largest and a level at zero",
     {0, 450, 6.0},
     {405, 0.55, 1.05, 445, 0.9, 3, 0.01, 0.05, 60},
     {},
     {{SecondE, MaxActivationEnergy}, {Level, 0}},
     {400.3, 0.586, 1.013, 449.9, 0.9, 5, 0, 0.1, 35}},
    // The second peak's maximum lies beyond the data: the bounded solve runs its Tm onto the
    // last temperature, and there it stops; the optimum is a wider peak inside.
    {"a peak's Tm run onto the end of the data and back",
     {0, 570, 1.3},
     {405, 0.55, 1.05, 540, 0.9, 1.3, 0.01, 0.05, 60},
     {},
     {},
     {400.3, 0.62, 1.015, 548.4, 0.24, 1.83, 0.0011, 0.85, 24}},
    // The first peak's E held by the user, off its fitted value: the background's level, which
    // the optimum without it holds at zero, then rises above it.
    {"an energy at its largest beside an energy the user holds",
     {0, 450, 6.0},
     {405, 0.55, 1.1, 445, 0.9, 3, 0, 0.05, 60},
     {{FirstE, 1.1}},
     {{SecondE, MaxActivationEnergy}},
     {400.3, 0.6, 1.1, 449.9, 0.9, 5, 0.004, 0.097, 33}},
};
// clang-format on

std::vector<FixedSlot> Joined(std::vector<FixedSlot> a, const std::vector<FixedSlot>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(SolveFrom, FinishesAtTheOptimumOnTheBounds) {
    for (const FinishCase& c : FinishCases) {
        SCOPED_TRACE(c.name);
        const FitData data = CurveOf(c.shape);
        const ModelLayout layout = LayoutOf(data, 2);
        const auto bounds = ParameterBounds(data, layout);

        const Solution optimum =
            SolveWithinBounds(data, layout, c.nearOptimum, Joined(c.fixed, c.onBound), nullptr,
                              FinalSolve, Precision::Final);
        ASSERT_TRUE(optimum.usable);
        // It is the optimum: every free parameter's gradient vanishes (a change of the parameter
        // by its own size, or by its box where that is narrower, changes the cost by less than a
        // millionth to first order), each one on its bound has its gradient pointing out, and
        // no other parameter sits on a bound.
        const std::vector<double> g = CostGradient(data, layout, optimum.parameters);
        ASSERT_EQ(g.size(), optimum.parameters.size());
        for (std::size_t i = 0; i < g.size(); ++i) {
            const int index = static_cast<int>(i);
            auto heldAt = [index](const std::vector<FixedSlot>& slots) {
                return std::find_if(slots.begin(), slots.end(),
                                    [index](const FixedSlot& s) { return s.index == index; });
            };
            if (heldAt(c.fixed) != c.fixed.end()) {
                continue;
            }
            const auto bound = heldAt(c.onBound);
            if (bound == c.onBound.end()) {
                const double size = std::min(bounds[i][1] - bounds[i][0],
                                             std::max(std::abs(optimum.parameters[i]), 1.0));
                EXPECT_LT(std::abs(g[i]) * size, 1e-6 * optimum.cost) << i;
                EXPECT_GT(optimum.parameters[i], bounds[i][0]) << i;
                EXPECT_LT(optimum.parameters[i], bounds[i][1]) << i;
            } else {
                EXPECT_GT(bound->value == bounds[i][0] ? g[i] : -g[i], 0) << i;
            }
        }

        for (const Precision precision : {Precision::Search, Precision::Final}) {
            SCOPED_TRACE(precision == Precision::Final ? "final" : "search");
            const double reached = precision == Precision::Final ? 1e-12 : 1e-8;
            const Solution plain =
                SolveWithinBounds(data, layout, c.start, c.fixed, nullptr, FinalSolve, precision);
            ASSERT_TRUE(plain.usable);
            EXPECT_GT(plain.cost, optimum.cost * (1 + 1e-4));

            const Solution finished =
                SolveFrom(data, layout, c.start, c.fixed, nullptr, FinalSolve, precision);
            ASSERT_TRUE(finished.usable);
            EXPECT_NEAR(finished.cost / optimum.cost, 1, reached);
            for (std::size_t i = 0; i < finished.parameters.size(); ++i) {
                EXPECT_NEAR(finished.parameters[i], optimum.parameters[i],
                            1e3 * std::sqrt(reached) *
                                std::max(1.0, std::abs(optimum.parameters[i])))
                    << i;
            }
            for (const FixedSlot& slot : Joined(c.fixed, c.onBound)) {
                EXPECT_EQ(finished.parameters[static_cast<std::size_t>(slot.index)], slot.value)
                    << slot.index;
            }
        }
    }
}

// Which parameters the finish holds: those on a bound (or within a rounding of it) whose
// gradient points out of the box, at the bound's value; not one whose gradient points in, not
// one inside, not one the user holds.
TEST(ActiveBounds, HoldsWhereTheMultiplierHasTheRightSign) {
    constexpr double Open = std::numeric_limits<double>::infinity();
    const std::vector<std::array<double, 2>> bounds = {{0, 10}, {0, 10},   {0, 10}, {0, 10},
                                                       {0, 10}, {0, Open}, {0, 10}, {0, 10}};
    const std::vector<double> parameters = {0, 0, 10, 10, 5, 1e-10, 1e-6, 0};
    const std::vector<double> gradient = {1, -1, -1, 1, 1, 2, 2, 3};
    const std::vector<FixedSlot> fixed = {{7, 0}};
    const std::vector<FixedSlot> active = ActiveBounds(parameters, gradient, bounds, fixed);
    ASSERT_EQ(active.size(), 3u);
    EXPECT_EQ(active[0].index, 0);
    EXPECT_EQ(active[0].value, 0);
    EXPECT_EQ(active[1].index, 2);
    EXPECT_EQ(active[1].value, 10);
    EXPECT_EQ(active[2].index, 5);
    EXPECT_EQ(active[2].value, 0);
}

} // namespace
} // namespace vorn::analysis

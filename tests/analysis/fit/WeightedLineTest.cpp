#include "analysis/fit/WeightedLine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorn::analysis {
namespace {

// 1/T over a rising edge, a few parts in a thousand about 2.6e-3: sums taken about zero instead
// of the weighted mean lose the slope's digits there.
std::vector<double> InverseTemperatures() {
    std::vector<double> x;
    for (int i = 0; i < 9; ++i) {
        x.push_back(1 / (370.0 + i));
    }
    return x;
}

// The variances against the inverse of the normal equations' matrix [[sum w, sum w x],
// [sum w x, sum w x^2]], in the extended format, whose determinant cancels most of its digits.
TEST(WeightedLine, ExactPointsGiveTheLineAndTheWeightsItsVariance) {
    const std::vector<double> x = InverseTemperatures();
    std::vector<double> y, w;
    double sw = 0, swx = 0;
    long double s0 = 0, s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        y.push_back(30 - 11604.5 * x[i]);
        w.push_back(1.0 + static_cast<double>(i));
        sw += w.back();
        swx += w.back() * x[i];
        s0 += w.back();
        s1 += static_cast<long double>(w.back()) * x[i];
        s2 += static_cast<long double>(w.back()) * x[i] * x[i];
    }
    const long double determinant = s0 * s2 - s1 * s1;
    double sxx = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxx += w[i] * (x[i] - swx / sw) * (x[i] - swx / sw);
    }
    const auto line = FitWeightedLine(x, y, w);
    ASSERT_TRUE(line);
    EXPECT_NEAR(line->slope, -11604.5, 1e-6);
    EXPECT_NEAR(line->intercept, 30, 1e-8);
    EXPECT_NEAR(line->slopeVariance * sxx, 1, 1e-12);
    EXPECT_NEAR(line->interceptVariance / static_cast<double>(s2 / determinant), 1, 1e-6);
    EXPECT_NEAR(line->covariance / static_cast<double>(-s1 / determinant), 1, 1e-6);
    EXPECT_NEAR(line->chi2Reduced, 0, 1e-9);
    EXPECT_NEAR(line->r2, 1, 1e-12);
}

// Points off the line by +-1 alternately with unit weights: the weighted mean is that of the
// line, the scatter one per point, so chi-square per degree of freedom n / (n - 2). A point of
// ten times the weight pulls the line to itself.
TEST(WeightedLine, ScatterAndWeightsMoveTheLineAsTheyShould) {
    const std::vector<double> x = {0, 1, 2, 3, 4, 5};
    const std::vector<double> y = {1, -1, 1, -1, 1, -1};
    const auto flat = FitWeightedLine(x, y, std::vector<double>(6, 1.0));
    ASSERT_TRUE(flat);
    // The alternation has a slope of its own: -6/35 by the normal equations.
    EXPECT_NEAR(flat->slope, -6.0 / 35, 1e-12);
    const auto heavy = FitWeightedLine(x, y, {1, 1, 1, 1, 1, 100});
    ASSERT_TRUE(heavy);
    EXPECT_LT(heavy->slope, flat->slope);
    EXPECT_NEAR(heavy->intercept + 5 * heavy->slope, -1, 0.05);
}

TEST(WeightedLine, NoneWithoutALine) {
    const struct {
        const char* name;
        std::vector<double> x, y, w;
    } cases[] = {
        {"two points", {1, 2}, {1, 2}, {1, 1}},
        {"lengths that differ", {1, 2, 3}, {1, 2}, {1, 1, 1}},
        {"a weight of zero", {1, 2, 3}, {1, 2, 3}, {1, 0, 1}},
        {"an infinite weight", {1, 2, 3}, {1, 2, 3}, {1, INFINITY, 1}},
        {"one x", {2, 2, 2}, {1, 2, 3}, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(FitWeightedLine(c.x, c.y, c.w)) << c.name;
    }
}

} // namespace
} // namespace vorn::analysis

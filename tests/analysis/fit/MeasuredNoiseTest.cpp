// The noise of a curve measured without a model: its variance against its level from the fourth
// differences of neighbouring points. Raw counts must read as counting noise (variance = level),
// counts of a reader's gain as that multiple, a smoothed curve as far less, a current's noise as
// one size at every level; a spike must not count as noise.

#include "analysis/fit/MeasuredNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace vorn::analysis {
namespace {

// A glow peak of 1e5 counts at its top on a dark count of 5, over 1000 points.
double Mean(int i) {
    return 5 + 1e5 * std::exp(-0.5 * std::pow((i - 500) / 60.0, 2));
}

std::vector<double> Curve(const std::function<double(double, std::mt19937&)>& draw) {
    std::mt19937 generator(7);
    std::vector<double> y;
    for (int i = 0; i < 1000; ++i) {
        y.push_back(draw(Mean(i), generator));
    }
    return y;
}

double Poisson(double mean, std::mt19937& g) {
    return static_cast<double>(std::poisson_distribution<long>(mean)(g));
}

TEST(MeasureNoise, TellsTheKindOfNoise) {
    struct Case {
        const char* name;
        std::vector<double> values;
        double ratio;     // the variance per count expected
        double tolerance; // relative
        bool counting;
    };
    std::vector<double> smoothed = Curve(Poisson);
    for (std::size_t i = 2; i + 2 < smoothed.size(); ++i) {
        smoothed[i] =
            (smoothed[i - 2] + smoothed[i - 1] + smoothed[i] + smoothed[i + 1] + smoothed[i + 2]) /
            5;
    }
    const Case cases[] = {
        {"raw counts", Curve(Poisson), 1.0, 0.1, true},
        // A reader whose count is three photons' worth: variance 3 x level (the estimate of one
        // curve scatters by some 10 %).
        {"counts of a gain of 3",
         Curve([](double m, std::mt19937& g) { return 3 * Poisson(m / 3, g); }), 3.0, 0.2, true},
        // A smoothed curve's neighbours share their noise: far below a count's (a running mean of
        // five points cuts the fourth difference's variance to a few per cent).
        {"counts smoothed over five points", smoothed, 0.0, 0.1, true},
        // Noise of one size at every level grows with no power of it.
        {"a current's noise", Curve([](double m, std::mt19937& g) {
             return m + std::normal_distribution<double>(0, 30)(g);
         }),
         -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeasuredNoise noise = MeasureNoise(c.values);
        ASSERT_FALSE(noise.levels.empty());
        ASSERT_TRUE(noise.poissonRatio && noise.meanVariance);
        if (c.ratio > 0) {
            EXPECT_NEAR(*noise.poissonRatio, c.ratio, c.tolerance * c.ratio);
        } else if (c.ratio == 0) {
            EXPECT_LT(*noise.poissonRatio, c.tolerance);
        }
        if (c.counting && c.ratio > 0) {
            ASSERT_TRUE(noise.exponent);
            EXPECT_NEAR(*noise.exponent, 1, 0.15);
        }
        EXPECT_EQ(noise.ProportionalToLevel(), c.counting);
    }
}

// A spike is no noise; averages of m points read have 1/m of a point's variance, and the noise is
// given per point read; fewer points than the groups need leave it unmeasured.
TEST(MeasureNoise, SpikesAveragesAndShortCurves) {
    std::vector<double> spiked = Curve(Poisson);
    for (const int at : {100, 300, 700, 900}) {
        spiked[static_cast<std::size_t>(at)] += 1e4;
    }
    EXPECT_NEAR(*MeasureNoise(spiked).poissonRatio, 1, 0.12);

    // Averages of four raw counts each.
    std::mt19937 generator(3);
    std::vector<double> averaged;
    for (int i = 0; i < 1000; ++i) {
        double sum = 0;
        for (int j = 0; j < 4; ++j) {
            sum += Poisson(Mean(i), generator);
        }
        averaged.push_back(sum / 4);
    }
    EXPECT_NEAR(*MeasureNoise(averaged, std::vector<double>(1000, 4.0)).poissonRatio, 1, 0.1);
    EXPECT_NEAR(*MeasureNoise(averaged).poissonRatio, 0.25, 0.03);

    const std::vector<double> few(40, 100.0);
    const MeasuredNoise none = MeasureNoise(few);
    EXPECT_TRUE(none.levels.empty());
    EXPECT_FALSE(none.poissonRatio);
    EXPECT_FALSE(none.VarianceAt(100));
}

// The variance at a level: the groups' interpolated in the logarithms, held beyond the ends.
TEST(MeasureNoise, VarianceBetweenAndBeyondTheLevels) {
    MeasuredNoise noise;
    noise.levels = {{10, 10, 50}, {1000, 1000, 50}};
    EXPECT_NEAR(*noise.VarianceAt(100), 100, 1e-9);
    EXPECT_NEAR(*noise.VarianceAt(1), 10, 1e-12);
    EXPECT_NEAR(*noise.VarianceAt(1e5), 1000, 1e-12);
}

} // namespace
} // namespace vorn::analysis

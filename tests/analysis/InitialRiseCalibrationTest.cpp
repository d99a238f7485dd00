// The initial rise's estimate of E and its standard error, judged over many noisy copies of exact
// first-order glow curves (the rate equation integrated, nothing of the fit's closed forms):
// the truth within one standard error as often as a standard error promises, and the known bias
// of the trap's emptying held to the fraction of a standard error that the choice of the points'
// top allows. On a curve without noise the estimate lies within a third of a per cent below E.

#include "analysis/FitCurve.h"

#include "tests/analysis/benchmark/ExactGlowCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace vorn::analysis {
namespace {

using testing::TrueLevel;

enum class Noise { None, Gaussian, Poisson };

struct RiseCase {
    const char* name;
    // The first level's initial rise is judged; a second one, above it, overlaps its high side.
    std::vector<TrueLevel> levels;
};

// Peaks of 0.6 to 1.8 eV between 330 and 480 K, heated at 1 K/s, a point every quarter kelvin
// from 120 K below the first peak to 60 K above the last.
// clang-format off
const RiseCase RiseCases[] = {
    {"low and shallow", {{330, 1, 0.6}}},
    {"0.8 eV", {{380, 1, 0.8}}},
    {"1.2 eV", {{420, 1, 1.2}}},
    {"deep and narrow", {{480, 1, 1.8}}},
    {"wide", {{450, 1, 1.0}}},
    {"beside a second peak", {{380, 1, 1.0}, {440, 0.7, 1.3}}},
};
// clang-format on

constexpr int Copies = 100;
constexpr double GaussianNoise = 0.005; // of the highest peak
constexpr double PoissonHeight = 5000;  // counts at the highest peak

std::vector<double> Temperatures(const RiseCase& c) {
    std::vector<double> t;
    for (double x = c.levels.front().tm - 120; x <= c.levels.back().tm + 60; x += 0.25) {
        t.push_back(x);
    }
    return t;
}

struct Draw {
    double e;
    double sigma;
};

// The first peak's initial rise on `copies` copies of the curve with their own noise.
std::vector<Draw> InitialRises(const RiseCase& c, Noise noise, int copies) {
    const std::vector<double> temperatures = Temperatures(c);
    std::vector<TrueLevel> levels = c.levels;
    const double height = noise == Noise::Poisson ? PoissonHeight : 1;
    for (TrueLevel& level : levels) {
        level.im *= height;
    }
    const std::vector<double> mean = testing::ExactGlowCurve(levels, temperatures, 1.0);
    FitSettings settings;
    settings.peakCount = static_cast<int>(levels.size());
    settings.heatingRate = 60;
    settings.unit = noise == Noise::Poisson ? CurrentUnit::Counts : CurrentUnit::Nanoampere;
    std::mt19937 generator(2028);
    std::normal_distribution<double> gaussian(0, GaussianNoise * height);
    std::vector<Draw> draws;
    for (int copy = 0; copy < copies; ++copy) {
        MeasuredCurve curve;
        curve.temperatures = temperatures;
        for (std::size_t i = 0; i < temperatures.size(); ++i) {
            double y = mean[i];
            if (noise == Noise::Gaussian) {
                y += gaussian(generator);
            } else if (noise == Noise::Poisson) {
                y = std::poisson_distribution<int>(mean[i])(generator);
            }
            curve.values.push_back(y);
            curve.lines.push_back(static_cast<std::int64_t>(i) + 1);
        }
        const FitResult fit = FitCurve(curve, settings);
        const ModelFreeEstimates& m = fit.peaks.front().modelFree;
        EXPECT_TRUE(m.initialRiseE && m.initialRiseESigma) << "copy " << copy;
        if (m.initialRiseE && m.initialRiseESigma) {
            draws.push_back({*m.initialRiseE, *m.initialRiseESigma});
        }
    }
    return draws;
}

TEST(InitialRise, OnExactCurvesWithinAThirdOfAPerCentBelowE) {
    for (const RiseCase& c : RiseCases) {
        SCOPED_TRACE(c.name);
        const std::vector<Draw> draws = InitialRises(c, Noise::None, 1);
        ASSERT_EQ(draws.size(), 1u);
        const double e = c.levels.front().e;
        // Without noise the points reach down to the curve's resolution, 1e-4 of its height,
        // and their top to about 1 % of Im: what is left is the emptying's tilt and the
        // correction of ln y for a noise of that resolution, which these curves do not have.
        EXPECT_LT(draws[0].e, e);
        EXPECT_GT(draws[0].e, 0.9965 * e);
        EXPECT_LT(e - draws[0].e, draws[0].sigma);
        std::printf("%-22s E %.5f ± %.5f eV, %+.2f %%\n", c.name, draws[0].e, draws[0].sigma,
                    100 * (draws[0].e / e - 1));
    }
}

class InitialRiseCalibration : public ::testing::TestWithParam<Noise> {};

TEST_P(InitialRiseCalibration, StandardErrorsCoverTheTruthAtTheirRate) {
    int within = 0, total = 0;
    double zSum = 0;
    for (const RiseCase& c : RiseCases) {
        SCOPED_TRACE(c.name);
        const std::vector<Draw> draws = InitialRises(c, GetParam(), Copies);
        ASSERT_EQ(draws.size(), static_cast<std::size_t>(Copies));
        const double e = c.levels.front().e;
        double caseZ = 0, relative = 0;
        for (const Draw& d : draws) {
            const double z = (d.e - e) / d.sigma;
            within += std::abs(z) <= 1;
            ++total;
            caseZ += z / Copies;
            relative += (d.e / e - 1) / Copies;
        }
        zSum += caseZ * Copies;
        // The emptying reads E low by up to a quarter of a standard error by design; the mean z
        // of 100 copies spreads by 0.1 about it. The former estimate, from 2 to 15 % of Im
        // chosen by the noisy values themselves, read E 9 % low at this noise (z about -4.5).
        EXPECT_GT(caseZ, -0.7);
        EXPECT_LT(caseZ, 0.4);
        EXPECT_LT(std::abs(relative), 0.03);
        std::printf("%-22s bias %+.2f %%, mean z %+.2f\n", c.name, 100 * relative, caseZ);
    }
    // The share within one standard error is binomial about 68.27 %: three of its standard
    // deviations either side, 5.7 % over 600 draws.
    const double expected = 0.6827;
    const double spread = 3 * std::sqrt(expected * (1 - expected) / total);
    const double coverage = static_cast<double>(within) / total;
    EXPECT_NEAR(coverage, expected, spread);
    // Over all the draws the mean z spreads by 0.04: a tilt of half a standard error fails.
    const double meanZ = zSum / total;
    EXPECT_GT(meanZ, -0.4);
    EXPECT_LT(meanZ, 0.2);
    std::printf("%.1f %% within one standard error (%.1f to %.1f %%), mean z %+.3f\n",
                100 * coverage, 100 * (expected - spread), 100 * (expected + spread), meanZ);
}

INSTANTIATE_TEST_SUITE_P(Noise, InitialRiseCalibration,
                         ::testing::Values(Noise::Gaussian, Noise::Poisson), [](const auto& info) {
                             return info.param == Noise::Gaussian ? "Gaussian" : "Poisson";
                         });

} // namespace
} // namespace vorn::analysis

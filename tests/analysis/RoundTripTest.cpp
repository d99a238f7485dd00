// Curves made by Vorn's own calculation (ReadParameters, ComputeCurve) must give their trap
// levels back: noiseless within 0.01 % in E, and with noise within the reported standard errors
// as often as standard errors promise.

#include "analysis/FitCurve.h"

#include "analysis/CalculationLevel.h"

#include "tests/analysis/SyntheticCurves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vorn::analysis {
namespace {

using testing::CurveRange;
using testing::TrapLevel;

struct RoundTrip {
    const char* name;
    std::vector<TrapLevel> levels;
    CurveRange range;
    std::optional<int> peakCount; // none: automatic
};

// The form's default level, and overlapping levels as in real TSDC spectra.
const RoundTrip RoundTrips[] = {
    {"one level, the form's defaults", {{1e13, 0.8, 1e8}}, {200, 450, 2, 1, 0.001}, 1},
    {"two overlapping levels", {{1e13, 0.8, 1e8}, {6e12, 0.95, 1e9}}, {250, 500, 2, 1, 0.001}, 2},
    {"four levels, 5 K/min, 3 mm2",
     {{4e12, 0.7, 1e8}, {1e13, 0.9, 5e9}, {3e12, 1.1, 1e11}, {8e12, 1.3, 1e12}},
     {250, 560, 5, 3, 0.001},
     4},
    {"three levels, automatic count",
     {{5e12, 0.75, 1e9}, {1e13, 1.0, 1e11}, {4e12, 1.3, 1e13}},
     {220, 480, 2, 1, 0.001},
     std::nullopt},
};

TEST(RoundTrip, NoiselessCurvesOfTheCalculationGiveTheirLevelsBack) {
    for (const RoundTrip& c : RoundTrips) {
        SCOPED_TRACE(c.name);
        const MeasuredCurve curve = testing::CalculatedCurve(c.levels, c.range);
        FitSettings settings;
        settings.peakCount = c.peakCount;
        settings.heatingRate = c.range.heatingRate;
        settings.area = c.range.area;
        const FitResult result = FitCurve(curve, settings);
        ASSERT_EQ(result.peaks.size(), c.levels.size());
        std::vector<TrapLevel> levels = c.levels;
        std::sort(levels.begin(), levels.end(), [&](const TrapLevel& a, const TrapLevel& b) {
            return testing::PeakTemperature(a, c.range.heatingRate) <
                   testing::PeakTemperature(b, c.range.heatingRate);
        });
        for (std::size_t k = 0; k < levels.size(); ++k) {
            // The level as the calculation takes it back (計算ページへ): the same numbers.
            const auto level = ForCalculation(result.peaks[k]);
            ASSERT_TRUE(level) << k;
            EXPECT_NEAR(level->energy / levels[k].energy, 1.0, 1e-6) << k;
            EXPECT_NEAR(result.peaks[k].tm,
                        testing::PeakTemperature(levels[k], c.range.heatingRate), 1e-4)
                << k;
            EXPECT_NEAR(level->escapeFrequency / levels[k].escapeFrequency, 1.0, 1e-4) << k;
            EXPECT_NEAR(level->trapDensity / levels[k].trapDensity, 1.0, 1e-5) << k;
        }
        ASSERT_TRUE(result.statistics.fomPercent);
        EXPECT_LT(*result.statistics.fomPercent, 0.01);
        EXPECT_EQ(result.countsTried.empty(), c.peakCount.has_value());
    }
}

// 40 noisy copies of a two-level curve: the true E, Tm and Im of each level lie within one
// reported standard error of the fit about 68 % of the time and within two about 95 %.
TEST(RoundTrip, NoisyCurvesWithinTheirStandardErrorsAtTheExpectedRate) {
    const std::vector<TrapLevel> levels = {{1e13, 0.8, 1e8}, {6e12, 0.95, 1e9}};
    const CurveRange range = {250, 460, 2, 1, 0.01};
    const MeasuredCurve clean = testing::CalculatedCurve(levels, range);
    FitSettings settings;
    settings.peakCount = 2;
    const FitResult truth = FitCurve(clean, settings);
    const double peakHeight = *std::max_element(clean.values.begin(), clean.values.end());

    std::mt19937 generator(11);
    int within = 0, withinTwo = 0, total = 0;
    for (int copy = 0; copy < 40; ++copy) {
        MeasuredCurve noisy = clean;
        testing::AddNoise(noisy, 0.005 * peakHeight, generator);
        const FitResult fit = FitCurve(noisy, settings);
        ASSERT_EQ(fit.peaks.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            const PeakResult& p = fit.peaks[k];
            const PeakResult& t = truth.peaks[k];
            for (const auto& [value, sigma, trueValue] :
                 {std::tuple{p.e, p.eSigma, t.e}, std::tuple{p.tm, p.tmSigma, t.tm},
                  std::tuple{p.im, p.imSigma, t.im}}) {
                ASSERT_TRUE(sigma);
                const double z = std::abs(value - trueValue) / *sigma;
                within += z <= 1;
                withinTwo += z <= 2;
                ++total;
            }
        }
    }
    // 240 draws: 68.3 % with a binomial spread of 3 %.
    EXPECT_GT(double(within) / total, 0.58);
    EXPECT_LT(double(within) / total, 0.78);
    EXPECT_GT(double(withinTwo) / total, 0.90);
}

} // namespace
} // namespace vorn::analysis

// The automatic count (--peaks auto, background none or exponential) as a physicist would judge
// it: one level gives one peak, whether it comes from Vorn's own calculation or as whole counts;
// the seven measured glow curves of tests/analysis/data give the counts one would pick after
// looking at them, each fit sound: no degenerate peak, a small figure of merit, no structure
// left in the residual.

#include "analysis/FitCurve.h"

#include "analysis/EvaluateFit.h"
#include "analysis/ReadMeasuredCurve.h"
#include "analysis/fit/SavitzkyGolay.h"
#include "tests/analysis/SyntheticCurves.h"
#include "tests/analysis/benchmark/ExactGlowCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vorn::analysis {
namespace {

FitSettings Automatic() {
    FitSettings settings;
    settings.background.reset();
    return settings;
}

// The calculation's curve stops short of the exact one by its integration step (0.1 K here), a
// misfit of 1e-5 of the peak that no noise hides: below the curve's resolution, it asks for no
// second peak.
TEST(AutomaticCount, OneLevelOfTheCalculationIsOnePeak) {
    const MeasuredCurve curve = testing::CalculatedCurve({{1e13, 0.8, 1e8}}, {200, 400, 2, 1, 0.1});
    FitSettings settings = Automatic();
    settings.heatingRate = 2;
    const FitResult result = FitCurve(curve, settings);
    EXPECT_EQ(result.peaks.size(), 1u);
    EXPECT_EQ(result.background.kind, Background::None);
    EXPECT_TRUE(result.warnings.empty());
}

// Rounding to whole counts is noise far below Poisson's: one peak.
TEST(AutomaticCount, OneLevelInWholeCountsIsOnePeak) {
    std::vector<double> temperatures;
    for (int i = 0; i < 300; ++i) {
        temperatures.push_back(330 + 0.5 * i);
    }
    MeasuredCurve curve;
    curve.temperatures = temperatures;
    for (const double y : testing::ExactGlowCurve({{400, 20000, 1.1}}, temperatures, 1.0)) {
        curve.values.push_back(std::round(y));
        curve.lines.push_back(static_cast<std::int64_t>(curve.values.size()));
    }
    FitSettings settings = Automatic();
    settings.unit = CurrentUnit::Counts;
    settings.heatingRate = 60;
    const FitResult result = FitCurve(curve, settings);
    EXPECT_EQ(result.peaks.size(), 1u);
    EXPECT_NEAR(result.peaks[0].e, 1.1, 0.001);
}

struct Case {
    const char* file;
    Kinetics kinetics;
    int fewest;
    int most;
    const char* why;
};

// The kinetics a physicist fits each with, and the counts they accept after looking at the
// fits on a logarithmic scale, where the weak features show.
const Case Cases[] = {
    {"al2o3c.csv", Kinetics::GeneralOrder, 2, 3,
     "Al2O3:C's main peak is known not to be first order; in general order it takes one or two "
     "components, and the small peak near 610 K one more"},
    {"lbo.csv", Kinetics::GeneralOrder, 2, 3,
     "the main peak, the small second one near 525 K and the weak one near 645 K"},
    {"mgo.csv", Kinetics::FirstOrder, 4, 6,
     "two broad peaks, each with a shoulder, a weak feature between them, on the black-body "
     "rise, whose bend above 700 K one exponential does not follow exactly"},
    {"beo.csv", Kinetics::GeneralOrder, 2, 3,
     "two peaks, 460 K and 575 K, on a level background rising above 700 K"},
    {"quartz-1gy.csv", Kinetics::FirstOrder, 3, 5,
     "the 110 degree C peak near 355 K, the small ones near 420 K and 470 K, the tail of a lower "
     "peak at the first points and a low broad pedestal under them"},
    {"beo-2.csv", Kinetics::GeneralOrder, 2, 4,
     "two well separated peaks; the first has a shoulder near 440 K, and a weak broad component "
     "fills the valley between them"},
    {"salt.csv", Kinetics::GeneralOrder, 3, 6,
     "three peaks on a linear scale (355, 545, 670 K); on a logarithmic one also the tail of a "
     "lower peak at the first points, a shoulder on the main peak's high side near 370 K and a "
     "weak bump near 450 K"},
};

TEST(AutomaticCount, TheMeasuredCurvesGiveTheCountsAPhysicistPicks) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.why);
        const MeasuredCurve curve =
            ReadMeasuredCurveFile(std::string(VORN_ANALYSIS_TEST_DATA) + "/" + c.file);
        FitSettings settings = Automatic();
        settings.kinetics = c.kinetics;
        settings.heatingRate = 60;
        settings.unit = CurrentUnit::Counts;
        const FitResult result = FitCurve(curve, settings);
        const int count = static_cast<int>(result.peaks.size());
        EXPECT_GE(count, c.fewest);
        EXPECT_LE(count, c.most);
        ASSERT_TRUE(result.statistics.fomPercent);
        EXPECT_LT(*result.statistics.fomPercent, 8);
        for (const FitWarning& w : result.warnings) {
            EXPECT_FALSE(w.peak && Disqualifies(w.code)) << w.message;
        }

        // The residual smoothed over about 10 K: no peak left unfitted.
        const FitComponents fit = EvaluateFit(result, curve.temperatures);
        std::vector<double> residual(curve.values.size());
        for (std::size_t i = 0; i < residual.size(); ++i) {
            residual[i] = curve.values[i] - fit.total[i];
        }
        const double spacing = (curve.temperatures.back() - curve.temperatures.front()) /
                               static_cast<double>(curve.temperatures.size() - 1);
        const std::vector<double> smoothed =
            SavitzkyGolay(residual, static_cast<int>(5 / spacing), spacing).values;
        double largest = 0;
        for (const double r : smoothed) {
            largest = std::max(largest, std::abs(r));
        }
        const double height = *std::max_element(curve.values.begin(), curve.values.end());
        EXPECT_LT(largest / height, 0.05);
        std::printf("%s: %d peaks, background %s, FOM %.3f %%, largest smoothed residual %.4f\n",
                    c.file, count,
                    result.background.kind == Background::Exponential ? "exponential" : "none",
                    *result.statistics.fomPercent, largest / height);
    }
}

} // namespace
} // namespace vorn::analysis

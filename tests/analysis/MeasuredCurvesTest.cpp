// The seven measured glow curves of tests/analysis/data, fitted with the peak counts a user
// would pick from their shape, must give sane fits: a small FOM, no structure left in the
// residual, every peak inside the data and its bounds.

#include "analysis/FitCurve.h"

#include "analysis/EvaluateFit.h"
#include "analysis/ReadMeasuredCurve.h"
#include "analysis/SavitzkyGolay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vorn::analysis {
namespace {

struct Case {
    const char* file;
    int peaks;
    Kinetics kinetics;
    Background background;
    double largestFom;      // per cent
    double largestResidual; // smoothed residual over the largest value
};

const Case Cases[] = {
    // One main peak with a high-temperature shoulder; Al2O3:C is known not to be first order.
    {"al2o3c.csv", 2, Kinetics::GeneralOrder, Background::None, 4.5, 0.03},
    // A main peak and a small second one.
    {"lbo.csv", 2, Kinetics::FirstOrder, Background::None, 4.5, 0.03},
    // Two broad peaks, each with a shoulder, on the black-body rise, which bends more than one
    // exponential: a fifth peak takes its top.
    {"mgo.csv", 5, Kinetics::FirstOrder, Background::Exponential, 4.5, 0.04},
    // Two peaks.
    {"beo.csv", 2, Kinetics::FirstOrder, Background::None, 2, 0.02},
    // The 110 °C peak and small peaks at 420-480 K.
    {"quartz-1gy.csv", 4, Kinetics::FirstOrder, Background::None, 5, 0.03},
    // Two well separated peaks.
    {"beo-2.csv", 2, Kinetics::FirstOrder, Background::None, 2.5, 0.02},
    // A main peak with a shoulder on each side, one at 545 K and a weak one near 680 K.
    {"salt.csv", 5, Kinetics::FirstOrder, Background::None, 5, 0.03},
};

TEST(MeasuredCurves, FitsAreSane) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.file);
        const MeasuredCurve curve =
            ReadMeasuredCurveFile(std::string(VORN_ANALYSIS_TEST_DATA) + "/" + c.file);
        FitSettings settings;
        settings.peakCount = c.peaks;
        settings.kinetics = c.kinetics;
        settings.background = c.background;
        settings.heatingRate = 60;
        settings.unit = CurrentUnit::Counts;
        const FitResult result = FitCurve(curve, settings);
        ASSERT_EQ(result.peaks.size(), static_cast<std::size_t>(c.peaks));
        EXPECT_LT(result.statistics.fomPercent, c.largestFom);
        EXPECT_GT(result.statistics.r2, 0.995);

        // The residual smoothed over about 10 K: no peak left unfitted, no systematic bend.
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
        for (double r : smoothed) {
            largest = std::max(largest, std::abs(r));
        }
        const double height = *std::max_element(curve.values.begin(), curve.values.end());
        EXPECT_LT(largest / height, c.largestResidual);

        for (const PeakResult& p : result.peaks) {
            EXPECT_GE(p.tm, curve.temperatures.front());
            EXPECT_LE(p.tm, curve.temperatures.back());
            EXPECT_GE(p.e, MinActivationEnergy);
            EXPECT_LE(p.e, MaxActivationEnergy);
            EXPECT_GT(p.im, 0);
            EXPECT_FALSE(p.trapDensity);
        }
        ASSERT_TRUE(result.statistics.fomPercent);
        RecordProperty(c.file, std::to_string(*result.statistics.fomPercent));
        std::printf("%s: %d peaks, FOM %.3f %%, largest smoothed residual %.4f\n", c.file, c.peaks,
                    *result.statistics.fomPercent, largest / height);
    }
}

} // namespace
} // namespace vorn::analysis

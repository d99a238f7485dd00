#include "analysis/ConfidenceBand.h"

#include "analysis/EvaluateFit.h"
#include "analysis/FitCurve.h"
#include "tests/analysis/SyntheticCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace vorn::analysis {
namespace {

using testing::EvenTemperatures;
using testing::ModelCurve;

const std::vector<PeakParameters> OnePeak = {{400, 1.0, 1.0, 1}};
const std::vector<double> Temperatures = {330, 380, 400, 420, 440};

FitSettings OnePeakSettings() {
    FitSettings settings;
    settings.peakCount = 1;
    return settings;
}

// With Tm and E held, the total is Im times a fixed shape: its standard error at T is that of Im
// times the shape, f(T) / Im.
TEST(FitStandardErrors, ThoseOfAHeightAloneFollowTheShape) {
    MeasuredCurve curve = ModelCurve(OnePeak, EvenTemperatures(300, 500, 201));
    std::mt19937 generator(2);
    testing::AddNoise(curve, 0.01, generator);
    FitSettings settings = OnePeakSettings();
    settings.fixed = {{1, PeakQuantity::Tm, 400}, {1, PeakQuantity::E, 1.0}};
    const FitResult result = FitCurve(curve, settings);
    const std::vector<double> errors = FitStandardErrors(result, Temperatures);
    const std::vector<double> total = EvaluateFit(result, Temperatures).total;
    ASSERT_EQ(errors.size(), Temperatures.size());
    const PeakResult& peak = result.peaks.front();
    for (std::size_t i = 0; i < errors.size(); ++i) {
        EXPECT_NEAR(errors[i], *peak.imSigma * total[i] / peak.im, 1e-9 * *peak.imSigma);
    }
}

// The band's width is that of the fitted curves over copies of the curve with fresh noise: its
// mean over 200 copies is the spread of the fitted total at each temperature, within the scatter
// of a standard deviation of 200 (5 %) and the error of linearising.
TEST(FitStandardErrors, TheSpreadOfFitsOverNoiseCopies) {
    const MeasuredCurve exact = ModelCurve(OnePeak, EvenTemperatures(300, 500, 201));
    std::mt19937 generator(8);
    constexpr int Copies = 200;
    std::vector<double> sum(Temperatures.size()), squares(Temperatures.size());
    std::vector<double> band(Temperatures.size());
    for (int copy = 0; copy < Copies; ++copy) {
        MeasuredCurve noisy = exact;
        testing::AddNoise(noisy, 0.01, generator);
        const FitResult result = FitCurve(noisy, OnePeakSettings());
        const std::vector<double> errors = FitStandardErrors(result, Temperatures);
        const std::vector<double> total = EvaluateFit(result, Temperatures).total;
        for (std::size_t i = 0; i < total.size(); ++i) {
            band[i] += errors[i] / Copies;
            sum[i] += total[i];
            squares[i] += total[i] * total[i];
        }
    }
    for (std::size_t i = 0; i < Temperatures.size(); ++i) {
        const double mean = sum[i] / Copies;
        const double spread =
            std::sqrt((squares[i] / Copies - mean * mean) * Copies / (Copies - 1));
        EXPECT_NEAR(band[i], spread, 0.15 * spread) << Temperatures[i];
    }
}

TEST(FitStandardErrors, NoneWithoutACovariance) {
    FitResult result;
    result.peaks.push_back({});
    EXPECT_TRUE(FitStandardErrors(result, Temperatures).empty());
}

} // namespace
} // namespace vorn::analysis

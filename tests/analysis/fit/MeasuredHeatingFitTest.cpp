// Fits along a measured heating: glow curves made in time by Boost.Odeint along a heating that
// slows down, ripples and lags the heater, with Poisson noise, give back E, the frequency and the
// order within their standard errors; the same curves fitted as linear ramps do not.
#include "analysis/FitCurve.h"
#include "analysis/Reports.h"

#include "tests/analysis/HeatedCurves.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <random>
#include <vector>

namespace vorn::analysis {
namespace {

using namespace testing;

struct HeatedCase {
    const char* name;
    HeatedLevel level;
};

// clang-format off
const HeatedCase HeatedCases[] = {
    {"first order",         {1.1, 1e12, 2e6}},
    {"general order, b 1.5", {1.25, 1e13, 2e6, 1.5, Kinetics::GeneralOrder}},
};
// clang-format on

FitSettings OnePeak(Kinetics kinetics) {
    FitSettings settings;
    settings.peakCount = 1;
    settings.kinetics = kinetics;
    settings.kineticsGiven = true;
    return settings;
}

// How far a fitted value lies from the truth, in its standard errors.
double Deviation(double fitted, double sigma, double truth) {
    return std::abs(fitted - truth) / sigma;
}

TEST(MeasuredHeatingFit, ParametersComeBackWithinTheirErrors) {
    std::mt19937 generator(26);
    for (const HeatedCase& c : HeatedCases) {
        SCOPED_TRACE(c.name);
        const bool general = c.level.kinetics == Kinetics::GeneralOrder;
        // Over noise copies: each within 3 sigma, and about two thirds of them within 1 sigma.
        int within = 0, cases = 0;
        constexpr int Copies = 6;
        for (int copy = 0; copy < Copies; ++copy) {
            const MeasuredCurve curve = HeatedCurve({c.level}, Heating{}, &generator);
            const FitResult fit = FitCurve(curve, OnePeak(c.level.kinetics));
            ASSERT_TRUE(fit.heating);
            ASSERT_EQ(fit.peaks.size(), 1u);
            const PeakResult& p = fit.peaks[0];
            ASSERT_TRUE(p.eSigma && p.nuSigma);
            std::vector<double> deviations = {
                Deviation(p.e, *p.eSigma, c.level.e),
                Deviation(std::log(p.nu), *p.nuSigma / p.nu, std::log(c.level.frequency))};
            if (general) {
                ASSERT_TRUE(p.parameter && p.parameterSigma);
                deviations.push_back(Deviation(*p.parameter, *p.parameterSigma, c.level.order));
            }
            for (const double d : deviations) {
                EXPECT_LT(d, 3.0) << "copy " << copy;
                within += d < 1 ? 1 : 0;
                ++cases;
            }
        }
        EXPECT_GE(within, cases / 3);
    }
}

TEST(MeasuredHeatingFit, ALinearRampFitsTheSameCurveWorse) {
    std::mt19937 generator(7);
    const HeatedLevel level = HeatedCases[0].level;
    const MeasuredCurve curve = HeatedCurve({level}, Heating{}, &generator);
    // The linear ramp at the heating's mean rate, the best a linear fit can be given.
    FitSettings linear = OnePeak(Kinetics::FirstOrder);
    linear.linearHeating = true;
    linear.heatingRate = (curve.temperatures.back() - curve.temperatures.front()) /
                         (curve.times.back() - curve.times.front()) * 60;
    const FitResult measuredFit = FitCurve(curve, OnePeak(Kinetics::FirstOrder));
    const FitResult linearFit = FitCurve(curve, linear);
    ASSERT_EQ(linearFit.peaks.size(), 1u);
    EXPECT_FALSE(linearFit.heating);
    // The measured fit reaches the noise, the linear one is many times the noise off.
    ASSERT_TRUE(measuredFit.statistics.chi2Reduced && linearFit.statistics.chi2Reduced);
    EXPECT_LT(*measuredFit.statistics.chi2Reduced, 1.3);
    EXPECT_GT(*linearFit.statistics.chi2Reduced, 3 * *measuredFit.statistics.chi2Reduced);
    EXPECT_GT(Deviation(linearFit.peaks[0].e, *linearFit.peaks[0].eSigma, level.e), 5.0);
}

TEST(MeasuredHeatingFit, TheReportsSayWhichHeatingWasFollowed) {
    std::mt19937 generator(3);
    const MeasuredCurve curve = HeatedCurve({HeatedCases[0].level}, Heating{}, &generator);
    FitSettings linear = OnePeak(Kinetics::FirstOrder);
    linear.linearHeating = true;
    for (const bool measured : {true, false}) {
        const FitResult fit = FitCurve(curve, measured ? OnePeak(Kinetics::FirstOrder) : linear);
        const nlohmann::json json = nlohmann::json::parse(JsonReport(fit));
        EXPECT_EQ(json["heating"], measured ? "measured" : "linear");
        if (measured) {
            // The heating's mean rate, (last - first temperature) / (last - first time).
            const double rate = (curve.temperatures.back() - curve.temperatures.front()) /
                                (curve.times.back() - curve.times.front()) * 60;
            EXPECT_NEAR(json["heating_rate_K_min"].get<double>(), rate, 1e-9 * rate);
        }
    }
}

} // namespace
} // namespace vorn::analysis

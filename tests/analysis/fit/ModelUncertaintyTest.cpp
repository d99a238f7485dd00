// The uncertainty of the model: the spread of a peak's values over the rival fits weighted by
// BIC, and the standard error widened for residuals that run together. Rivals and residuals built
// by hand, so that each weight and each widening is the one named.

#include "analysis/fit/ModelUncertainty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace vorn::analysis {
namespace {

// Residuals of an AR(1) process of neighbouring correlation rho: tau = (1 + rho) / (1 - rho).
std::vector<double> Autoregressive(double rho, int n) {
    std::mt19937 generator(11);
    std::normal_distribution<double> noise(0, 1);
    std::vector<double> r = {noise(generator)};
    for (int i = 1; i < n; ++i) {
        r.push_back(rho * r.back() + std::sqrt(1 - rho * rho) * noise(generator));
    }
    return r;
}

TEST(CorrelationTime, CountsTheIndependentResiduals) {
    EXPECT_NEAR(CorrelationTime(Autoregressive(0, 20000)), 1, 0.06);
    EXPECT_NEAR(CorrelationTime(Autoregressive(0.8, 20000)), 9, 1.5);
    // One residual in the whole curve's direction: the longest time allowed, not more.
    EXPECT_LE(CorrelationTime(std::vector<double>(1000, 1.0)), 100);
}

FitResult OnePeak(double tm, double e, double bic, int free = 4) {
    FitResult r;
    r.statistics.points = 1000;
    r.statistics.freeParameters = free;
    r.statistics.bic = bic;
    PeakResult p;
    p.tm = tm, p.tmSigma = 0.1, p.e = e, p.eSigma = 0.01, p.nu = 1e10, p.nuSigma = 1e9;
    p.fwhm = 40;
    r.peaks = {p};
    return r;
}

TEST(AddModelUncertainty, RivalsWeighByTheirBic) {
    struct Case {
        const char* name;
        double rivalTm, rivalE, rivalBic;
        std::optional<double> model; // sigma_model of E expected; none: no rival weighs
    };
    const Case cases[] = {
        // Two fits equally good: half the weight each, sigma^2 = 0.5 (0.1)^2.
        {"an equal rival", 400, 1.1, 1000, std::sqrt(0.5) * 0.1},
        // 4 units of BIC worse: w = e^-2 / (1 + e^-2).
        {"a rival a little worse", 400, 1.1, 1004,
         std::sqrt(std::exp(-2.0) / (1 + std::exp(-2.0))) * 0.1},
        {"a rival far worse", 400, 1.1, 1200, 0.0},
        // Its peak lies elsewhere: it says nothing of this one.
        {"a rival of another peak", 470, 1.1, 1000, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FitResult chosen = OnePeak(400, 1.0, 1000);
        const FitResult rival = OnePeak(c.rivalTm, c.rivalE, c.rivalBic);
        const std::vector<double> weights =
            AddModelUncertainty(chosen, {{&chosen, 1000}, {&rival, c.rivalBic}});
        ASSERT_EQ(weights.size(), 2u);
        EXPECT_NEAR(weights[0] + weights[1], 1, 1e-12);
        const PeakResult& p = chosen.peaks[0];
        ASSERT_TRUE(p.eSigmaModel && p.eSigmaTotal);
        EXPECT_NEAR(*p.eSigmaModel, *c.model, 1e-9);
        EXPECT_NEAR(*p.eSigmaTotal, std::hypot(0.01, *c.model), 1e-9);
    }
}

// A fit with no rival (a given count) has no uncertainty of the model; its total is its standard
// error, widened where its residuals run together.
TEST(AddModelUncertainty, AloneTheTotalIsTheWidenedStandardError) {
    FitResult chosen = OnePeak(400, 1.0, 1000);
    chosen.statistics.residualCorrelationTime = 9;
    AddModelUncertainty(chosen, {{&chosen, 1000}});
    EXPECT_DOUBLE_EQ(chosen.sigmaWidening, 3);
    EXPECT_FALSE(chosen.peaks[0].eSigmaModel);
    EXPECT_NEAR(*chosen.peaks[0].eSigmaTotal, 0.03, 1e-12);
    EXPECT_NEAR(*chosen.peaks[0].tmSigmaTotal, 0.3, 1e-12);

    // A correlation time within the noise of 1 widens nothing.
    FitResult noise = OnePeak(400, 1.0, 1000);
    noise.statistics.residualCorrelationTime = 1.1;
    AddModelUncertainty(noise, {{&noise, 1000}});
    EXPECT_DOUBLE_EQ(noise.sigmaWidening, 1);
}

} // namespace
} // namespace vorn::analysis

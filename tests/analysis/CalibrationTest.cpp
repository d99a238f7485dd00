// The standard errors of a fit of counting data, judged as a statistician judges them: over 240
// copies of one glow curve with their own Poisson noise, the truth must lie within one reported
// standard error as often as a standard error promises (68.3 %), and the estimates must not be
// biased beyond a fifth of their standard error.

#include "analysis/FitCurve.h"

#include "tests/analysis/benchmark/ExactGlowCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace vorn::analysis {
namespace {

using testing::TrueLevel;

struct Tally {
    int within = 0;
    int total = 0;
    std::vector<double> zSum;

    void Add(std::size_t peak, double z) {
        zSum.resize(std::max(zSum.size(), peak + 1), 0.0);
        zSum[peak] += z;
        within += std::abs(z) <= 1;
        ++total;
    }
};

TEST(Calibration, PoissonStandardErrorsCoverTheTruthAtTheirRate) {
    // Three overlapping first-order levels of a few thousand counts, heated at 1 K/s.
    const std::vector<TrueLevel> truth = {{380, 2500, 1.0}, {415, 4000, 1.25}, {455, 1800, 1.45}};
    std::vector<double> temperatures;
    for (int i = 0; i < 400; ++i) {
        temperatures.push_back(320 + 0.5 * i);
    }
    const std::vector<double> mean = testing::ExactGlowCurve(truth, temperatures, 1.0);
    FitSettings settings;
    settings.peakCount = 3;
    settings.unit = CurrentUnit::Counts;
    settings.heatingRate = 60;

    constexpr int Copies = 240;
    std::mt19937 generator(2026);
    Tally e, tm;
    for (int copy = 0; copy < Copies; ++copy) {
        MeasuredCurve curve;
        curve.temperatures = temperatures;
        for (std::size_t i = 0; i < temperatures.size(); ++i) {
            curve.values.push_back(std::poisson_distribution<int>(mean[i])(generator));
            curve.lines.push_back(static_cast<std::int64_t>(i) + 1);
        }
        const FitResult fit = FitCurve(curve, settings);
        ASSERT_EQ(fit.likelihood, Likelihood::Poisson);
        ASSERT_EQ(fit.peaks.size(), truth.size());
        for (std::size_t k = 0; k < truth.size(); ++k) {
            const PeakResult& p = fit.peaks[k];
            ASSERT_TRUE(p.eSigma && p.tmSigma) << copy << " " << k;
            e.Add(k, (p.e - truth[k].e) / *p.eSigma);
            tm.Add(k, (p.tm - truth[k].tm) / *p.tmSigma);
        }
    }
    for (const auto& [name, tally] : {std::pair{"E", &e}, std::pair{"Tm", &tm}}) {
        SCOPED_TRACE(name);
        // 720 draws: 68.3 % with a binomial spread of 1.7 %.
        const double coverage = static_cast<double>(tally->within) / tally->total;
        EXPECT_GT(coverage, 0.63);
        EXPECT_LT(coverage, 0.73);
        for (std::size_t k = 0; k < truth.size(); ++k) {
            EXPECT_LT(std::abs(tally->zSum[k] / Copies), 0.2) << k;
        }
        std::printf(
            "%s: %.1f %% within one standard error, mean bias %+.3f / %+.3f / %+.3f sigma\n", name,
            100 * coverage, tally->zSum[0] / Copies, tally->zSum[1] / Copies,
            tally->zSum[2] / Copies);
    }
}

} // namespace
} // namespace vorn::analysis

// The search against the benchmark set (tests/analysis/benchmark/set): curves with known truth,
// each with the best optimum that 300 random starts and a start at the truth found for its peak
// count and kinetics. 47 of 1 to 9 first-order peaks, without noise and with Poisson noise, some
// on an exponential background; 37 of the other kinetics (general order, mixed order, OTOR with
// retrapping weaker and stronger than recombination, Gaussian and exponential distributions of
// energies), one peak and two or three overlapping ones, without noise and with Poisson counts
// of a few thousand, and the corners where fits stopped short: orders of 2.3 to 2.8 at 1e5
// counts, wide Gaussian distributions (sigma_E 0.06 to 0.1 eV, and one of a low E), weak
// retrapping at a thousand counts. The fit is told the curve's kinetics. It must reach the
// reference objective on every curve, and give the truth back on the curves without noise: Tm, E
// and the kinetics' own parameter.

#include "analysis/FitCurve.h"

#include "tests/analysis/benchmark/BenchmarkSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vorn::analysis {
namespace {

using testing::BenchmarkCurve;

TEST(SearchBenchmark, ReachesTheReferenceOptimumOfEveryCurve) {
    const std::string folder = VORN_BENCHMARK_SET;
    const std::vector<BenchmarkCurve> set = testing::ReadBenchmarkSet(folder);
    ASSERT_GE(set.size(), 40u);
    for (const BenchmarkCurve& c : set) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.referenceObjective);
        const MeasuredCurve curve = testing::ReadBenchmarkCurve(folder, c);
        const FitResult result = FitCurve(curve, testing::BenchmarkSettings(c));
        // A curve without noise fits to the rounding of its values, where a relative 1e-6 of an
        // objective of 1e-25 says nothing: there the objective must be within the rounding
        // (1e-10 of each value) and the truth must come back.
        double energy = 0;
        for (const double y : curve.values) {
            energy += y * y;
        }
        const double rounding = c.poisson ? 0 : 1e-20 * energy;
        EXPECT_LE(result.statistics.objective, *c.referenceObjective * (1 + 1e-6) + rounding);
        if (!c.poisson) {
            ASSERT_EQ(result.peaks.size(), c.truth.size());
            for (std::size_t k = 0; k < c.truth.size(); ++k) {
                const PeakResult& peak = result.peaks[k];
                EXPECT_NEAR(peak.e / c.truth[k].e, 1.0, 1e-6) << k;
                EXPECT_NEAR(peak.tm, c.truth[k].tm, 1e-6 * c.truth[k].tm) << k;
                ASSERT_EQ(peak.kinetics, c.truth[k].kinetics) << k;
                if (c.truth[k].kinetics != Kinetics::FirstOrder) {
                    ASSERT_TRUE(peak.parameter) << k;
                    EXPECT_NEAR(*peak.parameter / c.truth[k].parameter, 1.0, 1e-6) << k;
                }
            }
        }
    }
}

} // namespace
} // namespace vorn::analysis

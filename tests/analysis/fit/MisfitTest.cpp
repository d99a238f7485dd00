// What holds a fit to peaks of real frequencies, and what says a kept fit misses the curve: the
// frequency penalty against its own derivatives, the miss at the curve's maximum against the
// curve's measured noise.

#include "analysis/fit/FrequencyPenalty.h"
#include "analysis/fit/MisfitWarnings.h"

#include "analysis/EvaluateFit.h"
#include "analysis/model/PeakWidth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vorn::analysis {
namespace {

double Residual(const FrequencyPenalty& penalty, std::vector<double> block, double* jacobian) {
    const double* parameters[] = {block.data()};
    double* jacobians[] = {jacobian};
    double r = 0;
    EXPECT_TRUE(penalty.Evaluate(parameters, &r, jacobian != nullptr ? jacobians : nullptr));
    return r;
}

// Zero within the range; outside, the distance in ln s times the weight, with its exact
// derivatives in Tm and E (and none in the other parameters of the block).
TEST(FrequencyPenalty, HoldsTheFrequencyWithinItsRange) {
    const double lowest = std::log(1e5), highest = std::log(1e22);
    const FrequencyPenalty penalty(4, 1.0, lowest, highest, 10);
    struct Case {
        const char* name;
        double tm, e;
    };
    const Case cases[] = {{"a trap's frequency", 400, 1.0},
                          {"too low: a broad shape", 450, 0.3},
                          {"too high: a narrow one", 350, 4.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double logS = FrequencyPenalty::LogFrequency(c.tm, c.e, 1.0);
        double jacobian[4];
        const double r = Residual(penalty, {c.tm, 1, c.e, 1.5}, jacobian);
        const double outside = std::max({0.0, lowest - logS, logS - highest});
        EXPECT_NEAR(r, 10 * outside, 1e-9);
        for (const int j : {0, 2}) {
            std::vector<double> up = {c.tm, 1, c.e, 1.5}, down = up;
            const double h = 1e-6 * up[static_cast<std::size_t>(j)];
            up[static_cast<std::size_t>(j)] += h;
            down[static_cast<std::size_t>(j)] -= h;
            const double numeric =
                (Residual(penalty, up, nullptr) - Residual(penalty, down, nullptr)) / (2 * h);
            EXPECT_NEAR(jacobian[j], numeric, 1e-5 * std::max(1.0, std::abs(numeric))) << j;
        }
        EXPECT_EQ(jacobian[1], 0);
        EXPECT_EQ(jacobian[3], 0);
    }
}

// One first-order peak of 10,000 counts and a curve of counting noise (variance = level) that
// lies below it at its maximum by the share given: a miss beyond three standard errors of the
// mean residual near the maximum, and beyond 1 % of the height, is said.
TEST(MisfitWarnings, AMissAtTheMaximumBeyondTheNoiseIsSaid) {
    FitResult fit;
    fit.startTemperature = fit.fitFrom = 300;
    fit.fitTo = fit.endTemperature = 500;
    fit.unit = CurrentUnit::Counts;
    PeakResult peak;
    peak.tm = 400, peak.im = 10000, peak.e = 1.0;
    PeakParameters unit = {400, 1, 1.0, 1, Kinetics::FirstOrder};
    const auto halves = HalfHeightTemperatures(PeakModel(unit, 300), 300);
    ASSERT_TRUE(halves);
    peak.fwhm = halves->second - halves->first;
    fit.peaks = {peak};
    FittedPoints points;
    for (int i = 0; i <= 400; ++i) {
        points.temperatures.push_back(300 + 0.5 * i);
    }
    points.multiplicity.assign(points.temperatures.size(), 1.0);
    const std::vector<double> model = EvaluateFit(fit, points.temperatures).total;
    MeasuredNoise noise;
    noise.levels = {{1, 1, 100}, {1e4, 1e4, 100}};
    for (const auto& [below, said] : {std::pair{0.07, true}, std::pair{0.002, false}}) {
        points.values.clear();
        for (const double m : model) {
            points.values.push_back(m * (1 - below));
        }
        const std::vector<FitWarning> warnings = MisfitWarnings(fit, points, noise);
        const auto miss = std::find_if(warnings.begin(), warnings.end(), [](const FitWarning& w) {
            return w.code == WarningCode::MissesMaximum;
        });
        EXPECT_EQ(miss != warnings.end(), said) << below;
        if (said && miss != warnings.end()) {
            // The fit lies above the curve: the miss is given with its sign, in per cent.
            EXPECT_NE(miss->message.find("+7.5 %"), std::string::npos) << miss->message;
        }
    }
}

} // namespace
} // namespace vorn::analysis

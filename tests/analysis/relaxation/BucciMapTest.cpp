#include "analysis/relaxation/BucciMap.h"

#include "analysis/FitCurve.h"
#include "analysis/model/PeakModel.h"
#include "analysis/model/PeakParameters.h"
#include "analysis/model/PhysicalConstants.h"
#include "tests/analysis/relaxation/WindowingCurves.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorn::analysis {
namespace {

using testing::TrueRelaxation;
using testing::WindowProtocol;

constexpr double E = 1.2;
const double LogTau0 = std::log(1e-14);

// One relaxation fully polarised and heated from 300 K, its current from the rate equation.
MeasuredCurve OneRelaxation(double end, double offset = 0) {
    WindowProtocol heating;
    heating.startTemperature = 300;
    heating.endTemperature = end;
    heating.step = 0.25;
    MeasuredCurve curve =
        testing::DepolarisationCurve({{1.0, E, LogTau0}}, {8.8541878128e-12 * 1e6}, heating);
    for (double& v : curve.values) {
        v += offset;
    }
    return curve;
}

double LargestError(const RelaxationMapCurve& map) {
    double worst = 0;
    for (const RelaxationTimePoint& p : map.points) {
        const double truth = std::exp(LogTau0 + KelvinPerElectronvolt * E / p.t);
        worst = std::max(worst, std::abs(p.tau / truth - 1));
    }
    return worst;
}

struct Case {
    const char* name;
    double end;    // K: 430 the whole peak, 400 cut a few kelvin past its maximum (396 K)
    double offset; // pA, a conduction current under the peak
    double largestError;
};

// tau(T) = P/I against tau0 exp(E/kT) wherever it is given: the trapezoidal rule's error at a
// quarter kelvin, a few 1e-5; a curve cut past its maximum takes the rest of its charge from the
// fit (without it tau at the maximum is short by that rest, a third); a fitted background is
// taken away.
TEST(BucciMap, TheRelaxationTimeOfOneRelaxationIsItsOwn) {
    const Case cases[] = {
        {"the whole peak", 430, 0, 1e-4},
        {"cut past the maximum", 400, 0, 1e-4},
        {"over a constant current", 430, 0.05, 2e-3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeasuredCurve curve = OneRelaxation(c.end, c.offset);
        FitSettings settings;
        settings.peakCount = 1;
        settings.background = c.offset > 0 ? Background::Constant : Background::None;
        const FitResult fit = FitCurve(curve, settings);
        const RelaxationMapCurve map = BucciMap(curve, fit, "one");
        ASSERT_GE(map.points.size(), 20u);
        EXPECT_LT(LargestError(map), c.largestError);
        ASSERT_TRUE(map.line);
        EXPECT_NEAR(map.line->e, E, 1e-3);
        EXPECT_NEAR(std::log(map.line->tau0), LogTau0, 0.03);
        ASSERT_TRUE(map.line->eSigma && map.line->logTau0Sigma && map.line->eLogTau0Covariance);
        EXPECT_LT(*map.line->eLogTau0Covariance, 0);
        // From where the peak reaches 5 % of its height up to its maximum.
        const double height = fit.peaks[0].im;
        EXPECT_LE(map.points.back().t, fit.peaks[0].tm);
        EXPECT_GT(map.points.back().t, fit.peaks[0].tm - 0.5);
        const PeakModel model(ParametersOf(fit.peaks[0]), fit.startTemperature);
        EXPECT_GE(model.Evaluate(map.points.front().t, nullptr), LowestShare * height);
        EXPECT_LT(model.Evaluate(map.points.front().t - 0.5, nullptr), LowestShare * height);
    }
}

TEST(BucciMap, NoMapWithoutAPeak) {
    const MeasuredCurve curve = OneRelaxation(430);
    FitResult none;
    none.fitFrom = curve.temperatures.front();
    none.fitTo = curve.temperatures.back();
    none.heatingRate = 2;
    const RelaxationMapCurve map = BucciMap(curve, none, "none");
    EXPECT_TRUE(map.points.empty());
    EXPECT_FALSE(map.line);
}

} // namespace
} // namespace vorn::analysis

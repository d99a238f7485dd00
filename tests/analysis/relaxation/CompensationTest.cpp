#include "analysis/relaxation/Compensation.h"

#include "analysis/model/PhysicalConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace vorn::analysis {
namespace {

// A relaxation's point as a fit gives it: within the fit E and ln tau0 move together along the
// slope -1/(k Tm) (the maximum stays at Tm), so its ellipse is long and thin in that direction.
ErrorPoint FittedPoint(double e, double logTau0, double tm, double eSigma) {
    const double along = -KelvinPerElectronvolt / tm;
    const double across = 0.02; // of ln tau0 at fixed E
    const double yVariance = along * along * eSigma * eSigma + across * across;
    return {e, logTau0, eSigma * eSigma, yVariance, along * eSigma * eSigma};
}

struct Case {
    const char* name;
    // Each window's E, ln tau0, Tm and sigma(E).
    std::vector<std::array<double, 4>> windows;
    CompensationVerdict verdict;
};

// Relaxations on ln tau0 = ln(1e-7) - E/(k 450 K), their maxima near 330-370 K.
std::vector<std::array<double, 4>> OnTheLaw(double eSigma) {
    std::vector<std::array<double, 4>> windows;
    for (const double e : {2.2, 2.5, 2.8, 3.2, 3.7}) {
        const double logTau0 = std::log(1e-7) - KelvinPerElectronvolt * e / 450;
        const double tm = KelvinPerElectronvolt * e / (std::log(100.0) - logTau0);
        windows.push_back({e, logTau0, tm, eSigma});
    }
    return windows;
}

// One relaxation measured five times, each fit off along its own ellipse by a few of its
// standard errors: points on a line of slope -1/(k Tm), a compensation at Tc = Tm that is none.
std::vector<std::array<double, 4>> OneRelaxationScattered() {
    std::vector<std::array<double, 4>> windows;
    const double tm = 350, e0 = 1.2, sigma = 0.05;
    const double logTau00 = std::log(100.0) - KelvinPerElectronvolt * e0 / tm;
    for (const double shift : {-1.5, -0.7, 0.2, 0.9, 1.6}) {
        const double e = e0 + shift * sigma;
        windows.push_back({e, logTau00 - KelvinPerElectronvolt * (e - e0) / tm, tm, sigma});
    }
    return windows;
}

// Relaxations sharing tau0 = 1e-14 s: lines that meet only at 1/T = 0.
std::vector<std::array<double, 4>> SharedTau0() {
    std::vector<std::array<double, 4>> windows;
    const double shifts[] = {0.01, -0.02, 0.015, -0.01, 0.005};
    int i = 0;
    for (const double e : {0.9, 1.0, 1.1, 1.2, 1.3}) {
        const double logTau0 = std::log(1e-14) + shifts[i++];
        windows.push_back(
            {e, logTau0, KelvinPerElectronvolt * e / (std::log(100.0) - logTau0), 0.01});
    }
    return windows;
}

TEST(Compensation, RealOnlyBeyondTheEllipsesAndAtAFiniteTemperature) {
    const Case cases[] = {
        {"windows on a compensation law", OnTheLaw(0.01), CompensationVerdict::Significant},
        {"one relaxation along its own correlation", OneRelaxationScattered(),
         CompensationVerdict::WithinErrors},
        {"one tau0 for every energy", SharedTau0(), CompensationVerdict::NoConvergence},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ErrorPoint> points;
        for (const auto& w : c.windows) {
            points.push_back(FittedPoint(w[0], w[1], w[2], w[3]));
        }
        const auto found = FindCompensation(points);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->verdict, c.verdict);
        EXPECT_EQ(found->Significant(), c.verdict == CompensationVerdict::Significant);
        EXPECT_EQ(found->points, 5);
    }
}

TEST(Compensation, TheLawsTemperatureAndTimeComeBack) {
    std::vector<ErrorPoint> points;
    for (const auto& w : OnTheLaw(0.01)) {
        points.push_back(FittedPoint(w[0], w[1], w[2], w[3]));
    }
    const auto found = FindCompensation(points);
    ASSERT_TRUE(found && found->tc && found->tauC);
    EXPECT_NEAR(*found->tc, 450, 1e-6);
    EXPECT_NEAR(std::log(*found->tauC), std::log(1e-7), 1e-8);
    EXPECT_NEAR(found->slope, -KelvinPerElectronvolt / 450, 1e-9);
    // Tc from the slope: its error is the slope's, (q/k) sigma_b / b^2.
    EXPECT_NEAR(*found->tcSigma,
                KelvinPerElectronvolt * found->slopeSigma / (found->slope * found->slope), 1e-12);
    EXPECT_GT(found->spreadOverErrors, SignificantSpread);
}

// A rising line is lines that diverge: no Tc, no tau_c.
TEST(Compensation, LinesThatDivergeHaveNoCompensationPoint) {
    std::vector<ErrorPoint> points;
    for (const double e : {1.0, 1.2, 1.4, 1.6}) {
        points.push_back(FittedPoint(e, -30 + 5 * e, 350, 0.01));
    }
    const auto found = FindCompensation(points);
    ASSERT_TRUE(found);
    EXPECT_GT(found->slope, 0);
    EXPECT_FALSE(found->tc);
    EXPECT_FALSE(found->tauC);
    EXPECT_EQ(found->verdict, CompensationVerdict::NoConvergence);
}

TEST(Compensation, NoneWithFewerThanThreeWindows) {
    const std::vector<ErrorPoint> two = {FittedPoint(1, -30, 350, 0.01),
                                         FittedPoint(1.2, -36, 360, 0.01)};
    EXPECT_FALSE(FindCompensation(two));
}

} // namespace
} // namespace vorn::analysis

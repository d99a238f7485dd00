// Eyring's parameters and the Debye loss against the relaxation times they stand for.
#include "analysis/model/PhysicalConstants.h"
#include "analysis/relaxation/DebyeLoss.h"
#include "analysis/relaxation/Eyring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vorn::analysis {
namespace {

double ArrheniusLog(double e, double logTau0, double t) {
    return logTau0 + KelvinPerElectronvolt * e / t;
}

double EyringLog(const EyringParameters& p, double t) {
    const double k = codata::BoltzmannConstant;
    return std::log(codata::PlanckConstant / (k * t)) + KelvinPerElectronvolt * p.deltaH / t -
           p.deltaS * KelvinPerElectronvolt;
}

// Matched at T, Eyring's tau equals Arrhenius' there and has its slope in 1/T, for a dipole of a
// polymer (tau0 of 1e-40 s) as for a small one.
TEST(Eyring, MatchesTheArrheniusLineInValueAndSlope) {
    const struct {
        double e, logTau0, t;
    } cases[] = {{0.8, std::log(1e-13), 250}, {2.9, std::log(3e-40), 352}, {4.5, -150, 400}};
    for (const auto& c : cases) {
        const EyringParameters p = EyringAt(c.e, c.logTau0, c.t);
        EXPECT_NEAR(EyringLog(p, c.t), ArrheniusLog(c.e, c.logTau0, c.t), 1e-9);
        const double h = 1e-3;
        const double eyringSlope = (EyringLog(p, c.t + h) - EyringLog(p, c.t - h)) / (2 * h);
        const double arrheniusSlope =
            (ArrheniusLog(c.e, c.logTau0, c.t + h) - ArrheniusLog(c.e, c.logTau0, c.t - h)) /
            (2 * h);
        EXPECT_NEAR(eyringSlope / arrheniusSlope, 1, 1e-7);
        EXPECT_NEAR(p.deltaH, c.e - c.t / KelvinPerElectronvolt, 1e-12);
    }
}

TEST(DebyeLoss, OneRelaxationPeaksAtHalfItsStrengthWhereOmegaTauIsOne) {
    const std::vector<DebyeRelaxation> one = {{"", 1, 3.0, 1.1, 1e-14}};
    const double t = 330;
    const double tau = 1e-14 * std::exp(KelvinPerElectronvolt * 1.1 / t);
    const double peak = 1 / (2 * std::numbers::pi * tau);
    EXPECT_NEAR(DebyeLoss(one, peak, t), 1.5, 1e-12);
    // Symmetric in ln f about the peak, and w tau / (1 + w^2 tau^2) at a tenth of it.
    EXPECT_NEAR(DebyeLoss(one, peak * 10, t), DebyeLoss(one, peak / 10, t), 1e-12);
    EXPECT_NEAR(DebyeLoss(one, peak / 10, t), 3.0 * 0.1 / 1.01, 1e-12);
}

TEST(DebyeLoss, RelaxationsAddAndAFrozenOneGivesNothingFinite) {
    const std::vector<DebyeRelaxation> two = {{"", 1, 1.0, 1.0, 1e-13}, {"", 2, 2.0, 1.5, 1e-20}};
    const double t = 300, f = 0.01;
    EXPECT_NEAR(DebyeLoss(two, f, t), DebyeLoss({two[0]}, f, t) + DebyeLoss({two[1]}, f, t), 1e-15);
    // tau of 1e300 s and more: w tau overflows, its term does not.
    const std::vector<DebyeRelaxation> frozen = {{"", 1, 1.0, 5.0, 1e-13}};
    const double loss = DebyeLoss(frozen, f, 20);
    EXPECT_TRUE(std::isfinite(loss));
    EXPECT_EQ(loss, 0);
}

TEST(DebyeLoss, FrequenciesTenADecadeFromATenThousandthHertzToAMegahertz) {
    const std::vector<double> f = LossFrequencies();
    ASSERT_EQ(f.size(), 101u);
    EXPECT_DOUBLE_EQ(f.front(), 1e-4);
    EXPECT_DOUBLE_EQ(f.back(), 1e6);
    EXPECT_NEAR(f[10] / f[0], 10, 1e-12);
}

} // namespace
} // namespace vorn::analysis

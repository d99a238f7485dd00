// The benchmark's exact curves against the fit's peak models. The two are computed
// independently (the curves from the rate equations by quadrature and Runge-Kutta integration,
// the models in closed form), so where they agree both hold, and the benchmark's truth
// (Tm, Im, E and the kinetics' parameter) means what the fit's parameters mean: the frequency
// factor the maximum at Tm gives, the height at Tm. Single levels agree to the integration's
// rounding; a distribution to its model's energy quadrature (analysis/model/EnergyNodes.h:
// 1e-9 of the height, 1e-8 of the value above a thousandth of it).

#include "tests/analysis/benchmark/ExactGlowCurve.h"
#include "analysis/model/PeakModel.h"
#include "analysis/model/PhysicalConstants.h"

#include "tests/analysis/KineticsShortNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vorn::analysis {
namespace {

using namespace testing;

using testing::TrueLevel;

struct MakerCase {
    const char* name;
    TrueLevel level;
    double t0;
    double relative; // where the model is above a thousandth of Im
    double absolute; // of Im, everywhere
};

// clang-format off
const MakerCase MakerCases[] = {
    {"first order",              {400, 5, 1.0, First, 1}, 300, 1e-12, 1e-13},
    {"general order, b 1.05",    {420, 5, 1.1, General, 1.05}, 300, 1e-11, 1e-12},
    {"general order, b 2.8",     {420, 5, 1.1, General, 2.8}, 300, 1e-11, 1e-12},
    {"mixed order, alpha 0.1",   {380, 5, 1.2, Mixed, 0.1}, 280, 1e-11, 1e-12},
    {"mixed order, alpha 0.9",   {450, 5, 1.0, Mixed, 0.9}, 320, 1e-11, 1e-12},
    {"OTOR, R 0.05",             {400, 5, 1.3, Otor, 0.05}, 300, 1e-11, 1e-12},
    {"OTOR, R 1",                {420, 5, 1.1, Otor, 1}, 300, 1e-11, 1e-12},
    {"OTOR, R 10",               {470, 5, 1.5, Otor, 10}, 300, 1e-11, 1e-12},
    {"Gaussian, sigma 0.01",     {420, 5, 1.1, Gaussian, 0.01}, 300, 1e-8, 1e-9},
    {"Gaussian, sigma 0.08",     {450, 5, 1.2, Gaussian, 0.08}, 220, 1e-8, 1e-9},
    {"exponential, w 0.01",      {400, 5, 0.9, Exponential, 0.01}, 280, 1e-8, 1e-9},
    {"exponential, w 0.05",      {480, 5, 1.5, Exponential, 0.05}, 330, 1e-8, 1e-9},
};
// clang-format on

TEST(ExactGlowCurve, EveryKineticsAgreesWithItsPeakModel) {
    const double heatingRate = 2; // K/s
    for (const MakerCase& c : MakerCases) {
        SCOPED_TRACE(c.name);
        const TrueLevel& level = c.level;
        const PeakModel model({level.tm, level.im, level.e, level.parameter, level.kinetics}, c.t0);
        // From T0 to six natural widths kTm^2/E past the peak, half a kelvin apart, and Tm.
        const double width = level.tm * level.tm / (KelvinPerElectronvolt * level.e);
        std::vector<double> temperatures;
        for (double t = c.t0; t < level.tm + 6 * width; t += 0.5) {
            temperatures.push_back(t);
        }
        temperatures.push_back(level.tm);
        std::sort(temperatures.begin(), temperatures.end());
        const std::vector<double> exact =
            testing::ExactGlowCurve({level}, temperatures, heatingRate);

        double worstRelative = 0, worstAbsolute = 0;
        for (std::size_t i = 0; i < temperatures.size(); ++i) {
            const double value = model.Evaluate(temperatures[i], nullptr);
            worstAbsolute = std::max(worstAbsolute, std::abs(exact[i] - value) / level.im);
            if (value > 1e-3 * level.im) {
                worstRelative = std::max(worstRelative, std::abs(exact[i] / value - 1));
            }
            if (temperatures[i] == level.tm) {
                EXPECT_NEAR(exact[i], level.im, c.relative * level.im);
            }
        }
        EXPECT_LT(worstRelative, c.relative);
        EXPECT_LT(worstAbsolute, c.absolute);
        const double frequency = testing::EscapeFrequency(level, heatingRate, c.t0) / heatingRate;
        EXPECT_NEAR(frequency / std::exp(model.LogNuOverBeta()), 1.0, c.relative);
    }
}

} // namespace
} // namespace vorn::analysis

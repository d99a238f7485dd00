#include "analysis/RelaxationSeries.h"
#include "analysis/model/PhysicalConstants.h"
#include "tests/analysis/SyntheticCurves.h"
#include "tests/analysis/relaxation/WindowingCurves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

// The relaxation methods on currents made by integrating the polarisation rate equation through
// each window's whole protocol (WindowingCurves.h), none of the fit's closed forms used, with
// noise of 0.3 % of each curve's maximum.
namespace vorn::analysis {
namespace {

using testing::TrueRelaxation;
using testing::WindowProtocol;

constexpr double Noise = 0.003;
constexpr int WindowCount = 9;

double PolingTemperature(int i) {
    return 300 + 25 * i;
}

// A window 5 K wide, poled for 300 s, held 60 s at Td and heated from 50 K below Tp.
WindowProtocol Window(int i) {
    WindowProtocol w;
    w.polingTemperature = PolingTemperature(i);
    w.fieldOffTemperature = w.polingTemperature - 5;
    w.polingTime = 300;
    w.holdTime = 60;
    w.startTemperature = w.polingTemperature - 50;
    w.endTemperature = w.polingTemperature + 40;
    return w;
}

std::vector<SeriesCurve> WindowSeries(const std::vector<TrueRelaxation>& relaxations,
                                      unsigned noiseCopy) {
    std::mt19937 generator(noiseCopy);
    std::vector<SeriesCurve> curves;
    for (int i = 0; i < WindowCount; ++i) {
        const WindowProtocol w = Window(i);
        SeriesCurve c;
        c.curve = testing::WindowingCurve(relaxations, w).curve;
        const double top = *std::max_element(c.curve.values.begin(), c.curve.values.end());
        testing::AddNoise(c.curve, Noise * top, generator);
        c.name = "window" + std::to_string(i + 1);
        c.window = {w.polingTemperature, w.fieldOffTemperature, w.field};
        curves.push_back(std::move(c));
    }
    return curves;
}

// Relaxations on the compensation law ln tau0 = ln tau_c - E/(k Tc), one for each window: the
// one whose tau at the window's Tp is 60 s: poled fully in 300 s and kept, two thirds of it,
// through the hold at Td, where tau is some 150 s.
constexpr double Tc = 800, TauC = 1e-12;

std::vector<TrueRelaxation> CompensatedComb() {
    std::vector<TrueRelaxation> comb;
    for (int i = 0; i < WindowCount; ++i) {
        const double tp = PolingTemperature(i);
        const double e = std::log(60 / TauC) / (KelvinPerElectronvolt * (1 / tp - 1 / Tc));
        comb.push_back({0.4, e, std::log(TauC) - KelvinPerElectronvolt * e / Tc});
    }
    return comb;
}

// Each window gives the relaxation it poled, the windows' lines meet at the law's (Tc, tau_c)
// and that compensation is real: the energies spread over more than 2 eV, their errors a few
// hundredths. A window also polarises a little of the relaxation of the next (25 K higher, its
// tau at Tp some 50 times longer, poled to a few per cent in 300 s), which the window's one peak
// takes in, widening it: its E comes out 1-2 % low, Tc a few kelvin low.
TEST(WindowingSeries, CompensatedWindowsMeetAtTheLawsPoint) {
    const std::vector<TrueRelaxation> comb = CompensatedComb();
    const SeriesResult result =
        AnalyseSeries(WindowSeries(comb, 3), {}, SeriesMethod::Windowing, {});
    const RelaxationResult& r = result.relaxation;
    ASSERT_EQ(r.windows.size(), comb.size());
    for (std::size_t i = 0; i < comb.size(); ++i) {
        SCOPED_TRACE(r.windows[i].curve);
        EXPECT_EQ(r.windows[i].conditions.polingTemperature, PolingTemperature(int(i)));
        EXPECT_NEAR(r.windows[i].e / comb[i].e, 1, 0.025);
        ASSERT_TRUE(r.windows[i].eSigma && r.windows[i].eLogTau0Covariance);
        EXPECT_LT(*r.windows[i].eLogTau0Covariance, 0);
    }
    ASSERT_TRUE(r.compensation);
    const CompensationResult& c = *r.compensation;
    ASSERT_TRUE(c.tc && c.tcSigma && c.tauC && c.logTauCSigma);
    EXPECT_NEAR(*c.tc, Tc, std::max(3 * *c.tcSigma, 0.01 * Tc));
    EXPECT_NEAR(std::log(*c.tauC), std::log(TauC), std::max(3 * *c.logTauCSigma, 0.5));
    EXPECT_TRUE(c.Significant());
    // Every window has its relaxation map, and with its field and charge its dielectric strength,
    // which the loss sums.
    EXPECT_EQ(r.relaxationMap.size(), comb.size());
    ASSERT_TRUE(r.loss);
    EXPECT_EQ(r.loss->relaxations.size(), comb.size());
}

// The control: one tau0 and energies spread evenly over 0.8-1.7 eV, beyond those the windows
// pole (0.94-1.56 eV). Each window's one peak is a
// broad slice of that spread, and its (E, ln tau0) moves with Tp only as far as the fits'
// correlation of the two allows: no compensation to be called real.
TEST(WindowingSeries, OneTau0IsNoCompensation) {
    const std::vector<TrueRelaxation> spread =
        testing::SharedTau0Relaxations(1e-14, 0.8, 1.7, 91, 2.0);
    const SeriesResult result =
        AnalyseSeries(WindowSeries(spread, 7), {}, SeriesMethod::Windowing, {});
    ASSERT_TRUE(result.relaxation.compensation);
    const CompensationResult& c = *result.relaxation.compensation;
    EXPECT_FALSE(c.Significant());
}

// Gaussian densities of energies of unit height, summed.
struct Mode {
    double e;
    double width;
    double height;
};

struct DistributionCase {
    const char* name;
    std::vector<Mode> modes;
    RelaxationSettings settings;
    bool onCompensationLaw;
};

RelaxationSettings Held(double nu) {
    RelaxationSettings s;
    s.heldFrequency = nu;
    return s;
}

RelaxationSettings OnLaw(Regularisation choice) {
    RelaxationSettings s;
    s.regularisation = choice;
    s.compensationTemperature = Tc;
    s.compensationTime = TauC;
    return s;
}

// A distribution fully polarised and heated, 241 levels over 0.8-1.4 eV (or 1.6-2.6 eV on the
// compensation law, where the kernels crowd: two modes 0.3 eV apart peak some 13 K apart), its
// modes and its charge recovered from the noisy current, whichever way the regularisation is
// chosen.
TEST(WindowingSeries, TheDistributionsModes) {
    const DistributionCase cases[] = {
        {"bimodal", {{1.0, 0.03, 1.0}, {1.15, 0.03, 0.7}}, Held(1e12), false},
        {"unimodal", {{1.1, 0.04, 1.0}}, Held(1e12), false},
        {"on the compensation law, GCV",
         {{1.9, 0.05, 1.0}, {2.2, 0.05, 0.8}},
         OnLaw(Regularisation::Gcv),
         true},
        {"on the compensation law, L-curve",
         {{1.9, 0.05, 1.0}, {2.2, 0.05, 0.8}},
         OnLaw(Regularisation::LCurve),
         true},
        {"bimodal, L-curve",
         {{1.0, 0.03, 1.0}, {1.15, 0.03, 0.7}},
         [] {
             RelaxationSettings s = Held(1e12);
             s.regularisation = Regularisation::LCurve;
             return s;
         }(),
         false},
    };
    for (const DistributionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const double low = c.onCompensationLaw ? 1.6 : 0.8;
        const double high = c.onCompensationLaw ? 2.6 : 1.4;
        std::vector<TrueRelaxation> levels;
        std::vector<double> polarisations;
        double total = 0;
        for (int k = 0; k <= 240; ++k) {
            const double e = low + (high - low) * k / 240;
            double g = 0;
            for (const Mode& m : c.modes) {
                g += m.height * std::exp(-0.5 * std::pow((e - m.e) / m.width, 2));
            }
            const double logTau0 = c.onCompensationLaw
                                       ? std::log(TauC) - KelvinPerElectronvolt * e / Tc
                                       : -std::log(*c.settings.heldFrequency);
            levels.push_back({1.0, e, logTau0});
            polarisations.push_back(g * 1e-7);
            total += g * 1e-7;
        }
        WindowProtocol heating;
        heating.startTemperature = 250;
        heating.endTemperature = c.onCompensationLaw ? 450 : 480;
        SeriesCurve curve;
        curve.curve = testing::DepolarisationCurve(levels, polarisations, heating);
        std::mt19937 generator(5);
        const double top = *std::max_element(curve.curve.values.begin(), curve.curve.values.end());
        testing::AddNoise(curve.curve, Noise * top, generator);
        curve.name = c.name;
        const SeriesResult result =
            AnalyseSeries({curve}, {}, SeriesMethod::Distribution, c.settings);
        ASSERT_EQ(result.relaxation.distributions.size(), 1u);
        const EnergyDistribution& d = result.relaxation.distributions[0];
        ASSERT_EQ(d.modes.size(), c.modes.size());
        for (std::size_t m = 0; m < c.modes.size(); ++m) {
            EXPECT_NEAR(d.modes[m], c.modes[m].e, 0.02);
        }
        EXPECT_NEAR(d.total / (total * heating.area * 1e-6), 1, 0.02);
    }
}

} // namespace
} // namespace vorn::analysis

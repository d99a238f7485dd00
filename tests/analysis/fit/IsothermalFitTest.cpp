// Isothermal curves: the closed forms against the rate equation integrated at constant
// temperature, and E, s and the kinetics' parameter of a series of such curves with Poisson
// counts back within their standard errors over noise copies.

#include "analysis/fit/IsothermalFit.h"

#include "analysis/AnalysisError.h"
#include "analysis/SeriesReports.h"
#include "analysis/model/PhysicalConstants.h"

#include <boost/numeric/odeint.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace vorn::analysis {
namespace {

namespace odeint = boost::numeric::odeint;
using State = std::vector<double>;

struct Truth {
    const char* name;
    Kinetics kinetics;
    double e;         // eV
    double s;         // s^-1
    double parameter; // b or alpha
};

// -du/dt / k of each kinetics' rate equation in u = n/n0.
double RateOf(const Truth& t, double u) {
    switch (t.kinetics) {
    case Kinetics::GeneralOrder:
        return std::pow(u, t.parameter);
    case Kinetics::MixedOrder:
        // dn/dt = -s' n (n + m) with s = s' m and n0/m = alpha / (1 - alpha).
        return u * (1 + u * t.parameter / (1 - t.parameter));
    default:
        return u;
    }
}

// The trapped share at each of `times` at temperature T, by Dormand-Prince at relative
// tolerance 1e-12.
std::vector<double> SharesAt(const Truth& t, double temperature, const std::vector<double>& times) {
    const double k = t.s * std::exp(-t.e * KelvinPerElectronvolt / temperature);
    State u = {1.0};
    std::vector<double> shares;
    odeint::integrate_times(
        odeint::make_controlled(1e-15, 1e-12, odeint::runge_kutta_dopri5<State>()),
        [&](const State& x, State& dx, double) { dx = {-k * RateOf(t, x[0])}; }, u, times.begin(),
        times.end(), 1e-3, [&](const State& x, double) { shares.push_back(x[0]); });
    return shares;
}

constexpr double Channel = 2; // s
constexpr int Channels = 300;
const double Temperatures[] = {410, 425, 440, 455};

// Counts per channel released from n0 trapped electrons, the channels' middles as times.
IsothermalCurve CurveOf(const Truth& t, double temperature, double n0, std::mt19937& random) {
    std::vector<double> edges;
    for (int i = 0; i <= Channels; ++i) {
        edges.push_back(Channel * i);
    }
    const std::vector<double> u = SharesAt(t, temperature, edges);
    IsothermalCurve curve;
    curve.temperature = temperature;
    for (int i = 0; i < Channels; ++i) {
        curve.times.push_back(Channel * (i + 0.5));
        const double mean = n0 * (u[i] - u[i + 1]);
        curve.values.push_back(static_cast<double>(std::poisson_distribution<long>(mean)(random)));
    }
    return curve;
}

const Truth Kineticses[] = {
    {"first order", Kinetics::FirstOrder, 1.2, 1e12, 1},
    {"general order", Kinetics::GeneralOrder, 1.2, 1e12, 1.6},
    {"mixed order", Kinetics::MixedOrder, 1.2, 1e12, 0.5},
};

TEST(IsothermalFit, ClosedFormsFollowTheRateEquation) {
    std::vector<double> times;
    for (int i = 0; i <= 60; ++i) {
        times.push_back(10.0 * i);
    }
    for (const Truth& t : Kineticses) {
        SCOPED_TRACE(t.name);
        const double k = t.s * std::exp(-t.e * KelvinPerElectronvolt / 440);
        const std::vector<double> u = SharesAt(t, 440, times);
        for (std::size_t i = 0; i < times.size(); ++i) {
            EXPECT_NEAR(IsothermalShare(t.kinetics, t.parameter, k * times[i]), u[i], 1e-9);
        }
    }
}

// A hundred noise copies of four curves, 410-455 K, of 2e5 counts each.
TEST(IsothermalFit, RecoversTheLevelWithinItsStandardErrors) {
    constexpr int Copies = 100;
    for (const Truth& t : Kineticses) {
        SCOPED_TRACE(t.name);
        std::mt19937 random(12);
        int within = 0, draws = 0;
        double zSum = 0;
        for (int copy = 0; copy < Copies; ++copy) {
            std::vector<IsothermalCurve> curves;
            for (const double temperature : Temperatures) {
                curves.push_back(CurveOf(t, temperature, 2e5, random));
            }
            const IsothermalSolution fit = FitIsothermal(curves, t.kinetics);
            const SharedPeak& level = fit.level;
            ASSERT_TRUE(level.eSigma && level.nuSigma) << copy;
            std::vector<double> z = {(level.e - t.e) / *level.eSigma,
                                     std::log(level.nu / t.s) / (*level.nuSigma / level.nu)};
            if (t.kinetics != Kinetics::FirstOrder) {
                ASSERT_TRUE(level.parameter && level.parameterSigma) << copy;
                z.push_back((*level.parameter - t.parameter) / *level.parameterSigma);
            }
            for (const double value : z) {
                EXPECT_LT(std::abs(value), 4) << copy;
                within += std::abs(value) < 1;
                zSum += value;
                ++draws;
            }
            ASSERT_EQ(fit.curves.size(), 4u);
            ASSERT_TRUE(fit.curves[0].n0Sigma);
            EXPECT_LT(std::abs(fit.curves[0].n0 - 2e5), 4 * *fit.curves[0].n0Sigma) << copy;
            // The channels of a decay that has ended hold means near zero, whose deviance is far
            // below one: the dispersion of a right model stays below one, a misfit's above it.
            ASSERT_TRUE(fit.dispersion);
            EXPECT_LT(*fit.dispersion, 1.2) << copy;
        }
        const double coverage = static_cast<double>(within) / draws;
        std::printf("%s: %.1f %% of E, ln s (and the parameter) within one sigma, mean z %+.3f\n",
                    t.name, 100 * coverage, zSum / draws);
        EXPECT_GT(coverage, 0.58);
        EXPECT_LT(coverage, 0.78);
        EXPECT_LT(std::abs(zSum / draws), 0.25);
    }
}

TEST(IsothermalFit, RefusesWhatItCannotFit) {
    std::mt19937 random(4);
    const Truth& first = Kineticses[0];
    const std::vector<IsothermalCurve> one = {CurveOf(first, 440, 1e5, random),
                                              CurveOf(first, 440, 1e5, random)};
    EXPECT_THROW(FitIsothermal(one, Kinetics::FirstOrder), ESettingsError);
    std::vector<IsothermalCurve> two = {CurveOf(first, 425, 1e5, random),
                                        CurveOf(first, 440, 1e5, random)};
    EXPECT_THROW(FitIsothermal(two, Kinetics::OneTrapOneCentre), ESettingsError);
    EXPECT_NO_THROW(FitIsothermal(two, Kinetics::FirstOrder));
    two[1].times.resize(4);
    two[1].values.resize(4);
    EXPECT_THROW(FitIsothermal(two, Kinetics::FirstOrder), ESettingsError);
}

// The series' face: isothermal curves of a list go to the one fit of all, and its report.
TEST(IsothermalFit, AGlobalSeriesOfIsothermalCurves) {
    std::mt19937 random(9);
    std::vector<SeriesCurve> series;
    for (const double temperature : Temperatures) {
        const IsothermalCurve c = CurveOf(Kineticses[0], temperature, 2e5, random);
        SeriesCurve curve;
        curve.curve.temperatures = c.times;
        curve.curve.values = c.values;
        curve.curve.unit = CurrentUnit::Counts;
        curve.name = "iso" + std::to_string(static_cast<int>(temperature)) + ".csv";
        curve.isoTemperature = temperature;
        series.push_back(std::move(curve));
    }
    FitSettings settings;
    EXPECT_THROW(FitSeries(series, settings, SeriesMethod::EachCurve), ESettingsError);
    const SeriesResult result = FitSeries(series, settings, SeriesMethod::Global);
    ASSERT_EQ(result.peaks.size(), 1u);
    EXPECT_NEAR(result.peaks[0].e, 1.2, 4 * *result.peaks[0].eSigma);
    const auto json = nlohmann::json::parse(SeriesJsonReport(result));
    EXPECT_EQ(json["method"], "global");
    ASSERT_EQ(json["isothermal"].size(), 4u);
    EXPECT_EQ(json["isothermal"][2]["iso_K"], 440.0);
    EXPECT_DOUBLE_EQ(json["peaks"][0]["e_eV"].get<double>(), result.peaks[0].e);
    EXPECT_NE(SeriesTextReport(result).find("isothermal curves"), std::string::npos);

    series[1].isoTemperature.reset();
    EXPECT_THROW(FitSeries(series, settings, SeriesMethod::Global), ESettingsError);
}

} // namespace
} // namespace vorn::analysis

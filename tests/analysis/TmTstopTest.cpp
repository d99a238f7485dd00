// McKeever's Tm-Tstop and E-Tstop: the stretches found in hand-made points, and the whole method
// on glow curves made by integrating the rate equations of traps through a preheat and then the
// measurement, with Poisson counts: three discrete levels give three plateaus at their Tm, a
// continuous distribution of energies a steady rise.

#include "analysis/AnalysisError.h"
#include "analysis/SeriesFit.h"
#include "analysis/SeriesReports.h"
#include "analysis/fit/TstopLevels.h"
#include "analysis/model/PhysicalConstants.h"
#include "tests/analysis/SyntheticCurves.h"

#include <boost/numeric/odeint.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace vorn::analysis {
namespace {

namespace odeint = boost::numeric::odeint;
using State = std::vector<double>;

std::vector<TstopPoint> Points(const std::vector<std::pair<double, double>>& tstopTm) {
    std::vector<TstopPoint> points;
    for (const auto& [tstop, tm] : tstopTm) {
        TstopPoint p;
        p.tstop = tstop;
        p.tm = tm;
        p.tmSigma = 0.3;
        p.eInitialRise = tm / 400;
        points.push_back(p);
    }
    return points;
}

// The stretches of points made to show each rule.
TEST(FindTstopLevels, PlateausAndSteadyRises) {
    struct Expected {
        double tm;
        double tstopFrom;
        double tstopTo;
        bool continuous;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> points;
        std::vector<Expected> stretches;
    };
    const Case cases[] = {
        {"two levels with a jump between",
         {{300, 380},
          {310, 380.5},
          {320, 379.6},
          {330, 380.2},
          {340, 440},
          {350, 440.4},
          {360, 439.8}},
         {{380.075, 300, 330, false}, {440.067, 340, 360, false}}},
        {"a steady rise",
         {{300, 380}, {310, 386}, {320, 391}, {330, 398}, {340, 404}, {350, 409}},
         {{380, 300, 350, true}}},
        // Points 2 K apart that rise as steadily: no three stay within the tolerance and rise by
        // less than the slope bound.
        {"a slow rise sampled densely",
         {{300, 380}, {302, 381}, {304, 382}, {306, 383}, {308, 384}, {310, 385}},
         {{380, 300, 310, true}}},
        {"a level, a jump, then a steady rise",
         {{300, 380}, {310, 380.3}, {320, 380.1}, {330, 425}, {340, 432}, {350, 440}},
         {{380.133, 300, 320, false}, {425, 330, 350, true}}},
        // Preheats below a distribution leave its maximum in place until they reach it.
        {"a flat start that a steady rise continues",
         {{300, 380}, {310, 380.3}, {320, 380.1}, {330, 388}, {340, 396}, {350, 405}},
         {{380, 300, 350, true}}},
        // Two points are no level, and two jumps no steady rise.
        {"too few points for a stretch",
         {{300, 380}, {310, 380.2}, {320, 440}, {330, 500}, {340, 500.3}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TstopLevel> levels = FindTstopLevels(Points(c.points));
        ASSERT_EQ(levels.size(), c.stretches.size());
        for (std::size_t i = 0; i < levels.size(); ++i) {
            EXPECT_NEAR(levels[i].tm, c.stretches[i].tm, 1e-3) << i;
            EXPECT_EQ(levels[i].tstopFrom, c.stretches[i].tstopFrom) << i;
            EXPECT_EQ(levels[i].tstopTo, c.stretches[i].tstopTo) << i;
            EXPECT_EQ(levels[i].continuous, c.stretches[i].continuous) << i;
            EXPECT_NEAR(*levels[i].e, levels[i].tm / 400, 0.01) << i;
        }
    }
}

// Trap levels, each of energy E (eV) and frequency s (s^-1) holding n0 electrons.
struct Level {
    double e;
    double s;
    double n0;
};

constexpr double Room = 300;       // K: irradiated, cooled to and measured from here
constexpr double HeatingRate = 1;  // K/s
constexpr double MeasuredTo = 600; // K

// dn_j/dT = -(s_j / beta) n_j exp(-E_j/kT), integrated by Dormand-Prince at relative tolerance
// 1e-10 from `from` to `to`.
void Heat(const std::vector<Level>& levels, State& n, double from, double to,
          const std::function<void(const State&, double)>& observe = nullptr,
          const std::vector<double>& at = {}) {
    auto system = [&](const State& x, State& dx, double t) {
        dx.resize(x.size());
        for (std::size_t j = 0; j < x.size(); ++j) {
            dx[j] = -levels[j].s / HeatingRate * x[j] *
                    std::exp(-levels[j].e * KelvinPerElectronvolt / t);
        }
    };
    auto stepper = odeint::make_controlled(1e-6, 1e-10, odeint::runge_kutta_dopri5<State>());
    if (at.empty()) {
        odeint::integrate_adaptive(stepper, system, n, from, to, 0.1);
    } else {
        odeint::integrate_times(stepper, system, n, at.begin(), at.end(), 0.1, observe);
    }
}

// The glow curve in counts per 1 K channel after a preheat to `tstop` (heated at the same rate,
// then cooled at once to room temperature): each channel the electrons released over it.
MeasuredCurve AfterPreheat(const std::vector<Level>& levels, double tstop, std::mt19937& random) {
    State n;
    for (const Level& l : levels) {
        n.push_back(l.n0);
    }
    Heat(levels, n, Room, tstop);
    std::vector<double> edges;
    for (double t = Room; t <= MeasuredTo + 1e-9; t += 1) {
        edges.push_back(t);
    }
    std::vector<double> left;
    Heat(
        levels, n, Room, MeasuredTo,
        [&](const State& x, double) {
            double total = 0;
            for (double v : x) {
                total += v;
            }
            left.push_back(total);
        },
        edges);
    MeasuredCurve curve;
    for (std::size_t i = 0; i + 1 < left.size(); ++i) {
        curve.temperatures.push_back(edges[i] + 0.5);
        const double mean = std::max(left[i] - left[i + 1], 0.0);
        curve.values.push_back(std::poisson_distribution<long>(mean)(random));
        curve.lines.push_back(static_cast<std::int64_t>(i) + 1);
    }
    return curve;
}

SeriesResult TmTstopSeries(const std::vector<Level>& levels, const std::vector<double>& tstops) {
    std::mt19937 random(41);
    std::vector<SeriesCurve> curves;
    for (const double tstop : tstops) {
        SeriesCurve c;
        c.curve = AfterPreheat(levels, tstop, random);
        c.name = "tstop" + std::to_string(static_cast<int>(tstop)) + ".csv";
        c.heatingRate = HeatingRate * 60;
        c.tstop = tstop;
        curves.push_back(std::move(c));
    }
    FitSettings settings;
    settings.unit = CurrentUnit::Counts;
    settings.maxPeaks = 4;
    return FitSeries(curves, settings, SeriesMethod::TmTstop);
}

std::vector<double> Tstops(double from, double to, double step) {
    std::vector<double> tstops;
    for (double t = from; t <= to + 1e-9; t += step) {
        tstops.push_back(t);
    }
    return tstops;
}

void Print(const SeriesResult& result) {
    for (const TstopPoint& p : result.tstop) {
        std::printf("  Tstop %.0f K: Tm %.2f K, E %.3f eV\n", p.tstop, p.tm,
                    p.eInitialRise.value_or(NAN));
    }
    for (const TstopLevel& l : result.plateaus) {
        std::printf("  %s: Tm %.2f-%.2f K, E %.3f-%.3f eV, Tstop %.0f-%.0f K\n",
                    l.continuous ? "continuous" : "level", l.tm, l.tmTo, l.e.value_or(NAN),
                    l.eTo.value_or(NAN), l.tstopFrom, l.tstopTo);
    }
}

// Three first-order levels, each preheat emptying the shallower ones in turn.
TEST(TmTstop, ThreeDiscreteLevelsGiveThreePlateaus) {
    const std::vector<Level> levels = {{0.95, 1e12, 2e5}, {1.15, 1e12, 2e5}, {1.35, 1e12, 2e5}};
    const SeriesResult result = TmTstopSeries(levels, Tstops(320, 520, 15));
    Print(result);
    ASSERT_EQ(result.plateaus.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TstopLevel& level = result.plateaus[i];
        EXPECT_FALSE(level.continuous);
        EXPECT_NEAR(level.tm,
                    testing::FirstOrderPeakTemperature(levels[i].e, levels[i].s, HeatingRate), 1.0);
        ASSERT_TRUE(level.e);
        EXPECT_NEAR(*level.e, levels[i].e, 0.05 * levels[i].e);
    }
    EXPECT_LT(result.plateaus[0].tstopTo, result.plateaus[1].tstopFrom);

    const auto json = nlohmann::json::parse(SeriesJsonReport(result));
    EXPECT_EQ(json["method"], "tm_tstop");
    ASSERT_EQ(json["tstop"].size(), result.curves.size());
    EXPECT_EQ(json["tstop"][0]["tstop_K"], 320.0);
    EXPECT_TRUE(json["tstop"][0]["tm_K"].is_number());
    EXPECT_TRUE(json["tstop"][0]["e_initial_rise_eV"].is_number());
    ASSERT_EQ(json["plateaus"].size(), 3u);
    EXPECT_EQ(json["plateaus"][1]["continuous"], false);
    EXPECT_DOUBLE_EQ(json["plateaus"][1]["tm_K"].get<double>(), result.plateaus[1].tm);
    EXPECT_DOUBLE_EQ(json["plateaus"][1]["tstop_from_K"].get<double>(),
                     result.plateaus[1].tstopFrom);
    EXPECT_NE(SeriesTextReport(result).find("level: Tm"), std::string::npos);
}

// Energies spread evenly over 0.95-1.35 eV: every preheat eats into the distribution from below,
// and the first maximum moves up with Tstop without a plateau.
TEST(TmTstop, AContinuousDistributionIsCalledContinuous) {
    std::vector<Level> levels;
    for (int j = 0; j <= 40; ++j) {
        levels.push_back({0.95 + 0.01 * j, 1e12, 1e4});
    }
    const SeriesResult result = TmTstopSeries(levels, Tstops(320, 500, 15));
    Print(result);
    ASSERT_FALSE(result.plateaus.empty());
    for (const TstopLevel& stretch : result.plateaus) {
        EXPECT_TRUE(stretch.continuous);
    }
    const TstopLevel& rise = result.plateaus.front();
    EXPECT_GT(rise.tmTo - rise.tm, 60);
    ASSERT_TRUE(rise.e && rise.eTo);
    EXPECT_GT(*rise.eTo, *rise.e + 0.1);
}

TEST(TmTstop, RefusesCurvesWithoutTheirPreheat) {
    std::mt19937 random(3);
    const std::vector<Level> one = {{1.0, 1e12, 1e5}};
    std::vector<SeriesCurve> curves;
    for (int i = 0; i < 3; ++i) {
        SeriesCurve c;
        c.curve = AfterPreheat(one, 320, random);
        c.name = "c" + std::to_string(i);
        c.tstop = i == 1 ? std::nullopt : std::optional(320.0);
        curves.push_back(std::move(c));
    }
    FitSettings settings;
    settings.peakCount = 1;
    EXPECT_THROW(FitSeries(curves, settings, SeriesMethod::TmTstop), ESettingsError);
    curves.resize(2);
    curves[1].tstop = 330;
    EXPECT_THROW(FitSeries(curves, settings, SeriesMethod::TmTstop), ESettingsError);
}

} // namespace
} // namespace vorn::analysis

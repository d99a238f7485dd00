/*
 * Runs whole temperature sweeps and checks the points handed out, the state left behind, and how
 * faults, consumer exceptions and observers end a sweep early. StateFor turns field texts,
 * optionally on top of an earlier state, into a start state; RunLinear sweeps it and returns
 * points, final state, fault and range reports together. RunLiteral supplies the trapezoid counts
 * of the quadratic formulation. Many checks depend on the order within a point: integral, current,
 * consumer, peak test, then the advance by 1 K.
 */
#include "tests/calc/SweepRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorn::testing {
namespace {

constexpr Field TrapDensity = Field::TrapDensity, Et = Field::ActivationEnergy,
                Nu = Field::EscapeFrequency, T0 = Field::StartTemperature,
                Tend = Field::EndTemperature, Beta = Field::HeatingRate,
                Step = Field::IntegrationStep;
constexpr double Inf = std::numeric_limits<double>::infinity();

// Relative agreement to four significant digits.
void ExpectFourDigits(double actual, double expected) {
    // Dividing first makes the tolerance relative, so currents near 1e-11 and near 1e-2 are held
    // to the same standard. The expected value must not be 0.
    EXPECT_NEAR(actual / expected, 1.0, 0.5e-3) << actual << " vs " << expected;
}

TEST(ComputeCurve, DefaultInputs) {
    const SweepOutcome run = RunLinear(StateFor({}));
    ASSERT_EQ(run.fault, Fault::None);
    ASSERT_EQ(run.points.size(), 201u);
    for (std::size_t i = 0; i < run.points.size(); ++i) {
        // Exact comparison is possible because adding 1 to a whole number of this size has no
        // rounding error in a double.
        EXPECT_EQ(run.points[i].first, 200.0 + i);
    }
    ExpectFourDigits(run.points[0].second, 1.130e-11);
    ExpectFourDigits(run.points[100].second, 5.885e-5);
    ExpectFourDigits(run.points[200].second, 2.501e-3);
    ExpectFourDigits(run.state.PeakCurrent, 1.382e-2);
    EXPECT_EQ(run.state.PeakTemperature, 378);
    // The sweep leaves the first temperature that failed the comparison with the end temperature,
    // one step past the last point, while Current still belongs to 400 K.
    EXPECT_EQ(run.state.Temperature, 401);
    EXPECT_EQ(run.state.Current, run.points.back().second);
    EXPECT_EQ(run.rangeReports, 0);
}

TEST(LiteralSweep, DefaultInputsTrapezoidCounts) {
    const SweepOutcome run = RunLiteral(StateFor({}));
    ASSERT_EQ(run.counts.trapezoidsPerPoint.size(), 201u);
    EXPECT_EQ(run.counts.trapezoids, 200870u);
    // Two exponentials per trapezoid and one per point: 2 * 200870 + 201 = 401941.
    EXPECT_EQ(run.counts.exponentials, 401941u);
    for (int t = 200; t <= 400; ++t) {
        // Ten steps of 0.1 fit into each kelvin, but T' is a running sum of rounded additions.
        // From 271 K on it has drifted just above T - h when the last trapezoid is due, so that
        // one is dropped: 710 steps would reach 271 K and 709 are taken.
        const std::uint64_t expected = t <= 270 ? 10 * (t - 200) : 10 * (t - 200) - 1;
        EXPECT_EQ(run.counts.trapezoidsPerPoint[t - 200], expected) << t;
    }
}

TEST(ComputeCurve, LowTemperaturesStopAtTheUnroundedComparison) {
    CalcState before;
    before.PeakTemperature = 77;
    const CalcState start = StateFor({{T0, "0.5"}, {Tend, "4.5"}}, before);
    const SweepOutcome literal = RunLiteral(start);
    EXPECT_EQ(literal.counts.trapezoidsPerPoint, (std::vector<std::uint64_t>{0, 9, 19, 29, 39}));

    const SweepOutcome run = RunLinear(start);
    ASSERT_EQ(run.points.size(), 5u);
    for (const auto& [t, i] : run.points) {
        // Even at 4.5 K the exponent is about -2062, far below what a double exponential can
        // represent, so the currents are exactly 0.
        EXPECT_EQ(i, 0) << t;
    }
    // The double nearest 4.4 lies slightly above 4.4, while the unrounded 4.5 - 0.1 lies slightly
    // below it, so a 40th trapezoid is refused. Rounding the difference to double first would make
    // both sides equal and let it in.
    EXPECT_EQ(run.state.IntegrationTemperature, 4.4);
    EXPECT_EQ(run.state.Temperature, 5.5);
    EXPECT_EQ(run.state.PeakCurrent, 0);
    // The peak test is strict: a current of 0 does not exceed a peak of 0, so the old temperature
    // survives.
    EXPECT_EQ(run.state.PeakTemperature, 77);
}

TEST(ComputeCurve, PointCounts) {
    struct Case {
        const char* start;
        const char* end;
        const char* step;
        std::size_t points;
        double first;
        double last;
    };
    // Points lie 1 K apart starting from T0, and the end counts only if it is hit: 200.5 to 400
    // stops at 399.5 because 400.5 is too high. The integration step has no influence on the
    // count.
    const Case cases[] = {
        {"200", "200", "0.1", 1, 200, 200},         {"200", "200.5", "0.1", 1, 200, 200},
        {"200.5", "400", "0.1", 200, 200.5, 399.5}, {"200", "400", "1000", 201, 200, 400},
        {"0.25", "3", "0.5", 3, 0.25, 2.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + ".." + c.end);
        const CalcState start = StateFor({{T0, c.start}, {Tend, c.end}, {Step, c.step}});
        const SweepOutcome run = RunLinear(start);
        ASSERT_EQ(run.points.size(), c.points);
        EXPECT_EQ(run.points.front().first, c.first);
        EXPECT_EQ(run.points.back().first, c.last);
        // The count predicted from the start state has to agree with the points really delivered.
        EXPECT_EQ(SweepPointCount(start), c.points);
    }
}

TEST(ComputeCurve, WithoutTrapezoidsTheCurrentIsTheEmissionTermAlone) {
    // Equal temperatures, or a step wider than the range: the integral stays 0.
    for (const char* step : {"0.1", "1000"}) {
        // The step picks the end temperature: 0.1 goes with a single point at T0, and 1000 goes
        // with the full range, where T - 1000 never reaches T0.
        const CalcState start = StateFor({{Tend, step[0] == '0' ? "200" : "400"}, {Step, step}});
        const SweepOutcome run = RunLinear(start);
        ASSERT_FALSE(run.points.empty());
        EXPECT_EQ(run.state.Integral, 0);
        for (const auto& [t, i] : run.points) {
            // With an integral of 0 the depletion term vanishes, leaving exp(-Et / kT) times the
            // current factor. The factor 1e9 below converts amperes to nanoamperes.
            const long double expected = std::exp(-(long double)start.ActivationEnergyJ /
                                                  (start.Boltzmann * (long double)t)) *
                                         start.CurrentFactor;
            // Only the rounding of the argument to double separates the two.
            EXPECT_NEAR(i / static_cast<double>(expected * 1e9L), 1.0, 1e-13) << t;
        }
    }
}

TEST(ComputeCurve, ZeroActivationEnergyIntegratesOnes) {
    const SweepOutcome run = RunLinear(StateFor({{Et, "0"}, {Nu, "1e-3"}, {Tend, "202"}}));
    ASSERT_EQ(run.points.size(), 3u);
    // Each trapezoid of height 1 adds h: the sum is the distance T' has advanced.
    EXPECT_NEAR(run.state.Integral, run.state.IntegrationTemperature - 200, 1e-12);
    // The check before this one would also hold if no trapezoid had been added, since both sides
    // would then be 0.
    EXPECT_GT(run.state.Integral, 1.8);
    // With Et = 0 the emission term is 0 and the exponent is only -nu * integral / beta, with the
    // default rate of 2 K/min written as 2.0 / 60.
    const double expected =
        run.state.CurrentFactor * std::exp(-1e-3 * run.state.Integral / (2.0 / 60)) * 1e9;
    EXPECT_NEAR(run.points[2].second / expected, 1.0, 1e-14);
}

TEST(ComputeCurve, FaultsEndTheSweepAtTheFaultingOperation) {
    struct Case {
        std::initializer_list<std::pair<Field, const char*>> texts;
        Fault fault;
        std::size_t points;
        const char* message;
    };
    // The first point has no trapezoids, so its integral is 0. A zero heating rate therefore gives
    // 0/0, an invalid operation, while T0 = 0 divides a nonzero energy by zero. With Et = 0 as
    // well, that quotient also becomes 0/0.
    const Case cases[] = {
        {{{Beta, "0"}}, Fault::InvalidOp, 0, "不正な浮動小数点数演算命令"},
        {{{T0, "0"}}, Fault::ZeroDivide, 0, "0 による浮動小数点数除算"},
        {{{T0, "0"}, {Et, "0"}}, Fault::InvalidOp, 0, "不正な浮動小数点数演算命令"},
        // T0 = 0 and a zero heating rate: the emission quotient faults first.
        {{{T0, "0"}, {Beta, "0"}}, Fault::ZeroDivide, 0, "0 による浮動小数点数除算"},
        // Et / kT beyond the double range: the argument of the exponential overflows.
        {{{Et, "1e308"}}, Fault::Overflow, 0, "浮動小数点数のオーバーフロー"},
        // 1.6e307 A fits a double, 1.6e316 nA does not.
        {{{TrapDensity, "1e300"}, {Et, "-0.8"}},
         Fault::Overflow,
         0,
         "浮動小数点数のオーバーフロー"},
        // An infinite exponential times a zero current factor.
        {{{Et, "-0.8"}, {T0, "5"}, {Tend, "5"}, {Nu, "0"}},
         Fault::InvalidOp,
         0,
         "不正な浮動小数点数演算命令"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(&c - cases));
        const SweepOutcome run = RunLinear(StateFor(c.texts));
        EXPECT_EQ(run.fault, c.fault);
        EXPECT_EQ(run.points.size(), c.points);
        EXPECT_EQ(run.message, c.message);
        if (c.fault == Fault::InvalidOp && run.points.empty()) {
            // The fault comes before the peak test, so the peak keeps its initial value.
            EXPECT_EQ(run.state.PeakCurrent, 0);
        }
    }
}

TEST(ComputeCurve, ZeroEscapeFrequencyGivesZeroCurrentsAndKeepsThePeakTemperature) {
    CalcState before;
    before.PeakTemperature = 321;
    // The escape frequency is a factor of the current factor, so 0 makes both that factor and the
    // depletion term 0.
    const SweepOutcome run = RunLinear(StateFor({{Nu, "0"}}, before));
    ASSERT_EQ(run.points.size(), 201u);
    for (const auto& [t, i] : run.points) {
        EXPECT_EQ(i, 0) << t;
    }
    EXPECT_EQ(run.state.PeakCurrent, 0);
    EXPECT_EQ(run.state.PeakTemperature, 321);
}

TEST(ComputeCurve, NegativeActivationEnergyOverflowsTheExponential) {
    // At 5 K the exponent is about +1856, so the exponential is infinite. Infinity times a
    // positive factor is not a fault, so the sweep delivers it as a current and as the peak.
    const SweepOutcome single = RunLinear(StateFor({{Et, "-0.8"}, {T0, "5"}, {Tend, "5"}}));
    ASSERT_EQ(single.points.size(), 1u);
    EXPECT_EQ(single.points[0].second, Inf);
    EXPECT_EQ(single.state.PeakCurrent, Inf);
    EXPECT_EQ(single.state.PeakTemperature, 5);
    EXPECT_EQ(single.rangeReports, 1);

    // Every exponential below about 13.07 K overflows; the report is still given once, and
    // the currents after the first point are 0 because their integrals are infinite.
    const SweepOutcome range = RunLinear(StateFor({{Et, "-0.8"}, {T0, "5"}, {Tend, "20"}}));
    // Infinite terms flow through the sums quietly; the emission term minus an infinite depletion
    // is -inf, whose exponential is 0.
    ASSERT_EQ(range.fault, Fault::None);
    ASSERT_EQ(range.points.size(), 16u);
    EXPECT_EQ(range.rangeReports, 1);
    EXPECT_EQ(range.points[0].second, Inf);
    for (std::size_t k = 1; k < range.points.size(); ++k) {
        EXPECT_EQ(range.points[k].second, 0) << range.points[k].first;
    }
    EXPECT_EQ(range.state.Integral, Inf);
}

TEST(ComputeCurve, ConsumerExceptionEndsTheSweepBeforeThePeakTest) {
    struct ConsumerFailure {};
    CalcState s = StateFor({});
    int seen = 0;
    // ComputeCurve works on s in place and lets the exception through, so s shows how far the
    // sweep had come: 200, 201, and 202 as the third point.
    EXPECT_THROW(ComputeCurve(s,
                              [&](double, double) {
                                  if (++seen == 3) {
                                      throw ConsumerFailure();
                                  }
                              }),
                 ConsumerFailure);
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(s.Temperature, 202); // not advanced past the point being handed over
}

// Asks for a stop once the reported number of finished points reaches the limit. The count comes
// from PointDone, so the answer changes only between points.
class StopAfter : public SweepObserver {
public:
    explicit StopAfter(std::uint64_t points) : limit_(points) {}
    bool StopRequested() override { return done_ >= limit_; }
    void PointDone(std::uint64_t done) override { done_ = done; }

private:
    std::uint64_t limit_;
    std::uint64_t done_ = 0;
};

TEST(ComputeCurve, ObserverStopsTheSweepKeepingWhatWasDone) {
    StopAfter stop(10);
    const SweepOutcome run = RunLinear(StateFor({}), &stop);
    EXPECT_EQ(run.fault, Fault::Abort);
    ASSERT_EQ(run.points.size(), 10u);
    EXPECT_EQ(run.points.back().first, 209);
    const SweepOutcome full = RunLinear(StateFor({}));
    // Stopping must not alter the finished points: they equal the first ten of an undisturbed run.
    for (std::size_t k = 0; k < 10; ++k) {
        EXPECT_EQ(run.points[k], full.points[k]);
    }
}

// A sweep stopped before its first point has not begun an integral: the integral and its
// temperature keep what the last Run left, as every other field the sweep did not reach.
TEST(ComputeCurve, StopBeforeTheFirstPointLeavesTheIntegralOfTheLastRun) {
    // The total is recorded in SweepStarting, which has to be called even when the first question
    // already ends the sweep.
    struct StopAtOnce : SweepObserver {
        std::uint64_t announced = 0;
        bool StopRequested() override { return true; }
        void SweepStarting(std::uint64_t totalPoints) override { announced = totalPoints; }
    } stop;
    // This earlier run leaves a nonzero integral and a T' near 260 K, so a reset to 0 and 200
    // would be noticed.
    const CalcState before = RunLinear(StateFor({{T0, "250"}, {Tend, "260"}})).state;
    const SweepOutcome run = RunLinear(StateFor({}, before), &stop);
    EXPECT_EQ(run.fault, Fault::Abort);
    EXPECT_TRUE(run.points.empty());
    EXPECT_EQ(stop.announced, 201u);
    EXPECT_EQ(run.state.Integral, before.Integral);
    EXPECT_EQ(run.state.IntegrationTemperature, before.IntegrationTemperature);
    // The temperature is the exception: it is set to T0 before the first stop question takes
    // effect.
    EXPECT_EQ(run.state.Temperature, 200);
}

TEST(ComputeCurve, ObserverStopsInsideALongIntegral) {
    // The second point needs a million trapezoids; the stop must not wait for the point's end.
    struct StopOnThirdQuestion : SweepObserver {
        int asked = 0;
        bool StopRequested() override { return ++asked > 2; }
    } stop;
    // From 0.5 K to 1.5 K at a step of 1e-6 there are about a million trapezoids, and the third
    // question falls among them.
    const SweepOutcome run = RunLinear(StateFor({{T0, "0.5"}, {Tend, "2"}, {Step, "1e-6"}}), &stop);
    EXPECT_EQ(run.fault, Fault::Abort);
    EXPECT_EQ(run.points.size(), 1u);
    EXPECT_EQ(stop.asked, 3);
    EXPECT_GT(run.state.IntegrationTemperature, 0.5);
    // 0.51 K is 10000 trapezoids past the start, so the stop has to take effect within the first
    // hundredth of the integral.
    EXPECT_LT(run.state.IntegrationTemperature, 0.51);
}

} // namespace
} // namespace vorn::testing

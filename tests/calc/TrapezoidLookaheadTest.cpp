#include "calc/TrapezoidLookahead.h"
#include "calc/Exponential.h"
#include "tests/calc/SweepRun.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorn::testing {
namespace {

constexpr Field Et = Field::ActivationEnergy, T0 = Field::StartTemperature,
                Tend = Field::EndTemperature, Step = Field::IntegrationStep;

bool SameExtended(Extended a, Extended b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The lookahead hands out the sweep's own T', its arguments and its exponentials, trapezoid by
// trapezoid over many blocks, and ends after the last T' at which a trapezoid can start: the
// sweep takes a term only when the argument is its own, so a lookahead that went astray would
// cost only time, which this catches.
TEST(TrapezoidLookahead, HandsOutTheSweepsTrapezoidsInOrder) {
    using Texts = std::initializer_list<std::pair<Field, const char*>>;
    const Texts cases[] = {
        {{T0, "200"}, {Tend, "210"}, {Step, "1e-4"}},
        {{T0, "0.001"}, {Tend, "3"}, {Step, "3e-5"}},
        {{Et, "-0.8"}, {T0, "10"}, {Tend, "20"}, {Step, "1.3e-4"}},
        {{T0, "0"}, {Tend, "1"}, {Step, "1e-5"}},
    };
    for (const Texts& texts : cases) {
        const CalcState s = StateFor(texts);
        for (const unsigned helpers : {0u, 1u, 3u}) {
            SCOPED_TRACE(::testing::Message()
                         << "T0 " << s.StartTemperature << ", h " << s.IntegrationStep << ", "
                         << helpers << " helpers");
            TrapezoidLookahead lookahead(s, helpers);
            const Extended minusEnergy = -Extended{s.ActivationEnergyJ};
            double t = s.StartTemperature;
            double previousUpper = 0;
            std::uint64_t trapezoids = 0;
            for (; Extended{s.EndTemperature} - s.IntegrationStep >= t; ++trapezoids) {
                const TrapezoidLookahead::Terms* terms = lookahead.Next();
                ASSERT_NE(terms, nullptr) << trapezoids;
                const double upper = static_cast<double>(
                    minusEnergy / ((Extended{t} + s.IntegrationStep) * s.Boltzmann));
                const double lower = static_cast<double>(minusEnergy / (Extended{s.Boltzmann} * t));
                ASSERT_EQ(terms->upperArgument, upper) << trapezoids;
                ASSERT_EQ(terms->lowerArgument, lower) << trapezoids;
                ASSERT_TRUE(SameExtended(terms->upperValue, Exponential::Value(upper)));
                const bool fresh = trapezoids == 0 || previousUpper != lower;
                ASSERT_EQ(terms->lowerEvaluated, fresh) << trapezoids;
                if (fresh) {
                    ASSERT_TRUE(SameExtended(terms->lowerValue, Exponential::Value(lower)));
                }
                previousUpper = upper;
                t = static_cast<double>(Extended{t} + s.IntegrationStep);
            }
            EXPECT_GT(trapezoids, 65536u);
            EXPECT_EQ(lookahead.Next(), nullptr);
            EXPECT_EQ(lookahead.Next(), nullptr);
        }
    }
}

TEST(TrapezoidLookahead, ShortSweepsStartNoThread) {
    EXPECT_EQ(TrapezoidLookahead::ThreadsFor(StateFor({}), 0), 1u);
    EXPECT_EQ(TrapezoidLookahead::ThreadsFor(StateFor({{Step, "0.001"}}), 4), 4u);
    EXPECT_GE(TrapezoidLookahead::ThreadsFor(StateFor({{Step, "0.001"}}), 0), 1u);
}

} // namespace
} // namespace vorn::testing

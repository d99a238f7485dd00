#include "tests/calc/SweepRun.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vorn::testing {
namespace {

constexpr Field Et = Field::ActivationEnergy, Nu = Field::EscapeFrequency,
                T0 = Field::StartTemperature, Tend = Field::EndTemperature,
                Beta = Field::HeatingRate, Step = Field::IntegrationStep;

class StopAfterPoints : public SweepObserver {
public:
    explicit StopAfterPoints(std::uint64_t points) : limit_(points) {}
    bool StopRequested() override { return done_ >= limit_; }
    void PointDone(std::uint64_t done) override { done_ = done; }

private:
    std::uint64_t limit_;
    std::uint64_t done_ = 0;
};

// Sweeps long enough to start the helpers (10^5 trapezoids and more), each ending its own way:
// the points, the fault and its message, the range reports and all 22 fields must be those of
// the sweep on one thread, bit for bit, on two threads and on three.
TEST(SweepOnThreads, GivesTheSweepOfOneThread) {
    using Texts = std::initializer_list<std::pair<Field, const char*>>;
    struct Case {
        Texts texts;
        Fault fault;
        bool rangeReport;
        std::uint64_t stopAfterPoints = 0;
    };
    const Case cases[] = {
        {{{Step, "1e-3"}}, Fault::None, false},
        // Steps that are no binary fraction, the last block cut short anywhere.
        {{{T0, "200"}, {Tend, "230"}, {Step, "3e-4"}}, Fault::None, false},
        {{{T0, "0.001"}, {Tend, "3"}, {Step, "3e-5"}}, Fault::None, false},
        {{{T0, "1e6"}, {Tend, "1000002"}, {Step, "1.7e-5"}}, Fault::None, false},
        // Every exponential overflows at first, then the integral is infinite.
        {{{Et, "-0.8"}, {T0, "5"}, {Tend, "20"}, {Step, "1e-4"}}, Fault::None, true},
        // The integrand overflows up to about 13.07 K, in the middle of the sweep.
        {{{Et, "-0.8"}, {T0, "10"}, {Tend, "20"}, {Step, "1e-4"}}, Fault::None, true},
        // The current's exponential overflows: the depletion is negative.
        {{{Nu, "-1e300"}, {Step, "1e-3"}}, Fault::None, true},
        // A current beyond the double range, stored in the middle of the sweep.
        {{{Nu, "-1e13"}, {Step, "1e-3"}}, Fault::Overflow, false},
        // Faults at the first trapezoid, whose exponentials the helpers evaluated anyway.
        {{{T0, "0"}, {Tend, "20"}, {Step, "1e-4"}}, Fault::ZeroDivide, false},
        {{{T0, "0"}, {Et, "0"}, {Tend, "20"}, {Step, "1e-4"}}, Fault::InvalidOp, false},
        {{{Beta, "0"}, {Step, "1e-3"}}, Fault::InvalidOp, false},
        // Stopped by the observer in the middle of the helpers' work.
        {{{Step, "1e-4"}}, Fault::Abort, false, 37},
    };
    for (const Case& c : cases) {
        std::ostringstream name;
        for (const auto& [field, text] : c.texts) {
            name << static_cast<int>(field) << '=' << text << ' ';
        }
        SCOPED_TRACE(name.str());
        const CalcState start = StateFor(c.texts);
        StopAfterPoints aloneStop(c.stopAfterPoints);
        const SweepOutcome alone =
            RunLinear(start, c.stopAfterPoints > 0 ? &aloneStop : nullptr, 1);
        EXPECT_EQ(alone.fault, c.fault);
        EXPECT_EQ(alone.rangeReports, c.rangeReport ? 1 : 0);
        for (const unsigned threads : {2u, 3u}) {
            SCOPED_TRACE(::testing::Message() << threads << " threads");
            StopAfterPoints stop(c.stopAfterPoints);
            ExpectSameOutcome(RunLinear(start, c.stopAfterPoints > 0 ? &stop : nullptr, threads),
                              alone);
        }
    }
}

} // namespace
} // namespace vorn::testing

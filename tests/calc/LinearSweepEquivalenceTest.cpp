/*
 * Checks that two computations of the sweep, RunLinear and RunLiteral, agree when given the same
 * starting CalcState. One test goes through chosen edge cases written as parameter texts, the
 * other through 300 generated states whose fields are set directly. Both hand the two results to
 * ExpectSameOutcome, with a trace naming the input that failed.
 */
#include "tests/calc/SweepRun.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace vorn::testing {
namespace {

constexpr Field Et = Field::ActivationEnergy, Nu = Field::EscapeFrequency,
                T0 = Field::StartTemperature, Tend = Field::EndTemperature,
                Beta = Field::HeatingRate, Step = Field::IntegrationStep;

// Each case lists only the fields it overrides, among them zero and negative rates, reversed
// temperatures, and steps larger than the range.
TEST(LinearSweep, MatchesTheLiteralFormulationOnTheEdgeCases) {
    using Texts = std::initializer_list<std::pair<Field, const char*>>;
    const Texts cases[] = {
        {},
        {{T0, "0.5"}, {Tend, "4.5"}},
        {{Tend, "200"}},
        {{Tend, "200.5"}},
        {{T0, "200.5"}},
        {{Step, "1000"}},
        {{Beta, "0"}},
        {{T0, "0"}},
        {{T0, "0"}, {Et, "0"}},
        {{Nu, "0"}},
        {{Et, "0"}},
        {{Et, "-0.8"}, {T0, "5"}, {Tend, "5"}},
        {{Et, "-0.8"}, {T0, "5"}, {Tend, "20"}},
        {{Nu, "-1e300"}},
        {{Beta, "-2"}, {Tend, "230"}},
        {{T0, "200"}, {Tend, "230"}, {Step, "0.01"}},
        {{T0, "0.001"}, {Tend, "3"}, {Step, "0.3"}},
        {{T0, "1e6"}, {Tend, "1000010"}, {Step, "0.7"}},
    };
    CalcState previous;
    // Distinct nonzero leftovers stand in for an earlier run, so that a field reset by one
    // computation but not by the other can show up as a difference.
    previous.PeakTemperature = 1234;
    previous.UpperTerm = 5;
    previous.LowerTerm = 6;
    for (const Texts& texts : cases) {
        const CalcState start = StateFor(texts, previous);
        std::ostringstream name;
        for (const auto& [field, text] : texts) {
            name << static_cast<int>(field) << '=' << text << ' ';
        }
        SCOPED_TRACE(name.str());
        ExpectSameOutcome(RunLinear(start), RunLiteral(start));
    }
}

// Random inputs over the whole parameter space, sized so that the quadratic formulation stays
// quick: tens of points, at most some thousands of trapezoids per point.
TEST(LinearSweep, MatchesTheLiteralFormulationOnRandomInputs) {
    // The fixed seed repeats the generator's sequence, but the standard distributions may map it
    // to different values in another library.
    std::mt19937_64 rng(20261215);
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(rng);
    };
    // Repeated entries act as weights: {0, 1, 1, 1, -1} gives zero and negative one time in five
    // each, positive three times in five.
    auto pick = [&](std::initializer_list<double> choices) {
        return choices
            .begin()[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(rng)];
    };
    for (int set = 0; set < 300; ++set) {
        CalcState s;
        s.PeakTemperature = uniform(0, 100);
        s.ActivationEnergyJ = pick({0.0, -0.0, 1.0, 1.0, 1.0, -1.0}) * uniform(0, 2) * 1.602e-19;
        s.EscapeFrequency = pick({0.0, 1.0, 1.0, 1.0, -1.0}) * std::pow(10.0, uniform(-3, 14));
        s.HeatingRateSI = pick({0.0, 1.0, 1.0, 1.0, -1.0}) * std::pow(10.0, uniform(-3, 3));
        s.Boltzmann = 1.381e-23;
        // Must follow the assignment of EscapeFrequency, which it uses. At 1e8 the factor is
        // 1.602.
        s.CurrentFactor = 1.602e-19 * 1e17 * 1e-6 * s.EscapeFrequency;
        const bool whole = uniform(0, 1) < 0.5;
        s.StartTemperature =
            whole ? std::floor(uniform(0, 600)) : pick({0.0, 1.0}) * uniform(0, 600);
        s.EndTemperature =
            s.StartTemperature + (whole ? std::floor(uniform(0, 40)) : uniform(0, 40));
        const double span = s.EndTemperature - s.StartTemperature;
        // The step follows the span to bound the work: over 40 K it runs from 0.005 K, some 8000
        // trapezoids across the range, to 20 K. The floor of 1 K keeps it above zero when start
        // and end coincide.
        s.IntegrationStep =
            pick({0.01, 0.1, 1.0, 10.0}) * uniform(0.5, 2) * std::max(span, 1.0) / 40;
        SCOPED_TRACE(::testing::Message()
                     << "set " << set << " Et=" << s.ActivationEnergyJ
                     << " nu=" << s.EscapeFrequency << " beta=" << s.HeatingRateSI
                     << " T0=" << s.StartTemperature << " Tend=" << s.EndTemperature
                     << " h=" << s.IntegrationStep);
        ExpectSameOutcome(RunLinear(s), RunLiteral(s));
    }
}

} // namespace
} // namespace vorn::testing

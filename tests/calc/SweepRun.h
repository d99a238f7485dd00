/*
 * Runs one sweep from a given state and records what it yields, so that two runs can be compared
 * bit for bit. StateFor builds the start state, RunLinear and RunLiteral pass it to their
 * formulation through RunSweep, and ExpectSameOutcome compares the two results. RunSweep works on
 * its own copy of the state, so one start state can serve several runs.
 */
#pragma once

#include "calc/CalcState.h"
#include "calc/ComputeCurve.h"
#include "calc/Exception.h"
#include "calc/Parameters.h"
#include "tests/calc/LiteralSweep.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <utility>
#include <vector>

namespace vorn::testing {

enum class Fault { None, InvalidOp, ZeroDivide, Overflow, Abort };

struct SweepOutcome {
    std::vector<std::pair<double, double>> points;
    CalcState state;
    Fault fault = Fault::None;
    std::string message;
    int rangeReports = 0;
    LiteralSweepCounts counts; // filled by the literal formulation only
};

// What a Run does after the temperature checks: reset the peak, sweep, collect the points.
template <typename Sweep> SweepOutcome RunSweep(CalcState state, Sweep&& sweep) {
    SweepOutcome out;
    state.PeakCurrent = 0;
    try {
        sweep(
            state, [&](double t, double i) { out.points.emplace_back(t, i); }, out);
    } catch (const EInvalidOp& e) {
        out.fault = Fault::InvalidOp;
        out.message = e.Message();
    } catch (const EZeroDivide& e) {
        out.fault = Fault::ZeroDivide;
        out.message = e.Message();
    } catch (const EOverflow& e) {
        out.fault = Fault::Overflow;
        out.message = e.Message();
    } catch (const EAbort&) {
        // The message stays empty here, so two aborted runs agree on it.
        out.fault = Fault::Abort;
    }
    // Copied after the handlers, so a sweep ended by a fault still gives the fields as they stood
    // at the throw, next to the points collected until then.
    out.state = state;
    return out;
}

inline SweepOutcome RunLinear(const CalcState& state, SweepObserver* observer = nullptr,
                              unsigned threads = 0) {
    return RunSweep(state, [&](CalcState& s, const PointConsumer& consumer, SweepOutcome& out) {
        SweepOptions options;
        options.onRangeError = [&out] { ++out.rangeReports; };
        options.observer = observer;
        options.threads = threads;
        ComputeCurve(s, consumer, options);
    });
}

inline SweepOutcome RunLiteral(const CalcState& state) {
    return RunSweep(state, [](CalcState& s, const PointConsumer& consumer, SweepOutcome& out) {
        Exponential exp([&out] { ++out.rangeReports; });
        LiteralComputeCurve(s, consumer, exp, &out.counts);
    });
}

// Bitwise, so that -0 and 0 differ and infinities compare equal.
inline bool Same(double a, double b) {
    // A NaN matches only a NaN with the same bits, where == would reject it.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline void ExpectSameOutcome(const SweepOutcome& linear, const SweepOutcome& literal) {
    EXPECT_EQ(linear.fault, literal.fault);
    EXPECT_EQ(linear.message, literal.message);
    EXPECT_EQ(linear.rangeReports, literal.rangeReports);
    // Ends this function on a mismatch, since the loop would otherwise index past the shorter
    // list.
    ASSERT_EQ(linear.points.size(), literal.points.size());
    for (std::size_t k = 0; k < linear.points.size(); ++k) {
        EXPECT_TRUE(Same(linear.points[k].first, literal.points[k].first)) << k;
        EXPECT_TRUE(Same(linear.points[k].second, literal.points[k].second))
            << k << ": " << linear.points[k].second << " vs " << literal.points[k].second;
    }
    // The state is read as a row of doubles. A field added or removed changes the size and stops
    // the build, and the 22 in the loop must then follow.
    static_assert(sizeof(CalcState) == 22 * sizeof(double));
    const auto* a = reinterpret_cast<const double*>(&linear.state);
    const auto* b = reinterpret_cast<const double*>(&literal.state);
    for (int f = 0; f < 22; ++f) {
        EXPECT_TRUE(Same(a[f], b[f])) << "field " << f << ": " << a[f] << " vs " << b[f];
    }
}

// The state after ReadParameters on the default texts with some fields replaced; the checks
// must pass.
inline CalcState StateFor(std::initializer_list<std::pair<Field, const char*>> replaced,
                          CalcState state = {}) {
    // Works on a copy, so replacements do not reach later calls; a field named twice keeps its
    // last text.
    ParameterTexts texts = DefaultParameterTexts;
    for (const auto& [field, text] : replaced) {
        texts[field] = text;
    }
    ReadParameters(state, texts);
    return state;
}

} // namespace vorn::testing

#pragma once

#include "calc/Extended.h"

#include <functional>

namespace vorn {

// e^x for a double argument, with the range behaviour of the C run-time's exp:
//  - x >= 709.7822265625 (the upper word of x is 40862E42h or more, +inf included): a range
//    error is reported, and the result is +inf;
//  - x <= -708.39599609375 (the upper word of |x| is 4086232Bh or more): 0, silently;
//  - otherwise e^x with a 64-bit significand, within about one unit in its last place.
// The report is given at most once per instance: one instance serves one Run, so an Et that
// overflows thousands of evaluations shows the user a single report.
class Exponential {
public:
    using RangeErrorReport = std::function<void()>;

    static constexpr double OverflowThreshold = 709.7822265625;
    static constexpr double UnderflowThreshold = -708.39599609375;

    explicit Exponential(RangeErrorReport report = {}) : report_(std::move(report)) {}

    Extended operator()(double x) {
        if (x >= OverflowThreshold) {
            Report();
        }
        return Value(x);
    }

    // The same for a value that Value(x) gave elsewhere (on another thread): the report is given
    // here, in the order of the evaluations that use the values.
    Extended Evaluated(double x, Extended value) {
        if (x >= OverflowThreshold) {
            Report();
        }
        return value;
    }

    // e^x as above without the report; the same bits on every thread, as it depends on x alone.
    static Extended Value(double x);

    bool RangeErrorReported() const { return reported_; }

private:
    void Report();

    RangeErrorReport report_;
    bool reported_ = false;
};

} // namespace vorn

/*
 * Tests the exponential at its range limits, its range-error callback and its accuracy. At or
 * above the overflow threshold the result is infinite and the callback runs, once per instance; at
 * or below the underflow threshold the result is a quiet 0. Counters captured by the callbacks
 * make the reports visible.
 */
#include "calc/Exponential.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorn {
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

TEST(Exponential, RangeTable) {
    struct Case {
        double x;
        bool reports;
        bool infinite;
        bool zero;
    };
    // The nearest doubles on the inner side of each threshold. Stepping toward 0 lowers the
    // positive threshold and raises the negative one, so together with the thresholds themselves
    // these prove that both limits are inclusive.
    const double below = std::nextafter(Exponential::OverflowThreshold, 0.0);
    const double above = std::nextafter(Exponential::UnderflowThreshold, 0.0);
    const Case cases[] = {
        {Exponential::OverflowThreshold, true, true, false},
        {1856.0, true, true, false},
        {Inf, true, true, false},
        {below, false, false, false},
        {Exponential::UnderflowThreshold, false, false, true},
        {-1e300, false, false, true},
        {-Inf, false, false, true},
        {above, false, false, false},
        {0.0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        int reports = 0;
        // A fresh instance for each row, because a report given for an earlier row would silence
        // later ones.
        Exponential exp([&] { ++reports; });
        const Extended r = exp(c.x);
        EXPECT_EQ(reports, c.reports ? 1 : 0);
        EXPECT_EQ(std::isinf(r), c.infinite);
        EXPECT_EQ(r == 0, c.zero);
        if (!c.infinite) {
            // Below the overflow threshold the result still fits a double.
            EXPECT_LE(r, std::numeric_limits<double>::max());
        }
    }
}

TEST(Exponential, ReportsTheRangeErrorOncePerInstance) {
    int reports = 0;
    Exponential exp([&] { ++reports; });
    for (int i = 0; i < 1000; ++i) {
        EXPECT_TRUE(std::isinf(exp(800.0 + i)));
    }
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(exp.RangeErrorReported());

    // A new instance starts with its report unused, so the shared counter goes to 2.
    Exponential nextRun([&] { ++reports; });
    nextRun(710.0);
    EXPECT_EQ(reports, 2);
}

TEST(Exponential, AccurateToTheExtendedFormat) {
    Exponential exp;
    const Extended e = 2.71828182845904523536028747135266250L;
    // The right side is twice the distance from e to the next extended value, so the error may be
    // at most two units in the last place.
    EXPECT_LE(std::fabs(exp(1.0) - e), 2 * std::nextafter(e, 3.0L) - 2 * e);
    EXPECT_EQ(exp(0.0), 1.0L);
    EXPECT_EQ(exp(-0.0), 1.0L);
    // e^10 = 22026.465794806716516957900645284244366353512618556781...
    const Extended e10 = 22026.4657948067165169579006452842443664L;
    EXPECT_LE(std::fabs(exp(10.0) - e10), 2 * (std::nextafter(e10, 1e5L) - e10));
}

} // namespace
} // namespace vorn

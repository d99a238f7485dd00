#include "analysis/model/ExponentialIntegral.h"

#include <gtest/gtest.h>

#include <boost/math/special_functions/expint.hpp>

#include <cmath>

namespace vorn::analysis {
namespace {

// e^x E_n(x) in the extended format, Boost's own long double evaluation: the reference for both
// the E1 path and the E2 = e^-x - x E1 recurrence.
long double ScaledReference(int n, long double x) {
    return std::exp(x) * boost::math::expint(n, x);
}

// The continued fraction of e^x E1(x) taken 40 levels deep in the extended format.
long double DeepContinuedFraction(long double x) {
    long double tail = x + 81;
    for (int k = 40; k >= 1; --k) {
        tail = x + (2 * k - 1) - static_cast<long double>(k) * k / tail;
    }
    return 1 / tail;
}

TEST(ScaledExpIntegrals, AgreeWithBoostInTheExtendedFormat) {
    // The recurrence loses about log10(x) digits of s2 to cancellation; s1 keeps full accuracy.
    for (double x = 0.05; x < 11000; x *= 1.05) {
        const ScaledExpIntegrals s = ScaledExpIntegralsAt(x);
        const double s1 = static_cast<double>(ScaledReference(1, x));
        const double s2 = static_cast<double>(ScaledReference(2, x));
        EXPECT_NEAR(s.s1 / s1, 1.0, 4e-15) << x;
        EXPECT_NEAR(s.s2 / s2, 1.0, 1e-15 * (4 + x)) << x;
    }
}

TEST(ScaledExpIntegrals, AcrossTheDoubleAndExtendedLimits) {
    // E1 itself underflows the double range near x = 708 and the extended range near 11350.
    for (double x :
         {679.9, 680.0, 680.1, 709.0, 745.5, 800.0, 10999.0, 11000.0, 11000.5, 11400.0, 1e5, 1e8}) {
        const ScaledExpIntegrals s = ScaledExpIntegralsAt(x);
        const long double reference = DeepContinuedFraction(x);
        EXPECT_NEAR(s.s1 / static_cast<double>(reference), 1.0, 1e-15) << x;
        EXPECT_NEAR(s.s2 / static_cast<double>(1 - x * reference), 1.0, 1e-15 * (4 + x)) << x;
        EXPECT_GT(s.s2, 0) << x;
    }
}

} // namespace
} // namespace vorn::analysis

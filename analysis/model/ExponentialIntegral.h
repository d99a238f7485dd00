#pragma once

namespace vorn::analysis {

// The exponential integrals E1 and E2 scaled by e^x, for x > 0:
//   s1 = e^x E1(x),   s2 = e^x E2(x) = 1 - x s1,
// the second from the recurrence E2(x) = e^-x - x E1(x). The scaling keeps them near 1/x for
// any argument, where E1 and E2 themselves leave the double range above x = 708.
//
// E1 comes from Boost.Math (its rational approximations, evaluated in double without promotion
// to long double), which is six times faster than Boost's E2 for the same accuracy where it
// matters: the subtraction loses about log10(x) digits, so s2 is within a few times x units of
// the last place (2e-13 at x = 700), far below what a fit can resolve. Above x = 680, where
// e^x E1(x) would leave the double range, E1 is evaluated in the extended format; above x = 11000,
// beyond even that, the continued fraction of e^x E1(x) truncated after its second term is
// exact to rounding.
struct ScaledExpIntegrals {
    double s1;
    double s2;
};

ScaledExpIntegrals ScaledExpIntegralsAt(double x);

// The same with e^x given, for x <= ScaledWithExpLimit: a caller that knows e^x already (a peak
// model has e^xm and e^(xm - x)) saves the exponential.
inline constexpr double ScaledWithExpLimit = 680;
ScaledExpIntegrals ScaledExpIntegralsWith(double x, double expX);

} // namespace vorn::analysis

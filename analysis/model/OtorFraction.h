#pragma once

namespace vorn::analysis {

// One trap and one recombination centre (OTOR), the traps full at the start (n0 = N) and the
// electrons in the conduction band in quasi-equilibrium, charge neutrality keeping the holes in
// the centres equal to the trapped electrons n. With the retrapping ratio R = An/Am,
//     dn/dt = -s exp(-E/kT) n^2 / (R (N - n) + n),
// which separates: with u = n/N and J = (s/beta) int[T0..T] exp(-E/kT') dT',
//     R/u - (1 - R) ln u = R + J.
// For R < 1 the substitution v = R/((1 - R) u) gives v + ln v = z with
// z = R/(1-R) + ln(R/(1-R)) + J/(1-R): v = W0(e^z), the Wright omega function of z. For R > 1,
// v = R/((R - 1) u) > 1 solves v - ln v = z' with z' = (R + J)/(R - 1) - ln(R/(R - 1)):
// -v = W-1(-e^-z'). R -> 0 is first order (u = e^-J), R = 1 second order (u = 1/(1 + J)).
//
// The surviving fraction u(J) for J >= 0 (1 at J <= 0): the Lambert W form from Boost.Math where
// e^z stays within the double range, Newton's iteration on v + ln v = z (or v - ln v = z')
// beyond, then Newton's iteration on the equation in ln u itself, which is well conditioned for
// every R including R = 1, where the W forms divide by zero. ln u comes with it: from the W form
// it is ln q - ln v with ln v = z - v (or v - z'), no logarithm of its own.
class OtorFraction {
public:
    explicit OtorFraction(double ratio);

    struct Share {
        double u;    // n / N
        double logU; // ln(n / N)
    };
    Share At(double integral) const;

private:
    double r_;
    double q_ = 0;    // R/(1 - R) or R/(R - 1)
    double logQ_ = 0; // its logarithm
    bool nearSecondOrder_ = false;
};

// The Wright omega function for real z: the w with w + ln w = z, W0(e^z).
double WrightOmega(double z);

} // namespace vorn::analysis

/*
 * Evaluates the scaled integrals by computing s1 in a way suited to the size of x, then deriving
 * s2 from it by the recurrence.
 */
#include "analysis/model/ExponentialIntegral.h"

#include <boost/math/special_functions/expint.hpp>

#include <cmath>

namespace vorn::analysis {

namespace {

using NoPromotion = boost::math::policies::policy<boost::math::policies::promote_double<false>>;

constexpr double DoubleLimit = 680;
constexpr double ExtendedLimit = 11000;

} // namespace

// expX must be e^x for this same x, since an error in it passes into both results.
ScaledExpIntegrals ScaledExpIntegralsWith(double x, double expX) {
    const double s1 = expX * boost::math::expint(1, x, NoPromotion());
    return {s1, 1 - x * s1};
}

ScaledExpIntegrals ScaledExpIntegralsAt(double x) {
    double s1 = 0;
    if (x <= DoubleLimit) {
        s1 = std::exp(x) * boost::math::expint(1, x, NoPromotion());
    } else if (x <= ExtendedLimit) {
        // Widening first selects the long double overloads, so the exponential is not formed in
        // double.
        const long double wide = x;
        s1 = static_cast<double>(std::exp(wide) * boost::math::expint(1, wide));
    } else {
        // e^x E1(x) = 1/(x + 1 - 1/(x + 3 - 4/(x + 5 - ...))); the dropped terms are of
        // relative size 4/x^4 < 1e-16 here.
        s1 = 1 / (x + 1 - 1 / (x + 3));
    }
    return {s1, 1 - x * s1};
}

} // namespace vorn::analysis

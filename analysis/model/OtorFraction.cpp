#include "analysis/model/OtorFraction.h"

#include <boost/math/special_functions/lambert_w.hpp>

#include <cmath>

namespace vorn::analysis {

namespace {

// e^z and e^-z' stay well inside the double range up to here.
constexpr double ExponentLimit = 700;
// Closer to 1 than this, R/(1 - R) and its logarithm lose the digits the W forms need: the
// iteration starts from second order instead, which is within |1 - R| of the answer.
constexpr double NearSecondOrder = 1e-3;
constexpr int PolishSteps = 6;

// v - ln v = z for v > 1, z > 1: Newton's iteration from v = z + ln z, which is within a few
// units of the root for the z where this is used (z > 700) and converges in a few steps.
double LowerBranchAbove(double z) {
    double v = z + std::log(z);
    for (int i = 0; i < 4; ++i) {
        v -= (v - std::log(v) - z) / (1 - 1 / v);
    }
    return v;
}

} // namespace

double WrightOmega(double z) {
    if (z <= ExponentLimit) {
        return boost::math::lambert_w0(std::exp(z));
    }
    double w = z - std::log(z);
    for (int i = 0; i < 4; ++i) {
        w -= (w + std::log(w) - z) / (1 + 1 / w);
    }
    return w;
}

double OtorSurvivingFraction(double integral, double ratio) {
    const double j = integral;
    const double r = ratio;
    if (!(j > 0)) {
        return 1;
    }
    double u = 0;
    if (std::abs(1 - r) < NearSecondOrder) {
        u = r / (r + j);
    } else if (r < 1) {
        const double q = r / (1 - r);
        u = q / WrightOmega(q + std::log(q) + j / (1 - r));
    } else {
        const double q = r / (r - 1);
        const double z = (r + j) / (r - 1) - std::log(q);
        const double v =
            z <= ExponentLimit ? -boost::math::lambert_wm1(-std::exp(-z)) : LowerBranchAbove(z);
        u = q / v;
    }
    // h(s) = R e^-s - (1 - R) s - R - J, s = ln u: decreasing and convex for s <= 0, so Newton's
    // iteration converges from either side; near the branch point of W-1 and near R = 1 it
    // restores the digits the W forms could not give.
    double s = std::log(u);
    for (int i = 0; i < PolishSteps; ++i) {
        const double e = r * std::exp(-s);
        const double h = e - (1 - r) * s - r - j;
        const double slope = -e - (1 - r);
        const double step = h / slope;
        s = std::min(s - step, 0.0);
        if (std::abs(step) <= 1e-16 * std::max(1.0, std::abs(s))) {
            break;
        }
    }
    return std::exp(s);
}

} // namespace vorn::analysis

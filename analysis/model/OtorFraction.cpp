#include "analysis/model/OtorFraction.h"

#include <boost/math/special_functions/lambert_w.hpp>

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

namespace {

// e^z and e^-z' stay well inside the double range up to here.
constexpr double ExponentLimit = 700;
// Closer to 1 than this, R/(1 - R) and its logarithm lose the digits the W forms need: the
// iteration starts from second order instead, which is within |1 - R| of the answer.
constexpr double NearSecondOrder = 1e-3;
constexpr int PolishSteps = 6;
// A Newton step this small changes u by 1 - step + step^2/2 to rounding: no exponential.
constexpr double SmallStep = 1e-4;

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

OtorFraction::OtorFraction(double ratio) : r_(ratio) {
    nearSecondOrder_ = std::abs(1 - r_) < NearSecondOrder;
    if (!nearSecondOrder_) {
        q_ = r_ < 1 ? r_ / (1 - r_) : r_ / (r_ - 1);
        logQ_ = std::log(q_);
    }
}

OtorFraction::Share OtorFraction::At(double integral) const {
    const double j = integral;
    const double r = r_;
    if (!(j > 0)) {
        return {1, 0};
    }
    double u = 0, s = 0;
    if (nearSecondOrder_) {
        u = r / (r + j);
        s = std::log(u);
    } else if (r < 1) {
        const double z = q_ + logQ_ + j / (1 - r);
        const double v = WrightOmega(z);
        u = q_ / v;
        s = logQ_ - (z - v);
    } else {
        const double z = (r + j) / (r - 1) - logQ_;
        const double v =
            z <= ExponentLimit ? -boost::math::lambert_wm1(-std::exp(-z)) : LowerBranchAbove(z);
        u = q_ / v;
        s = logQ_ - (v - z);
    }
    // h(s) = R e^-s - (1 - R) s - R - J, s = ln u: decreasing and convex for s <= 0, so Newton's
    // iteration converges from either side; near the branch point of W-1 and near R = 1 it
    // restores the digits the W forms could not give.
    for (int i = 0; i < PolishSteps; ++i) {
        const double e = r / u;
        const double h = e - (1 - r) * s - r - j;
        const double step = h / (-e - (1 - r));
        const double next = std::min(s - step, 0.0);
        const double moved = s - next;
        s = next;
        u = std::abs(moved) < SmallStep ? u * (1 - moved + moved * moved / 2) : std::exp(s);
        if (std::abs(moved) <= 1e-15 * std::max(1.0, std::abs(s))) {
            break;
        }
    }
    return {u, s};
}

} // namespace vorn::analysis

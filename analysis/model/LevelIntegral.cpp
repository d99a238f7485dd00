#include "analysis/model/LevelIntegral.h"

#include "analysis/model/PhysicalConstants.h"

#include <cmath>

namespace vorn::analysis {

namespace {

constexpr double QOverK = KelvinPerElectronvolt;

// Below the peak, once e^(xm-x) < 1e-16 the T term of Fs, a T e^(xm-x) s2(x) < (T/Tm)^2 e^(xm-x),
// changes the peak by less than rounding: it is dropped with its exponential integrals.
constexpr double NegligibleExponent = -36.8;

} // namespace

LevelIntegral::LevelIntegral(double tm, double e, double startTemperature)
    : tm_(tm), e_(e), t0_(startTemperature) {
    xm_ = QOverK * e / tm;
    if (xm_ <= ScaledWithExpLimit) {
        expXm_ = std::exp(xm_);
    }
    a_ = QOverK * e / (tm * tm);
    const double x0 = QOverK * e / t0_;
    e0_ = std::exp(xm_ - x0);
    const ScaledExpIntegrals atStart = ScaledExpIntegralsAt(x0);
    const ScaledExpIntegrals atPeak = ScaledExpIntegralsAt(xm_);
    s20_ = atStart.s2;
    s10_ = atStart.s1;
    logPDerivativeE_ = 1 / e + QOverK / tm;
    logPDerivativeTm_ = -(2 + xm_) / tm;

    fsm_ = a_ * (tm * atPeak.s2 - t0_ * e0_ * s20_);
    // Moving Tm moves the upper end of the integral too, which adds (nu/beta) e^-xm = a.
    fsmDerivativeTm_ = fsm_ * logPDerivativeTm_ + a_;
    fsmDerivativeE_ = fsm_ * logPDerivativeE_ - a_ * QOverK * (atPeak.s1 - e0_ * s10_);
}

LevelIntegral::Terms LevelIntegral::At(double temperature) const {
    const double x = QOverK * e_ / temperature;
    Terms t;
    t.d = xm_ - x;
    if (t.d > DeadExponent) {
        return t;
    }
    if (t.d > NegligibleExponent) {
        t.em = std::exp(t.d);
        // e^x = e^xm / e^(xm - x), one exponential fewer.
        t.s = expXm_ > 0 && x <= ScaledWithExpLimit ? ScaledExpIntegralsWith(x, expXm_ / t.em)
                                                    : ScaledExpIntegralsAt(x);
    }
    t.fs = a_ * (temperature * t.em * t.s.s2 - t0_ * e0_ * s20_);
    return t;
}

double LevelIntegral::FsDerivativeE(const Terms& t) const {
    return t.fs * logPDerivativeE_ - a_ * QOverK * (t.em * t.s.s1 - e0_ * s10_);
}

} // namespace vorn::analysis

#include "analysis/model/LevelIntegral.h"

#include "analysis/model/PhysicalConstants.h"

#include <cmath>

namespace vorn::analysis {

namespace {

constexpr double QOverK = KelvinPerElectronvolt;
// Released beyond xm + this, a first-order level's peak is below e^-800 of its height.
constexpr double EmptyMargin = 800;

} // namespace

LevelIntegral::LevelIntegral(double tm, double e, double startTemperature, const HeatingPath* path,
                             bool firstOrder)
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
    if (path != nullptr) {
        measured_.emplace(*path, e, xm_, a_, firstOrder ? xm_ + EmptyMargin : INFINITY);
    }
}

} // namespace vorn::analysis

#pragma once

#include "analysis/HeatingPath.h"
#include "analysis/model/ExponentialIntegral.h"
#include "analysis/model/MeasuredLevel.h"
#include "analysis/model/PhysicalConstants.h"

#include <cmath>
#include <optional>

namespace vorn::analysis {

// The temperature integral of one trap level under linear heating from T0, in the scaled form
// every peak model builds on. A level of activation energy E whose first-order peak lies at Tm
// has nu/beta = a e^xm with x = E/kT, xm = E/kTm and a = E/(k Tm^2) (the maximum condition), and
//     Fs(T) = (nu/beta) int[T0..T] exp(-E/kT') dT' = a [T e^(xm-x) s2(x) - T0 e^(xm-x0) s2(x0)],
// exactly, with s2 = e^x E2 (analysis/model/ExponentialIntegral.h): T E2(E/kT) is a primitive of
// exp(-E/kT). Every exponential there has an argument of modest size, so nothing overflows or
// underflows on the way even where e^x or E2(x) alone would.
//
// The derivatives with respect to Tm and E are exact: d/dE of T E2(E/kT) = -(1/k) E1(x), since
// d E2(x)/dx = -E1(x); Tm enters through the factor a e^xm alone, except that at T = Tm the upper
// end of the integral moves with it.
//
// Along a measured heating (`path`, analysis/model/MeasuredLevel.h) the level is read at a time
// instead (AtTime): Fs = a phi(t), the integral along the path, while Tm, a e^xm and Fs(Tm) stay
// those of the linear ramp from the path's start at its reference rate, which define the peak's
// Tm and Im (analysis/HeatingPath.h).
class LevelIntegral {
public:
    // `firstOrder`: the level empties by first order, its share left e^-Fs, so that along a
    // path it is taken as empty once Fs passes xm + 800 (the peak below e^-800 of its height)
    // and its integrals are not carried further.
    LevelIntegral(double tm, double e, double startTemperature, const HeatingPath* path = nullptr,
                  bool firstOrder = false);

    // The terms at one temperature: d = xm - x, e^d, the scaled integrals at x and Fs. Along a
    // measured heating, d, Fs, psi (MeasuredLevel's, for d Fs / dE) and the temperature reached.
    struct Terms {
        double d = 0;
        double em = 0;
        ScaledExpIntegrals s{0, 0};
        double fs = 0;
        double psi = 0;
        double temperature = 0;
    };
    // Beyond this many e-folds above the peak (T far past Tm) Fs exceeds e^700: the level is
    // empty to every digit, and At leaves the rest of the terms at zero.
    static constexpr double DeadExponent = 700;
    // Inline: the innermost loop of every fit.
    Terms At(double temperature) const {
        const double x = KelvinPerElectronvolt * e_ / temperature;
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
    // The terms at a time of the measured heating; d beyond DeadExponent once the level is
    // empty. Only for a level made with a path.
    Terms AtTime(double time) const {
        const MeasuredLevel::Integrals m = measured_->At(time);
        Terms t;
        t.temperature = m.temperature;
        if (m.empty) {
            t.d = 2 * DeadExponent;
            return t;
        }
        t.d = m.d;
        t.fs = a_ * m.phi;
        t.psi = m.psi;
        return t;
    }
    bool Measured() const { return measured_.has_value(); }
    // d Fs / d Tm and d Fs / d E at the temperature of `t`, T != Tm.
    double FsDerivativeTm(const Terms& t) const { return t.fs * logPDerivativeTm_; }
    double FsDerivativeE(const Terms& t) const {
        if (measured_) {
            return t.fs * logPDerivativeE_ - a_ * KelvinPerElectronvolt * t.psi;
        }
        return t.fs * logPDerivativeE_ - a_ * KelvinPerElectronvolt * (t.em * t.s.s1 - e0_ * s10_);
    }
    // d(xm - x)/dTm and d(xm - x)/dE.
    double DDerivativeTm() const { return -xm_ / tm_; }
    double DDerivativeE(const Terms& t) const { return t.d / e_; }

    double Xm() const { return xm_; }
    // a = E / (k Tm^2), the first-order nu/beta over e^xm.
    double A() const { return a_; }
    // Fs(Tm) and its derivatives, the upper end moving with Tm.
    double Fsm() const { return fsm_; }
    double FsmDerivativeTm() const { return fsmDerivativeTm_; }
    double FsmDerivativeE() const { return fsmDerivativeE_; }
    // d ln(a e^xm) / dTm and / dE.
    double LogPDerivativeTm() const { return logPDerivativeTm_; }
    double LogPDerivativeE() const { return logPDerivativeE_; }

private:
    // Below the peak, once e^(xm-x) < 1e-16 the T term of Fs, a T e^(xm-x) s2(x) < (T/Tm)^2
    // e^(xm-x), changes the peak by less than rounding: it is dropped with its exponential
    // integrals.
    static constexpr double NegligibleExponent = -36.8;

    double tm_, e_, t0_;
    double xm_, a_, e0_, s20_, s10_;
    double expXm_ = 0; // e^xm, where it is within the double range; 0 otherwise
    double logPDerivativeE_, logPDerivativeTm_;
    double fsm_, fsmDerivativeTm_, fsmDerivativeE_;
    std::optional<MeasuredLevel> measured_;
};

} // namespace vorn::analysis

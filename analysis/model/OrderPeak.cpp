#include "analysis/model/OrderPeak.h"

#include <cmath>

namespace vorn::analysis {

namespace {

constexpr double QOverK = KelvinPerElectronvolt;

// Beyond this many e-folds above the peak (T far past Tm) Fs exceeds e^700 and the peak is zero
// to every digit, with derivatives that would be inf - inf.
constexpr double DeadExponent = 700;
// Below the peak, once e^(xm-x) < 1e-16 the T term of Fs, a T e^(xm-x) s2(x) < (T/Tm)^2 e^(xm-x),
// changes g by less than rounding: it is dropped with its exponential integrals.
constexpr double NegligibleExponent = -36.8;
// A value below e^-40 Im (4e-18 Im) is taken as zero: no fit can tell it from zero.
constexpr double NegligibleValue = -40;

} // namespace

OrderPeak::OrderPeak(const PeakParameters& peak, double startTemperature)
    : p_(peak), t0_(startTemperature), general_(peak.kinetics == Kinetics::GeneralOrder) {
    const double tm = p_.tm;
    const double e = p_.e;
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

    if (general_) {
        excess_ = p_.parameter - 1;
        d_ = p_.parameter - excess_ * fsm_;
        dDerivativeTm_ = -excess_ * fsmDerivativeTm_;
        dDerivativeE_ = -excess_ * fsmDerivativeE_;
        dDerivativeB_ = 1 - fsm_;
        wm_ = fsm_ / d_;
        wmDerivativeTm_ = (fsmDerivativeTm_ - wm_ * dDerivativeTm_) / d_;
        wmDerivativeE_ = (fsmDerivativeE_ - wm_ * dDerivativeE_) / d_;
        wmDerivativeB_ = -wm_ * dDerivativeB_ / d_;
        hm_ = H(wm_);
        hmW_ = HDerivativeW(wm_);
        hmB_ = HDerivativeB(wm_);
    }
}

double OrderPeak::H(double w) const {
    return p_.parameter / excess_ * std::log1p(excess_ * w);
}

double OrderPeak::HDerivativeW(double w) const {
    return p_.parameter / (1 + excess_ * w);
}

double OrderPeak::HDerivativeB(double w) const {
    const double z = excess_ * w;
    return (z / (1 + z) - std::log1p(z)) / (excess_ * excess_) + w / (1 + z);
}

double OrderPeak::Evaluate(double temperature, double* gradient) const {
    const int size = general_ ? 4 : 3;
    const Terms t = At(temperature);
    const double d = t.d;
    const double em = t.em;
    const ScaledExpIntegrals& s = t.s;
    const double fs = t.fs;
    if (d > DeadExponent) {
        if (gradient != nullptr) {
            for (int i = 0; i < size; ++i) {
                gradient[i] = 0;
            }
        }
        return 0;
    }
    double g = 0;
    if (!general_) {
        g = d - fs + fsm_;
    } else {
        const double w = fs / d_;
        if (!(1 + excess_ * w > 0)) {
            // Only below T0, where the model is not defined.
            if (gradient != nullptr) {
                for (int i = 0; i < size; ++i) {
                    gradient[i] = 0;
                }
            }
            return 0;
        }
        g = d - H(w) + hm_;
    }
    const double shape = g > NegligibleValue ? std::exp(g) : 0.0;
    const double value = p_.im * shape;
    if (gradient == nullptr) {
        return value;
    }

    const double fsDerivativeTm = fs * logPDerivativeTm_;
    const double fsDerivativeE = fs * logPDerivativeE_ - a_ * QOverK * (em * s.s1 - e0_ * s10_);
    const double dDerivativeTm = -xm_ / p_.tm;
    const double dDerivativeE = d / p_.e;
    gradient[ImIndex] = shape;
    if (!general_) {
        gradient[TmIndex] = value * (dDerivativeTm - fsDerivativeTm + fsmDerivativeTm_);
        gradient[EIndex] = value * (dDerivativeE - fsDerivativeE + fsmDerivativeE_);
        return value;
    }
    const double w = fs / d_;
    const double hw = HDerivativeW(w);
    const double wDerivativeTm = (fsDerivativeTm - w * dDerivativeTm_) / d_;
    const double wDerivativeE = (fsDerivativeE - w * dDerivativeE_) / d_;
    const double wDerivativeB = -w * dDerivativeB_ / d_;
    gradient[TmIndex] = value * (dDerivativeTm - hw * wDerivativeTm + hmW_ * wmDerivativeTm_);
    gradient[EIndex] = value * (dDerivativeE - hw * wDerivativeE + hmW_ * wmDerivativeE_);
    gradient[KineticIndex] =
        value * (-(HDerivativeB(w) + hw * wDerivativeB) + (hmB_ + hmW_ * wmDerivativeB_));
    return value;
}

OrderPeak::Terms OrderPeak::At(double temperature) const {
    const double x = QOverK * p_.e / temperature;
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

double OrderPeak::RemainingFraction(double temperature) const {
    const Terms t = At(temperature);
    if (t.d > DeadExponent) {
        return 0;
    }
    if (!general_) {
        return std::exp(-t.fs);
    }
    // In general order int[T..inf] I dt = A (1 + (b-1) w)^(-1/(b-1)).
    return std::exp(-std::log1p(excess_ * t.fs / d_) / excess_);
}

double OrderPeak::LogNuOverBeta() const {
    return std::log(a_ / d_) + xm_;
}

double OrderPeak::AreaOverHeight() const {
    // First order: int I dt = A and Im = A beta a exp(-Fs(Tm)), so int I dT = Im exp(Fs(Tm)) / a.
    // General order: the same with D and H(w(Tm)) in place of 1 and Fs(Tm).
    return std::exp(general_ ? hm_ : fsm_) * d_ / a_;
}

} // namespace vorn::analysis

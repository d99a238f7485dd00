/*
 * Computes a peak, its gradient and its derived quantities from the temperature integral of its
 * level. Terms at the maximum are worked out once in the constructor; each evaluation then forms
 * the exponent g, which is zero at the maximum of the linear ramp, and exponentiates it once.
 * Temperature and time evaluation differ only in where the level's terms come from, while the
 * remaining fraction, frequency factor and area use the linear ramp.
 */
#include "analysis/model/OrderPeak.h"

#include <cmath>

namespace vorn::analysis {

namespace {

// A value below e^-40 Im (4e-18 Im) is taken as zero: no fit can tell it from zero.
constexpr double NegligibleValue = -40;

} // namespace

// In first order the general-order members keep their defaults, D = 1 with zero derivatives, which
// lets the frequency factor formulas serve both cases. Only first order lets the level be cut off
// by its released share, as general-order tails fall as a power.
OrderPeak::OrderPeak(const PeakParameters& peak, double startTemperature, const HeatingPath* path)
    : p_(peak),
      level_(peak.tm, peak.e, startTemperature, path, peak.kinetics == Kinetics::FirstOrder),
      general_(peak.kinetics == Kinetics::GeneralOrder) {
    if (general_) {
        const double fsm = level_.Fsm();
        excess_ = p_.parameter - 1;
        // For b = 2 and Fs(Tm) = 0.9, D = 2 - 0.9 = 1.1, w(Tm) = 0.9 / 1.1 = 0.818 and H = 2 ln
        // 1.818 = 1.196.
        d_ = p_.parameter - excess_ * fsm;
        dDerivativeTm_ = -excess_ * level_.FsmDerivativeTm();
        dDerivativeE_ = -excess_ * level_.FsmDerivativeE();
        dDerivativeB_ = 1 - fsm;
        wm_ = fsm / d_;
        wmDerivativeTm_ = (level_.FsmDerivativeTm() - wm_ * dDerivativeTm_) / d_;
        wmDerivativeE_ = (level_.FsmDerivativeE() - wm_ * dDerivativeE_) / d_;
        wmDerivativeB_ = -wm_ * dDerivativeB_ / d_;
        hm_ = H(wm_);
        hmW_ = HDerivativeW(wm_);
        hmB_ = HDerivativeB(wm_);
    }
}

// Divides by b - 1, so b must differ from 1; log1p keeps the digits when (b - 1) w is small.
double OrderPeak::H(double w) const {
    return p_.parameter / excess_ * std::log1p(excess_ * w);
}

double OrderPeak::HDerivativeW(double w) const {
    return p_.parameter / (1 + excess_ * w);
}

// The derivative at fixed w; callers add the part that comes from w changing with b through D.
// Splitting b/(b - 1) into 1 + 1/(b - 1) gathers the 1/(b - 1)^2 terms in one difference.
double OrderPeak::HDerivativeB(double w) const {
    const double z = excess_ * w;
    return (z / (1 + z) - std::log1p(z)) / (excess_ * excess_) + w / (1 + z);
}

double OrderPeak::Evaluate(double temperature, double* gradient) const {
    return EvaluateTerms(level_.At(temperature), gradient);
}

double OrderPeak::EvaluateAtTime(double time, double* gradient) const {
    return EvaluateTerms(level_.AtTime(time), gradient);
}

double OrderPeak::EvaluateTerms(const LevelIntegral::Terms& t, double* gradient) const {
    const int size = general_ ? 4 : 3;
    const double d = t.d;
    const double fs = t.fs;
    if (d > LevelIntegral::DeadExponent) {
        if (gradient != nullptr) {
            for (int i = 0; i < size; ++i) {
                gradient[i] = 0;
            }
        }
        return 0;
    }
    double g = 0;
    if (!general_) {
        g = d - fs + level_.Fsm();
    } else {
        const double w = fs / d_;
        // Written as a negation so that a NaN also takes this exit instead of reaching the
        // logarithm.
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
    // Below the cutoff the shape is exactly zero, and every gradient entry, being a multiple of
    // it, is zero too.
    const double shape = g > NegligibleValue ? std::exp(g) : 0.0;
    const double value = p_.im * shape;
    if (gradient == nullptr) {
        return value;
    }

    const double fsDerivativeTm = level_.FsDerivativeTm(t);
    const double fsDerivativeE = level_.FsDerivativeE(t);
    const double dDerivativeTm = level_.DDerivativeTm();
    const double dDerivativeE = level_.DDerivativeE(t);
    // The peak is linear in Im, so this derivative is the shape itself and needs no division by
    // Im.
    gradient[ImIndex] = shape;
    if (!general_) {
        gradient[TmIndex] = value * (dDerivativeTm - fsDerivativeTm + level_.FsmDerivativeTm());
        gradient[EIndex] = value * (dDerivativeE - fsDerivativeE + level_.FsmDerivativeE());
        return value;
    }
    const double w = fs / d_;
    const double hw = HDerivativeW(w);
    const double wDerivativeTm = (fsDerivativeTm - w * dDerivativeTm_) / d_;
    const double wDerivativeE = (fsDerivativeE - w * dDerivativeE_) / d_;
    const double wDerivativeB = -w * dDerivativeB_ / d_;
    // The other entries are the value times dg/dp. The w terms hold T fixed, while the terms at
    // the maximum include the upper limit moving with Tm, so the two sets are not interchangeable.
    gradient[TmIndex] = value * (dDerivativeTm - hw * wDerivativeTm + hmW_ * wmDerivativeTm_);
    gradient[EIndex] = value * (dDerivativeE - hw * wDerivativeE + hmW_ * wmDerivativeE_);
    gradient[KineticIndex] =
        value * (-(HDerivativeB(w) + hw * wDerivativeB) + (hmB_ + hmW_ * wmDerivativeB_));
    return value;
}

double OrderPeak::RemainingFraction(double temperature) const {
    const LevelIntegral::Terms t = level_.At(temperature);
    if (t.d > LevelIntegral::DeadExponent) {
        return 0;
    }
    // At Tm with b = 2 and Fs(Tm) = 0.9 this gives 1 / 1.818 = 0.55 in general order, against
    // e^-0.9 = 0.41 in first order.
    if (!general_) {
        return std::exp(-t.fs);
    }
    // In general order int[T..inf] I dt = A (1 + (b-1) w)^(-1/(b-1)).
    return std::exp(-std::log1p(excess_ * t.fs / d_) / excess_);
}

double OrderPeak::LogNuOverBeta() const {
    // Adding xm to the logarithm avoids forming e^xm, which overflows once xm exceeds about 709.
    return std::log(level_.A() / d_) + level_.Xm();
}

std::array<double, 3> OrderPeak::LogNuOverBetaGradient() const {
    // ln(a e^xm / D): D = 1 in first order, b - (b - 1) Fs(Tm) in general order.
    return {level_.LogPDerivativeTm() - dDerivativeTm_ / d_,
            level_.LogPDerivativeE() - dDerivativeE_ / d_, general_ ? -dDerivativeB_ / d_ : 0.0};
}

// With the b = 2 numbers above, the ratio is e^1.196 * 1.1 / a = 3.64 / a; first order with the
// same Fs(Tm) gives e^0.9 / a = 2.46 / a.
double OrderPeak::AreaOverHeight() const {
    // First order: int I dt = A and Im = A beta a exp(-Fs(Tm)), so int I dT = Im exp(Fs(Tm)) / a.
    // General order: the same with D and H(w(Tm)) in place of 1 and Fs(Tm).
    return std::exp(general_ ? hm_ : level_.Fsm()) * d_ / level_.A();
}

} // namespace vorn::analysis

#pragma once

#include <array>

#include "analysis/model/LevelIntegral.h"
#include "analysis/model/PeakParameters.h"

namespace vorn::analysis {

// One trap level of first- or general-order kinetics under linear heating from T0,
// parametrised by (Tm, Im, E[, b]).
//
// First order: I(T) = A nu exp(-x) exp(-(nu/beta) F(T)), x = E/kT, with the integral exact,
// F(T) = int[T0..T] exp(-E/kT') dT' = T E2(x) - T0 E2(x0). The maximum at Tm fixes
// nu/beta = E/(k Tm^2) exp(xm), so that with the scaled integral Fs(T) = (nu/beta) F(T)
// (analysis/model/LevelIntegral.h) the peak is
//     I(T) = Im exp(g),   g = (xm - x) - Fs(T) + Fs(Tm).
//
// General order b in (1, 3]: I ∝ exp(-x) [1 + (b-1)(s'/beta) F(T)]^(-b/(b-1)). The maximum gives
// s'/beta = (nu/beta)_first / D with D = b - (b-1) Fs(Tm), so with w = Fs/D
//     g = (xm - x) - H(w) + H(w(Tm)),   H(w) = b/(b-1) ln(1 + (b-1) w),
// which tends to the first-order g as b -> 1.
//
// The derivatives of g are exact, those of Fs from LevelIntegral.
//
// Along a measured heating the same g holds at each time with Fs the integral along the path
// (LevelIntegral::AtTime): the rate equation depends on the heating only through it.
class OrderPeak {
public:
    OrderPeak(const PeakParameters& peak, double startTemperature,
              const HeatingPath* path = nullptr);

    // The peak at T, and in `gradient` (when not null) its derivatives with respect to Tm, Im,
    // E and, in general order, b.
    double Evaluate(double temperature, double* gradient) const;
    // The same at a time of the measured heating the peak was made with.
    double EvaluateAtTime(double time, double* gradient) const;

    double PeakTemperature() const { return p_.tm; }

    // ln(nu / beta) with nu in s^-1 and beta in K/s (s'/beta in general order).
    double LogNuOverBeta() const;
    // Its derivatives with respect to Tm, E and the parameter.
    std::array<double, 3> LogNuOverBetaGradient() const;
    // The area under the whole peak, int[T0..inf] I dT, over Im, in kelvin. The charge the
    // peak releases, q Nt S, is this area over the heating rate in K/s.
    double AreaOverHeight() const;
    // The share of the peak's area that lies beyond T: int[T..inf] I dT / int[T0..inf] I dT,
    // exactly exp(-Fs(T)) in first order, since dFs/dT is the integrand's own rate.
    double RemainingFraction(double temperature) const;

private:
    double EvaluateTerms(const LevelIntegral::Terms& t, double* gradient) const;
    double H(double w) const;
    double HDerivativeW(double w) const;
    double HDerivativeB(double w) const;

    PeakParameters p_;
    LevelIntegral level_;
    bool general_;
    // General order only.
    double excess_ = 0; // b - 1
    double d_ = 1, dDerivativeTm_ = 0, dDerivativeE_ = 0, dDerivativeB_ = 0;
    double wm_ = 0, wmDerivativeTm_ = 0, wmDerivativeE_ = 0, wmDerivativeB_ = 0;
    double hm_ = 0, hmW_ = 1, hmB_ = 0;
};

} // namespace vorn::analysis

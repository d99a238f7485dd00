#pragma once

#include "analysis/model/OrderPeak.h"

namespace vorn::analysis {

// The peak temperature of a first-order level of energy E (eV) whose frequency over the heating
// rate is nu/beta (1/K): the root of the maximum condition ln(nu/beta) = ln(E/(k T^2)) + E/kT,
// whose right side falls with T everywhere, by Newton's iteration in ln T.
double FirstOrderPeakTemperature(double e, double logNuOverBeta);

// The first-order peak of one level of unit area (int[T0..inf] K dT = 1, so that a charge
// density times it is a current density times beta), heated from T0: OrderPeak at the Tm its
// E and nu give.
class FirstOrderKernel {
public:
    FirstOrderKernel(double e, double logNuOverBeta, double startTemperature);

    double At(double temperature) const { return peak_.Evaluate(temperature, nullptr) * scale_; }
    double PeakTemperature() const { return peak_.PeakTemperature(); }

private:
    OrderPeak peak_;
    double scale_;
};

} // namespace vorn::analysis

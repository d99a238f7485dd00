#pragma once

#include "analysis/FitSettings.h"

#include <array>
#include <vector>

namespace vorn::analysis {

// The background as the fit sees it, over the span of the points fitted [T0, T1] (FitData's
// fitFrom and fitTo, not the heating's start), in coordinates that keep the fit well conditioned:
//   constant     (a)           a
//   linear       (y0, y1)      the line's values at T0 and T1
//   exponential  (a, y1, c)    a + y1 exp((T - T1) / c), y1 the exponential's value at T1
class BackgroundModel {
public:
    BackgroundModel(Background kind, double t0, double t1) : kind_(kind), t0_(t0), t1_(t1) {}

    static int ParameterCount(Background kind);
    int ParameterCount() const { return ParameterCount(kind_); }

    // The background at T and its derivatives with respect to the parameters.
    double Evaluate(const double* parameters, double temperature, double* gradient) const;

    // The natural coefficients (a; a, b of a + b T; a, b, c of a + b exp(T/c)) and the
    // derivatives of each with respect to the fit's parameters, row by row.
    std::vector<double> Natural(const double* parameters) const;
    std::vector<std::vector<double>> NaturalJacobian(const double* parameters) const;

    // Lower and upper bounds of each parameter (infinite where free). With `nonNegative` the
    // background cannot fall below zero anywhere in [T0, T1]: the constant, the line's values at
    // both ends (a line above zero at its ends is above it between) and the exponential's level
    // are held at zero or above. Counts have no negative background: a fit that wants one would
    // spend it on the peaks' shapes.
    std::vector<std::array<double, 2>> Bounds(bool nonNegative = false) const;

private:
    Background kind_;
    double t0_;
    double t1_;
};

} // namespace vorn::analysis

#pragma once

#include "analysis/FitResult.h"
#include "analysis/MeasuredCurve.h"
#include "analysis/RelaxationResult.h"

#include <string>

namespace vorn::analysis {

// One curve's relaxation map by the method of Bucci, Fieschi and Guidi. A depolarisation current
// is J = P/tau with dP/dt = -J, so at each temperature tau(T) = P(T)/J(T), P(T) the charge still
// to come, int[T..inf] J dT'/beta. It is taken from the measured points fitted (with the fitted
// background taken away) by the trapezoidal rule from T to the last point, and beyond it from
// the fit: each peak's remaining share there, the tail a curve cut at its end has not measured.
//
// tau is determined from where the fitted peaks first reach LowestShare of their maximum up to
// that maximum: below, the current is too small to divide by, beyond it the charge still to come
// rests more and more on the tail. The Arrhenius line ln tau = ln tau0 + E/kT is fitted to those
// points by weighted least squares, each point's variance that of ln J from the fit's residual
// variance plus that of ln P from the same noise summed over the points above it; the variances
// are widened by the scatter where chi2 per degree of freedom exceeds 1. The points rest on
// shared sums and are correlated, so the errors are a guide rather than exact. No line with
// fewer than three points.
inline constexpr double LowestShare = 0.05;

RelaxationMapCurve BucciMap(const MeasuredCurve& curve, const FitResult& fit,
                            const std::string& name);

} // namespace vorn::analysis

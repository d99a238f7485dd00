#pragma once

#include "analysis/FitResult.h"

#include <vector>

namespace vorn::analysis {

// The noise of a fit at any temperature: least squares one sigma everywhere (the residuals',
// never below the curve's resolution); Poisson sqrt(phi mu), with the dispersion phi where the
// counts scatter more than Poisson counts.
struct FitNoise {
    Likelihood likelihood = Likelihood::LeastSquares;
    double sigma = 0;
    double dispersion = 1;
};

FitNoise NoiseOfFit(const FitResult& result, double largestValue);

// A peak is degenerate when the data do not determine it, and a physicist would not report it:
//  - empty: its height lies within the noise of a point there, or is not twice its standard error;
//  - E at a bound of the fit, or b at its upper bound (the optimum lies beyond what the model
//    allows; b at its lower bound is first order);
//  - Tm at an end of the data (the maximum may lie outside it);
//  - unresolved: sigma(Tm) over half the FWHM, or sigma(E) over half of E;
//  - coincident: two peaks of nearly the same shape at nearly the same place (their shapes over
//    the data correlate above 0.99), or maxima closer than 0.4 of the narrower FWHM, where
//    their sum shows one peak;
//  - no standard errors where a parameter is free.
// Marks such peaks and returns their warnings, with those that leave a peak determined (a half
// height outside the data; an escape frequency outside 1e4-1e20 Hz, which no trap has) and the
// whole fit's (peak none): the exponential background's scale at its bound, a background of
// counts below zero.
std::vector<FitWarning> AssessPeaks(FitResult& result, const std::vector<double>& temperatures,
                                    const FitNoise& noise);

} // namespace vorn::analysis

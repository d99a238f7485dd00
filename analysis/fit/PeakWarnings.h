#pragma once

#include "analysis/FitResult.h"
#include "analysis/fit/MeasuredNoise.h"

#include <vector>

namespace vorn::analysis {

// The noise of one point at a level of the curve: the curve's own, measured without a model
// (MeasuredNoise), never below the curve's resolution. A curve too short to measure it falls back
// on the fit's residuals: least squares one sigma everywhere, Poisson sqrt(phi mu) with the
// dispersion phi where the counts scatter more than Poisson counts.
struct FitNoise {
    const MeasuredNoise* measured = nullptr;
    Likelihood likelihood = Likelihood::LeastSquares;
    double sigma = 0;
    double dispersion = 1;
    double resolution = 0;
    double SigmaAt(double level) const;
};

FitNoise NoiseOfFit(const FitResult& result, double largestValue,
                    const MeasuredNoise* measured = nullptr);

// The frequencies real traps have, for the first-order frequency of a peak of any kinetics
// (PeakResult::effectiveFrequency). Glow peaks of thermoluminescence: 1e5-1e22 Hz, from the
// shallow traps of quartz and feldspar near 1e5-1e8 to LiF:Mg,Ti's peak 5 near 1e20-1e21 (the
// glow-curve intercomparisons' own reference value); lower is a broad shape standing in for a
// baseline, higher a narrow one standing in for a step. A current's peak may be a dipolar
// relaxation, whose 1/tau0 near a glass transition exceeds any trap's by tens of decades (the
// compensation law gives tau0 of 1e-30 s and below): only the lower end holds for currents.
inline constexpr double LowestTrapFrequency = 1e5;
inline constexpr double HighestTrapFrequency = 1e22;

// OTOR's R beyond this: the shape depends on s / R alone (retrapping in quasi-equilibrium), R is
// not told by the data and stands for nothing measured.
inline constexpr double LargestRetrappingRatio = 10;

// A peak is degenerate when the data do not determine it, and a physicist would not report it:
//  - empty: its height lies within the curve's noise at its maximum;
//  - unresolved: its height not twice its standard error (its share of the curve against a
//    neighbour is not fixed by the data), sigma(Tm) over half the FWHM, or sigma(E) over half E;
//  - E at a bound of the fit, or b at its upper bound (the optimum lies beyond what the model
//    allows; b at its lower bound is first order);
//  - Tm at an end of the data (the maximum may lie outside it);
//  - coincident: two peaks of nearly the same shape at nearly the same place (their shapes over
//    the data correlate above 0.99), or maxima closer than 0.4 of the narrower FWHM, where
//    their sum shows one peak;
//  - no standard errors where a parameter is free.
// Marks such peaks and returns their warnings, with those that leave a peak determined: unphysical
// ones (a first-order frequency outside the range of real traps, an OTOR R beyond
// LargestRetrappingRatio, alpha at its upper end; Unphysical() in FitResult.h), a half height
// outside the data, a neighbour cut at the data's end; and the whole fit's (peak none): the
// exponential background's scale at its bound, a background of counts below zero.
std::vector<FitWarning> AssessPeaks(FitResult& result, const std::vector<double>& temperatures,
                                    const FitNoise& noise);

} // namespace vorn::analysis

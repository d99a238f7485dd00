#pragma once

#include "analysis/fit/FitData.h"
#include "analysis/model/PeakModel.h"

#include <vector>

namespace vorn::analysis {

// What the curve's shape tells before any fit: a background to start from, and the peaks it
// shows, shoulders included, strongest first (values scaled as FitData's).
//
// A peak, or a shoulder on a neighbour's flank, is a dip of the second derivative, and a maximum
// of the fourth, which parts close peaks better where the noise allows it. They are looked for
// at several smoothing widths (Savitzky-Golay windows from 5 points up to a third of the curve):
// a narrow window resolves close peaks, a wide one finds broad peaks in noise. A mark counts
// where it is larger, and more prominent, than four standard deviations of the smoothed
// derivative's own noise there (least squares: the curve's noise from its fourth differences;
// Poisson: the counts' own). Marks of several widths at one place are one peak, kept from the
// narrowest width that shows it, the second derivative's first.
struct CurveShape {
    std::vector<double> backgroundParameters;
    std::vector<PeakParameters> candidates;
};

CurveShape AnalyseShape(const FitData& data);

// The noise of the curve's values (least squares' view: one size for all) from its fourth
// differences y[i-2] - 4 y[i-1] + 6 y[i] - 4 y[i+1] + y[i+2], which a smooth curve sampled finely
// hardly has (second differences still carry its curvature): 1.4826 median|d4| / sqrt(70).
double CurveNoise(const FitData& data);

// E from the peak's curvature. At the maximum of a first-order peak (ln I)'' = -(2a/Tm + a^2)
// with a = E / (k Tm^2), and (ln I)'' = I''/I there; the smoothed curve gives I and I''.
// Clamped to a range a fit can start from; 0 where the curvature says nothing.
double EnergyFromCurvature(double tm, double value, double secondDerivative);

// The start for a user-given peak temperature: the smoothed height there and the energy of its
// curvature (or of the strongest candidate, scaled to keep its relative width).
PeakParameters StartAtTemperature(const FitData& data, const CurveShape& shape, double tm);

} // namespace vorn::analysis

#pragma once

#include "analysis/FitData.h"
#include "analysis/PeakModel.h"
#include "analysis/SavitzkyGolay.h"

#include <random>
#include <vector>

namespace vorn::analysis {

// What the curve's shape tells before any fit: a background to start from, the smoothed curve
// with the background taken away and its second derivative, and the peaks it shows, shoulders
// included, strongest first (values scaled as FitData's).
struct CurveShape {
    std::vector<double> background; // the background start at each point
    std::vector<double> backgroundParameters;
    SmoothedCurve smoothed;
    int halfWidth = 2;
    double spacing = 1;
    std::vector<PeakParameters> candidates;
};

CurveShape AnalyseShape(const FitData& data);

// E from the peak's curvature. At the maximum of a first-order peak (ln I)'' = -(2a/Tm + a^2)
// with a = E / (k Tm^2), and (ln I)'' = I''/I there; the smoothed curve gives I and I''.
// Clamped to a range a fit can start from.
double EnergyFromCurvature(double tm, double value, double secondDerivative);

// A peak at the largest smoothed residual of a model, or none when the model leaves nothing
// above it. `existing` gives the energy when the residual's curvature does not.
std::optional<PeakParameters> PeakAtLargestResidual(const FitData& data, const CurveShape& shape,
                                                    const std::vector<double>& model,
                                                    const std::vector<PeakParameters>& existing);

// The start for a user-given peak temperature: the smoothed height there and the energy of its
// curvature (or of the strongest candidate, scaled to keep its relative width).
PeakParameters StartAtTemperature(const FitData& data, const CurveShape& shape, double tm);

// A start moved at random by a fraction of each peak's width in Tm and by up to ~20 % in Im
// and E, from the caller's generator.
std::vector<PeakParameters> PerturbedStart(const std::vector<PeakParameters>& start,
                                           const FitData& data, std::mt19937& generator);

} // namespace vorn::analysis

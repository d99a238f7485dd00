#pragma once

#include "analysis/FitSettings.h"
#include "analysis/MeasuredCurve.h"
#include "analysis/fit/FitData.h"
#include "analysis/model/PeakParameters.h"

#include <string>
#include <vector>

namespace vorn::analysis::testing {

// The references of the measured glow curves (tests/analysis/data): for each curve, peak count,
// objective and background, the best optimum found from hundreds of random starts and from
// Vorn's own answer, each polished by the test tree's bound-constrained solver
// (BoundedPolish.h). Kept in tests/analysis/benchmark/measured.json, made by
// `vorn_benchmark_set measured`.
struct MeasuredReference {
    std::string curve; // the file's name without ".csv"
    int peakCount = 0;
    Likelihood likelihood = Likelihood::LeastSquares;
    Background background = Background::None;
    // The objective in the curve's unit (sum of squares or Poisson deviance with the fit's
    // floor), how many starts were tried, which found it, and how far its KKT conditions are
    // from holding (PolishedSolution::kktResidual).
    double objective = 0;
    int starts = 0;
    std::string foundBy;
    double kktResidual = 0;
    // The peaks (Im in counts) and the background in the fit's coordinates, in counts
    // (BackgroundResult::modelParameters).
    std::vector<PeakParameters> peaks;
    std::vector<double> backgroundParameters;
};

// The curves' names, their unit (counts) and heating rate (not recorded: 60 K/min).
extern const char* const MeasuredCurveNames[7];
inline constexpr double MeasuredHeatingRate = 60;

MeasuredCurve ReadMeasured(const std::string& dataFolder, const std::string& name);

// The settings of a reference's fit: its count, objective and background, first order, counts.
FitSettings MeasuredSettings(int peakCount, Likelihood likelihood, Background background);

// The curve as FitCurve hands it to the solver with these settings (every point, the
// background of counts held at zero or above).
FitData MeasuredFitData(const MeasuredCurve& curve, const FitSettings& settings);

// The objective of a reference's parameters (RecomputedObjective.h).
double ObjectiveOfReference(const FitData& data, const MeasuredReference& reference);

std::vector<MeasuredReference> ReadMeasuredReferences(const std::string& path);
void WriteMeasuredReferences(const std::string& path,
                             const std::vector<MeasuredReference>& references);

} // namespace vorn::analysis::testing

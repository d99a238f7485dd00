#pragma once

#include "analysis/FitObserver.h"
#include "analysis/FitResult.h"
#include "analysis/SeriesFit.h"
#include "analysis/fit/FitData.h"

#include <vector>

namespace vorn::analysis {

// One curve of a fit across heating rates as the solver sees it, with its own fit to start from.
struct GlobalCurve {
    FitData data;                     // the curve's points, scaled and with its sign
    std::vector<double> measured;     // the fitted points' values in the curve's unit
    std::vector<double> multiplicity; // how many points read each averages
    double heatingRate = 0;           // K/min
    double area = 0;                  // mm^2
    CurrentUnit unit = CurrentUnit::Nanoampere;
    double largestValue = 0; // of the fitted points, in the curve's unit
    FitResult own;           // the curve fitted on its own
};

struct GlobalSolution {
    std::vector<SharedPeak> peaks;
    std::vector<FitResult> curves;
};

// The fit of all curves at once: each peak's E, ln nu and kinetic parameter shared, each curve's
// heights and background its own (analysis/fit/GlobalResiduals.h). It starts from the medians of
// the curves' own fits, each curve's residuals weighted by its own noise (least squares) or
// taken as the counts' deviance (Poisson), so that the joint objective is the likelihood of all
// the data. The standard errors come from the joint covariance (the pivoted one of
// analysis/fit/ParameterCovariance.h), scaled by the residual variance per degree of freedom
// (least squares) or the dispersion where it exceeds 1 (Poisson); each curve's Tm, heights and
// background are described from it as a single curve's fit is (DescribePeak), the covariance
// carried through Tm's dependence on the shared parameters.
//
// Every curve must have as many peaks, of the kinetics `kinetics` in the order of temperature.
// Throws EFitCancelled when the observer asks to stop, EAnalysisError when the solver finds no
// usable solution.
GlobalSolution FitGlobally(const std::vector<GlobalCurve>& curves,
                           const std::vector<Kinetics>& kinetics, FitObserver* observer);

} // namespace vorn::analysis

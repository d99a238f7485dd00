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
    // The settings' held values (--fix), which every curve of a series shares: a held E or
    // kinetics' parameter is held in the shared level, a held Im in every curve. A held Tm has no
    // place in the joint fit, where each curve's Tm follows from the shared level and its heating
    // rate: the series refuses it (SeriesFit.h).
    std::vector<FixedParameter> fixed;
};

struct GlobalSolution {
    std::vector<SharedPeak> peaks;
    std::vector<FitResult> curves;
};

// The fit of all curves at once: each peak's E, ln nu and kinetic parameter shared, each curve's
// heights and background its own (analysis/fit/GlobalResiduals.h). Its parts, each in a file of
// its own: the starts, the medians of the curves' own fits, with the held values in place
// (GlobalParameters.h); the problem, each curve's residuals weighted by its own noise (least
// squares) or taken as the counts' deviance (Poisson), under the curve's robust loss where it has
// one, so that the joint objective is that of all the data, solved (GlobalSolve.h); the joint
// covariance (GlobalCovariance.h); each curve described from it as a single curve's fit is,
// the covariance carried through Tm's dependence on the shared parameters
// (DescribeGlobalCurve.h).
//
// Every curve must have as many peaks, of the kinetics `kinetics` in the order of temperature.
// Throws EFitCancelled when the observer asks to stop, EAnalysisError when the solver finds no
// usable solution.
GlobalSolution FitGlobally(const std::vector<GlobalCurve>& curves,
                           const std::vector<Kinetics>& kinetics, FitObserver* observer);

} // namespace vorn::analysis

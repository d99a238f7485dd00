#pragma once

#include "analysis/FitSettings.h"

#include <optional>
#include <string>
#include <vector>

namespace vorn::analysis {

// The estimates that need no peak model, each from the measured data with the other fitted
// peaks and the background taken away; none where the method does not apply or the peak
// offers too few points for it.
struct ModelFreeEstimates {
    std::optional<double> initialRiseE;     // eV, ln I against 1/T up to ~15 % of Im
    std::optional<double> peakShapeE;       // eV, Chen's tau, delta, omega formulas (mean)
    std::optional<double> bucciFieschiE;    // eV, ln tau against 1/T (currents, first order)
    std::optional<double> bucciFieschiTau0; // s
};

// One fitted peak. Sigmas are standard errors from the covariance at the solution, scaled by
// the reduced chi-square; none for a fixed parameter or when the covariance is singular.
struct PeakResult {
    double tm = 0; // K
    std::optional<double> tmSigma;
    double im = 0; // the curve's unit
    std::optional<double> imSigma;
    double e = 0; // eV
    std::optional<double> eSigma;
    double nu = 0; // Hz; s' of general-order kinetics
    std::optional<double> nuSigma;
    double order = 1; // b; 1 for first order
    std::optional<double> orderSigma;
    // From the released charge of the whole peak, Q = q Nt S; none for counts.
    std::optional<double> trapDensity;    // cm^-2
    std::optional<double> charge;         // C
    double area = 0;                      // int[T0..inf] I dT, the curve's unit times K
    std::optional<double> fwhm;           // K, of the fitted peak
    std::optional<double> symmetryFactor; // mu_g = delta / omega of the fitted peak
    ModelFreeEstimates modelFree;
};

// The background in its natural form: a; a + b T; a + b exp(T / c).
struct BackgroundResult {
    Background kind = Background::None;
    std::vector<double> coefficients; // a, b, c as the kind has them
    std::vector<std::optional<double>> sigmas;
    // The fit's own coordinates (analysis/BackgroundModel.h) in the curve's unit, from which
    // EvaluateFit draws it without the round trip through a + b exp(T/c).
    std::vector<double> modelParameters;
};

struct FitStatistics {
    int points = 0;
    int freeParameters = 0;
    double fomPercent = 0; // 100 sum|y - fit| / sum fit
    double r2 = 0;
    std::optional<double> chi2Reduced; // weighted sum of squares / (points - free parameters)
    double aic = 0;
    double bic = 0;
};

// One peak count of an automatic fit.
struct CountTried {
    int peakCount = 0;
    FitStatistics statistics;
};

struct FitResult {
    std::vector<PeakResult> peaks; // sorted by Tm
    BackgroundResult background;
    FitStatistics statistics;
    std::vector<CountTried> countsTried; // filled for an automatic peak count only
    // What the model was built with; EvaluateFit needs these.
    Kinetics kinetics = Kinetics::FirstOrder;
    double startTemperature = 0; // T0, K: the first temperature of the data
    double endTemperature = 0;   // K
    double heatingRate = 0;      // K/min
    double area = 0;             // mm^2
    CurrentUnit unit = CurrentUnit::Nanoampere;
    bool robust = false;
    Weighting weights = Weighting::None;
};

} // namespace vorn::analysis

#pragma once

#include "analysis/FitSettings.h"
#include "analysis/HeatingPath.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn::analysis {

// The estimates that need no peak model, each from the measured data with the other fitted
// peaks and the background taken away; none where the method does not apply: a degenerate peak,
// a range the method reads where the other peaks or the background dominate, too few points.
struct ModelFreeEstimates {
    // eV: ln I against 1/T on the rising side, up to at most 15 % of Im, and the standard error
    // of the weighted regression (analysis/fit/InitialRise.h).
    std::optional<double> initialRiseE;
    std::optional<double> initialRiseESigma;
    std::optional<double> peakShapeE;       // eV, Chen's tau, delta, omega formulas (mean)
    std::optional<double> bucciFieschiE;    // eV, ln tau against 1/T (currents, first order)
    std::optional<double> bucciFieschiTau0; // s
};

// A range of a quantity, from low to high.
struct Interval {
    double low = 0;
    double high = 0;
};

// How long a fitted trap keeps its charge at a storage temperature (analysis/TrapLifetime.h).
struct TrapLifetime {
    double temperature = 0; // K
    double tau = 0;         // s
    // The standard error of ln tau from the covariance of Tm, E and the kinetics' parameter, and
    // tau times it; none where the covariance does not determine the peak.
    std::optional<double> logTauSigma;
    std::optional<double> tauSigma;
};

// One fitted peak. Sigmas are standard errors from the covariance at the solution (least
// squares: scaled by the residual variance; Poisson: the Fisher information, scaled by the
// dispersion where it exceeds 1); none for a fixed parameter or when the covariance is singular.
struct PeakResult {
    double tm = 0; // K
    std::optional<double> tmSigma;
    double im = 0; // the curve's unit
    std::optional<double> imSigma;
    double e = 0; // eV
    std::optional<double> eSigma;
    // eV: the 95 % interval of E where sigma, the curvature at the optimum, understates it: the
    // likelihood has another maximum about as high (a Multimodal warning; the hull of each
    // maximum's E +- 1.96 sigma) or its profile in E is far flatter than the curvature says (a
    // LikelihoodNotNormal warning; where the profile rises 3.84 above the optimum). None where
    // E +- 1.96 sigma says it.
    std::optional<Interval> eInterval;
    double nu = 0; // Hz: the frequency factor of the peak's kinetics (PeakModel::LogNuOverBeta)
    std::optional<double> nuSigma;
    // eV: the covariance of E and ln nu. Within one peak they are almost perfectly correlated
    // (a higher E with a higher nu puts the maximum at the same Tm), which a comparison of the
    // (E, ln nu) of several peaks must take into account.
    std::optional<double> eLogNuCovariance;
    // The uncertainty of the model beside the standard error given it (analysis/fit/
    // ModelUncertainty.h): the spread of the value over the rival fits the automatic analysis
    // tried (other counts, backgrounds, kinetics), weighted by how well each describes the curve,
    // and the total, the standard error widened for autocorrelated residuals and the model's
    // spread added in quadrature. Sigma stays the standard error given the model.
    std::optional<double> tmSigmaModel;
    std::optional<double> tmSigmaTotal;
    std::optional<double> eSigmaModel;
    std::optional<double> eSigmaTotal;
    std::optional<double> nuSigmaModel;
    std::optional<double> nuSigmaTotal;
    // Hz: the frequency a first-order peak of this E and Tm has, (beta E / k Tm^2) exp(E / k Tm),
    // whatever the peak's kinetics: the one figure by which peaks of every kinetics are judged
    // against the frequencies real traps have.
    double effectiveFrequency = 0;
    Kinetics kinetics = Kinetics::FirstOrder;
    // The kinetics' own parameter (analysis/KineticParameters.h): b, alpha, R, sigma_E or w;
    // none in first order.
    std::optional<double> parameter;
    std::optional<double> parameterSigma;
    // From the released charge of the whole peak, Q = q Nt S; none for counts.
    std::optional<double> trapDensity;    // cm^-2
    std::optional<double> charge;         // C
    double area = 0;                      // int[T0..inf] I dT, the curve's unit times K
    std::optional<double> fwhm;           // K, of the fitted peak
    std::optional<double> symmetryFactor; // mu_g = delta / omega of the fitted peak
    ModelFreeEstimates modelFree;
    // At the temperatures of FitResult::lifetimeTemperatures; none for a distribution of
    // energies, which has no one lifetime.
    std::vector<TrapLifetime> lifetimes;
    // The parameters held at the user's values (they have no standard error).
    std::vector<PeakQuantity> held;
    // A peak the data do not determine (see WarningCode): its warnings are in FitResult.
    bool degenerate = false;
};

// The background in its natural form: a; a + b T; a + b exp(T / c).
struct BackgroundResult {
    Background kind = Background::None;
    std::vector<double> coefficients; // a, b, c as the kind has them
    std::vector<std::optional<double>> sigmas;
    // The fit's own coordinates (analysis/model/BackgroundModel.h) in the curve's unit, from which
    // EvaluateFit draws it without the round trip through a + b exp(T/c).
    std::vector<double> modelParameters;
};

struct FitStatistics {
    int points = 0; // fitted: after binning, when the curve was binned
    int freeParameters = 0;
    // What the fit minimised, at the solution, in the curve's unit: the sum of squares, or the
    // Poisson deviance (without a robust loss, so that fits can be compared).
    double objective = 0;
    // 100 sum|y - fit| / sum fit; none when sum fit is not positive.
    std::optional<double> fomPercent;
    std::optional<double> r2;
    // Least squares: sum of squares / (n - p); Poisson: Pearson's sum (y - mu)^2 / mu / (n - p).
    std::optional<double> chi2Reduced;
    // Poisson: deviance / (n - p), by which the standard errors are scaled where it exceeds 1.
    std::optional<double> dispersion;
    // The residuals' scatter over the curve's own noise measured without a model
    // (analysis/fit/MeasuredNoise.h): Poisson the dispersion over the noise's variance per count,
    // least squares the residual variance over the noise's mean variance. Near 1 for a model that
    // describes the curve to its noise; far above it the residuals are the model's misfit.
    std::optional<double> scatterOverNoise;
    // The correlation of neighbouring residuals (Pearson residuals for counts): near 0 for noise,
    // near 1 for a misfit that runs over many points.
    std::optional<double> residualAutocorrelation;
    // The residuals' integrated correlation time in points, tau = 1 + 2 sum_k rho_k (of the kept
    // fit only, analysis/fit/ModelUncertainty.h): n / tau residuals are independent.
    std::optional<double> residualCorrelationTime;
    // From -2 ln L (least squares: of Gaussian noise of the fitted size, held above the curve's
    // resolution; Poisson: of the counts), + 2p and + p ln n.
    std::optional<double> aic;
    std::optional<double> bic;
};

// Why a result asks to be read with care. A peak's warnings name it (from 1, in the order of
// FitResult::peaks); the others concern the whole fit. Most of a peak's warnings make it
// degenerate (PeakResult::degenerate): the data do not determine it.
enum class WarningCode {
    EmptyPeak,          // its height lies within the noise
    AtBound,            // E or b at a bound of the fit, or the exponential's scale at its bound
    OutsideData,        // Tm at an end of the data: the maximum may lie outside
    Unresolved,         // sigma(Tm) over half the FWHM, or sigma(E) over half of E
    Coincident,         // two peaks on top of each other
    NoStandardErrors,   // the covariance is singular
    NegativeBackground, // counts: a background below zero somewhere in the data
    // Said, but the peak is determined: a fit that has them still competes.
    PartlyOutside,        // a half height outside the data: part of the peak is not measured
    ImplausibleFrequency, // nu outside 1e4-1e20 Hz: no trap empties so; a shape made to fit
    Multimodal, // another optimum, its E or kinetic parameter elsewhere, fits about as well
    LikelihoodNotNormal,  // the profile likelihood of E far wider than its standard error says
    PointsReordered,      // the file's temperatures stepped back and were sorted
    NotCounts,            // negative values: least squares instead of the Poisson likelihood
    SignFlipped,          // the values were fitted negated: the results are of -I
    AboveNoise,           // the fit's residuals far above the curve's measured noise: a misfit
    MissesMaximum,        // the fit misses the curve's maximum by more than its noise allows
    NeighbourCut,         // a neighbour is cut at the data's end: this peak depends on its shape
    ImplausibleParameter, // OTOR's R far beyond 10, or alpha at its upper end
    FrequencyAtLimit,     // held at an end of the real traps' frequencies by the automatic fit
    // A series of curves (analysis/SeriesFit.h):
    LineNotStraight, // a peak's heating-rate points scatter about their line beyond their errors
    CurveNotFitted,  // the shared levels describe one curve far worse than the others
};

struct FitWarning {
    std::optional<int> peak; // from 1
    WarningCode code = WarningCode::EmptyPeak;
    std::string message; // Japanese, for people
};

// The name of a code in reports: "empty_peak", "at_bound", ...
const char* WarningCodeName(WarningCode code);

// Whether a peak's warning makes it degenerate: an automatic choice passes over fits with such a
// peak, as over a background of counts below zero.
bool Disqualifies(WarningCode code);

// Whether a peak's warning says it is not one a physicist would keep, though the data determine
// it: a frequency no trap has, a retrapping ratio whose shape no longer tells it. An automatic
// choice passes over fits with such a peak too; a fit of a given count reports it with its
// warning.
bool Unphysical(WarningCode code);

// A parameter of the fit as its covariance names it: a peak's (from 1, in the order of
// FitResult::peaks) Tm, Im, E or its kinetics' parameter; or, with peak 0, the background's
// coordinate `coordinate` (of BackgroundResult::modelParameters).
struct FitParameter {
    int peak = 0;
    PeakQuantity quantity = PeakQuantity::Tm;
    int coordinate = 0;
    bool operator==(const FitParameter&) const = default;
};

// The covariance of the parameters the fit determined, scaled as their standard errors are (the
// sigmas of the peaks are the square roots of its diagonal), each parameter in its unit: K, the
// curve's unit, eV, the kinetics' parameter's, the background's coordinates in the curve's unit.
// Held parameters and those the others determine (ParameterCovariance) are not among them.
struct FitCovariance {
    std::vector<FitParameter> parameters;
    std::vector<double> matrix; // row-major, parameters.size() squared
    double At(std::size_t row, std::size_t column) const {
        return matrix[row * parameters.size() + column];
    }
};

// One peak count (and background) an automatic fit tried.
struct CountTried {
    int peakCount = 0;
    Background background = Background::None;
    // The kinetics of its peaks: first order, or general order for a count that tried whether
    // fewer peaks of general order describe the curve (analysis/FitCurve.h).
    Kinetics kinetics = Kinetics::FirstOrder;
    FitStatistics statistics;
    // What the choice compared (analysis/fit/FitStatistics.h, DispersionScaledBic).
    double selectionBic = 0;
    // Empty when the count competed; else why not (its first degenerate peak's warning).
    std::string dropped;
    bool chosen = false;
    // The weight of this fit among the rivals of the model's uncertainty (ModelUncertainty.h).
    double modelWeight = 0;
};

// One kinetics an automatic choice tried on one peak, the others as chosen before it.
struct KineticsTried {
    int peak = 0; // from 1, in the order of temperature; 0: every peak at once
    Kinetics kinetics = Kinetics::FirstOrder;
    FitStatistics statistics;
    // What the choice compared (analysis/fit/FitStatistics.h, DispersionScaledBic).
    double selectionBic = 0;
    // Empty when the kinetics competed; else why not (its first degenerate peak's warning).
    std::string dropped;
    bool chosen = false;
    double modelWeight = 0;
};

// Why the fit minimised what it did.
enum class ObjectiveReason {
    Asked,            // the user chose it (--weights)
    Currents,         // least squares: a current's noise is one size at every level
    NotCounts,        // counts below zero are a background taken away: least squares
    ReachesNoise,     // counts whose Poisson fit reaches their measured noise: Poisson
    AboveNoise,       // counts whose Poisson fit stays far above their noise: least squares
    NoiseNotCounting, // values whose noise does not grow as their level: least squares
    NoiseUnmeasured,  // counts of too few points to measure their noise: Poisson
};

struct ObjectiveChoice {
    ObjectiveReason reason = ObjectiveReason::Currents;
    // The curve's noise measured without a model (analysis/fit/MeasuredNoise.h): its variance
    // per count (1 for raw counts) and how it grows with the level (variance ~ level^exponent).
    std::optional<double> noiseRatioModelFree;
    std::optional<double> noiseExponent;
    // The dispersion of the automatic Poisson fit that decided, for counts.
    std::optional<double> poissonDispersion;
};

struct FitResult {
    std::vector<PeakResult> peaks; // sorted by Tm
    BackgroundResult background;
    FitStatistics statistics;
    std::vector<CountTried> countsTried;      // filled for an automatic peak count or background
    std::vector<KineticsTried> kineticsTried; // filled for an automatic kinetics
    std::vector<FitWarning> warnings;
    // None where no degree of freedom is left.
    std::optional<FitCovariance> covariance;
    // T0, K: the first temperature read, where the heating and every peak's integral start, and
    // the last temperature read.
    double startTemperature = 0;
    double endTemperature = 0;
    // K: the first and last temperatures of the points fitted, the span over which the
    // background's coordinates are defined and the peaks' maxima bounded; without a fit range
    // the first and last temperatures read.
    double fitFrom = 0;
    double fitTo = 0;
    // The fit range asked, for the reports.
    FitRange fitRange;
    double heatingRate = 0; // K/min
    // The measured heating the curve was fitted along, else null: a linear ramp from
    // startTemperature at heatingRate. With one, heatingRate is its mean and each peak's Tm and Im
    // those of its maximum under that linear ramp (analysis/HeatingPath.h).
    std::shared_ptr<const HeatingPath> heating;
    double area = 0; // mm^2
    CurrentUnit unit = CurrentUnit::Nanoampere;
    bool robust = false;
    Likelihood likelihood = Likelihood::LeastSquares;
    ObjectiveChoice objectiveChoice;
    // The factor by which the standard errors are widened in the totals: sqrt(tau) for residuals
    // of correlation time tau (FitStatistics::residualCorrelationTime), the fewer independent
    // residuals they are; 1 where tau is not significantly above 1.
    double sigmaWidening = 1;
    // Keep or Flip: whether the values were fitted as read or negated. Every result (peaks,
    // background, statistics, components) is of the curve fitted.
    ValueSign sign = ValueSign::Keep;
    // The points read, and how many neighbours each fitted point averages (1: not binned).
    std::size_t pointsRead = 0;
    int binWidth = 1;
    // K: the storage temperatures of the peaks' lifetimes (FitSettings::lifetimeTemperatures).
    std::vector<double> lifetimeTemperatures;
};

// Peak `peak`'s lifetime at `temperature`, one of the result's lifetimeTemperatures; none for a
// kinetics without one.
const TrapLifetime* LifetimeOf(const PeakResult& peak, double temperature);

} // namespace vorn::analysis

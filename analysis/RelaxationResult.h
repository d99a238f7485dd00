#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vorn::analysis {

// What the relaxation analysis of a series of thermally stimulated discharge currents gives
// (analysis/RelaxationSeries.h). A dipolar relaxation of time tau(T) = tau0 exp(E/kT),
// depolarised under linear heating at beta, gives J(T) = (P0/tau(T)) exp(-int dT'/(beta tau(T'))):
// the first-order peak of the fit, with nu = 1/tau0 and P0 the peak's charge over the area.

// How one curve of a thermal-windowing series was polarised: the field E_p applied at Tp, the
// sample cooled with the field on to Td, the field removed, a short hold at Td, a quench and the
// heating run. Each is optional: a curve of another series has none.
struct WindowConditions {
    std::optional<double> polingTemperature;   // Tp, K
    std::optional<double> fieldOffTemperature; // Td, K
    std::optional<double> field;               // E_p, V/m
};

// The relaxation a window released: the largest peak of its curve's fit (the only one, by
// default), as tau0 and E, with Eyring's activation enthalpy and entropy at its Tm. Within one fit
// E and ln tau0 are almost perfectly correlated; their covariance comes with them.
struct WindowResult {
    std::string curve;
    WindowConditions conditions;
    int peak = 1; // of the curve's fit, from 1 in the order of temperature
    double tm = 0;
    std::optional<double> tmSigma;
    double e = 0; // eV
    std::optional<double> eSigma;
    double tau0 = 0;                          // s
    std::optional<double> logTau0Sigma;       // of ln tau0
    std::optional<double> eLogTau0Covariance; // eV
    double tauAtTm = 0;                       // s, tau0 exp(E/kTm)
    // Eyring, tau = (h/kT) exp(dH/kT - dS/k), matched to the Arrhenius line in value and slope
    // at Tm: dH = E - kTm, dS = -k (ln(kTm tau0/h) + 1). Tm is where the two are matched, not a
    // quantity with an error of its own, so the sigmas are those of E and ln tau0.
    double deltaH = 0; // eV
    std::optional<double> deltaHSigma;
    double deltaS = 0; // eV/K
    std::optional<double> deltaSSigma;
    std::optional<double> charge;             // C, none for counts
    std::optional<double> dielectricStrength; // delta epsilon, with a field and a charge
};

// Why the compensation of a series is not called real.
enum class CompensationVerdict {
    Significant,
    // The windows spread along the line no farther than their own error ellipses reach: one
    // relaxation's E and ln tau0 scattered along their correlation (intrinsic compensation).
    WithinErrors,
    // The line's slope is not negative beyond its errors: the lines meet at no finite Tc.
    NoConvergence,
};

// The compensation law ln tau0 = ln tau_c - E/(k Tc), fitted to the relaxations' (E, ln tau0)
// as a straight line with errors in both coordinates, each point's E-ln tau0 covariance taken.
struct CompensationResult {
    double slope = 0; // d ln tau0 / dE, 1/eV: -1/(k Tc)
    double slopeSigma = 0;
    double intercept = 0; // ln tau_c
    double interceptSigma = 0;
    // Tc and tau_c where the lines converge (a negative slope); none otherwise.
    std::optional<double> tc; // K
    std::optional<double> tcSigma;
    std::optional<double> tauC; // s
    std::optional<double> logTauCSigma;
    // The points' scatter about the line over what their errors allow, per degree of freedom;
    // the sigmas above are widened by it where it exceeds 1.
    double chi2Reduced = 0;
    // The spread of the windows' E over the root mean square of their sigma(E): how far beyond
    // its own error ellipse each window lies along the line.
    double spreadOverErrors = 0;
    int points = 0;
    CompensationVerdict verdict = CompensationVerdict::NoConvergence;
    bool Significant() const { return verdict == CompensationVerdict::Significant; }
};

// A point of the relaxation map: the relaxation time at T.
struct RelaxationTimePoint {
    double t = 0;   // K
    double tau = 0; // s
};

// An Arrhenius line tau(T) = tau0 exp(E/kT) with its errors.
struct ArrheniusLine {
    double e = 0; // eV
    std::optional<double> eSigma;
    double tau0 = 0; // s
    std::optional<double> logTau0Sigma;
    std::optional<double> eLogTau0Covariance;
};

// One curve's relaxation map by the method of Bucci, Fieschi and Guidi: tau(T) = P(T)/I(T), with
// P(T) the charge still to come above T, over the part of the curve where it is determined, and
// the Arrhenius line through those points.
struct RelaxationMapCurve {
    std::string curve;
    std::vector<RelaxationTimePoint> points;
    std::optional<ArrheniusLine> line;
};

// One relaxation of the Debye loss: the dielectric strength and tau(T).
struct DebyeRelaxation {
    std::string curve;
    int peak = 1;
    double strength = 0; // delta epsilon
    double e = 0;        // eV
    double tau0 = 0;     // s
};

// The Debye loss eps''(f, T) = sum delta_eps_i w tau_i(T) / (1 + w^2 tau_i(T)^2) at one
// temperature, at the frequencies of DielectricLoss.
struct LossSpectrum {
    double temperature = 0; // K
    std::vector<double> loss;
};

struct DielectricLoss {
    std::vector<DebyeRelaxation> relaxations;
    std::vector<double> frequencies; // Hz
    std::vector<LossSpectrum> spectra;
};

// Why a series has no dielectric loss.
enum class LossAbsence { NoField, NoCharge };

// How the regularisation of a distribution is chosen: by generalised cross-validation, or at the
// corner of the L-curve (the largest curvature of log roughness against log misfit).
enum class Regularisation { Gcv, LCurve };

// The frequency factor a distribution's levels have: one held frequency, or the compensation
// law, nu(E) = exp(E/(k Tc)) / tau_c.
enum class FrequencySource { Given, Compensation, Fit };

struct DistributionPoint {
    double e = 0;       // eV
    double density = 0; // C/eV, or counts/eV
};

// A distribution of activation energies without an assumed shape: the curve written as
// int g(E) K(T, E) dE over exact first-order kernels of unit charge, g >= 0 by non-negative
// least squares regularised by its second differences (Tikhonov).
struct EnergyDistribution {
    std::string curve;
    FrequencySource source = FrequencySource::Given;
    std::optional<double> frequency;               // Hz, held (given or from the fit)
    std::optional<double> compensationTemperature; // K
    std::optional<double> compensationTime;        // s
    std::vector<DistributionPoint> points;
    bool counts = false; // density in counts/eV instead of C/eV
    double total = 0;    // its integral: the curve's charge (C) or counts
    // The energies of its maxima, each above a tenth of the largest.
    std::vector<double> modes;
    Regularisation regularisation = Regularisation::Gcv;
    double lambda = 0; // of the penalty lambda^2 |D g|^2, relative to the kernels' scale
    double effectiveParameters = 0;
    // The weighted sum of squares of the residuals, its value per degree of freedom left and the
    // FOM of the fit of the curve (as a fit's).
    double misfit = 0;
    double chi2Reduced = 0;
    double fomPercent = 0;
};

struct RelaxationResult {
    std::vector<WindowResult> windows;
    std::optional<CompensationResult> compensation; // none with fewer than three windows
    std::vector<RelaxationMapCurve> relaxationMap;
    std::optional<DielectricLoss> loss;
    std::optional<LossAbsence> lossAbsence;
    std::vector<EnergyDistribution> distributions;
};

} // namespace vorn::analysis

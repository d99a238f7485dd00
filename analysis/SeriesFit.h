#pragma once

#include "analysis/FitObserver.h"
#include "analysis/FitResult.h"
#include "analysis/FitSettings.h"
#include "analysis/MeasuredCurve.h"
#include "analysis/RelaxationResult.h"

#include <optional>
#include <string>
#include <vector>

namespace vorn::analysis {

// Several curves of one sample: a series measured at several heating rates, or a batch (a dose
// series, a batch of dosimeters) to be fitted alike.
//
// One curve of a series: the curve, the name it is reported under (its file, and the record of
// an instrument file) and its heating rate and area, which, where given, replace those of the
// settings and of a saved file's header; for a thermal window, how it was polarised.
struct SeriesCurve {
    MeasuredCurve curve;
    std::string name;
    std::optional<double> heatingRate; // K/min
    std::optional<double> area;        // mm^2
    WindowConditions window;
    std::optional<double> tstop; // K: the preheat before it was measured (TmTstop)
    // K: an isothermal curve, its first column the time in s at this constant temperature
    // (analysis/fit/IsothermalFit.h), fitted with Global only.
    std::optional<double> isoTemperature;
};

// How a series is analysed:
// - EachCurve: every curve fitted on its own (FitCurve), in parallel.
// - HeatingRate: the heating-rate method. A first-order peak's maximum obeys
//   beta E/(k Tm^2) = nu exp(-E/kTm), so ln(Tm^2/beta) = (E/k)(1/Tm) + ln(E/(k nu)): across
//   heating rates the points (1/Tm, ln(Tm^2/beta)) of one trap lie on a line of slope E/k. Each
//   curve is fitted on its own, the peaks are matched by their order of temperature, and per
//   peak the line fitted by weighted least squares gives E and nu with their standard errors.
//   Exact for first order; for other kinetics the line still gives E closely.
// - Global: all curves fitted at once, each peak's E, nu and kinetic parameter shared by every
//   curve and each curve's heights (and background) its own; standard errors from the joint
//   covariance. Isothermal curves (SeriesCurve::isoTemperature) share one level's E, s and
//   kinetic parameter, each its own n0 (analysis/fit/IsothermalFit.h).
// - TmTstop: McKeever's partial heating. Each curve was measured after a preheat to its own Tstop
//   (SeriesCurve::tstop), which empties the shallower traps; each is fitted on its own, and its
//   first maximum's Tm and initial-rise E, against Tstop, count the levels under the glow curve:
//   a discrete level holds Tm still over a range of Tstop (a plateau; in first order exactly,
//   since Tm does not depend on the fill), a continuous distribution of levels moves it steadily
//   up as the preheat eats into it.
// - Windowing, Bucci, Distribution: the relaxation analysis of thermally stimulated discharge
//   currents, each curve fitted on its own first (analysis/RelaxationSeries.h, AnalyseSeries).
enum class SeriesMethod { EachCurve, HeatingRate, Global, Windowing, Bucci, Distribution, TmTstop };

// One curve's point of a peak's heating-rate line.
struct HeatingRatePoint {
    std::string curve;
    double heatingRate = 0; // K/min
    double tm = 0;          // K
    std::optional<double> tmSigma;
    double inverseTm = 0;      // 1/K
    double logTm2OverBeta = 0; // ln(Tm^2 / beta), beta in K/s
};

// A trap level as the whole series determines it.
struct SharedPeak {
    int peak = 0; // from 1, in the order of temperature
    Kinetics kinetics = Kinetics::FirstOrder;
    double e = 0; // eV
    std::optional<double> eSigma;
    double nu = 0; // Hz, the frequency factor of the kinetics (as PeakResult::nu)
    std::optional<double> nuSigma;
    std::optional<double> parameter; // b, alpha, R or the energy width
    std::optional<double> parameterSigma;
    // The heating-rate method: the line's points, its R^2 and the reduced chi-square of the points
    // about it (their scatter against the standard errors of Tm).
    std::vector<HeatingRatePoint> points;
    std::optional<double> r2;
    std::optional<double> lineChi2Reduced;
};

// One curve of a Tm-Tstop series: its first maximum (the lowest fitted peak of at least
// FirstMaximumShare of the curve's highest, not degenerate) and the initial rise on its low side.
struct TstopPoint {
    std::string curve;
    double tstop = 0; // K
    double tm = 0;    // K
    std::optional<double> tmSigma;
    std::optional<double> eInitialRise; // eV
    std::optional<double> eInitialRiseSigma;
};

inline constexpr double FirstMaximumShare = 0.05;

// A stretch of Tstop over which Tm stays (a level: continuous false) or rises steadily (a
// continuous distribution of levels: continuous true; tm and e at its low end, tmTo and eTo at
// its high end).
struct TstopLevel {
    double tm = 0;           // K: a level's mean Tm
    std::optional<double> e; // eV: the mean initial-rise E over the stretch
    double tstopFrom = 0;    // K
    double tstopTo = 0;      // K
    bool continuous = false;
    double tmTo = 0;
    std::optional<double> eTo;
    int curves = 0;
};

// One isothermal curve's part of a Global fit: its own n0 beside the shared level.
struct IsothermalCurveResult {
    std::string name;
    double temperature = 0; // K
    double n0 = 0;          // counts, or the curve's unit times s
    std::optional<double> n0Sigma;
    double objective = 0; // its deviance (counts) or sum of squares
    int points = 0;
};

// One curve's part: its fit (on its own for EachCurve and HeatingRate; with the shared levels for
// Global, its peaks' E, nu and parameter those of SharedPeak).
struct SeriesCurveResult {
    std::string name;
    FitResult fit;
};

struct SeriesResult {
    SeriesMethod method = SeriesMethod::EachCurve;
    std::vector<SharedPeak> peaks; // none for EachCurve
    std::vector<SeriesCurveResult> curves;
    // TmTstop: each curve's point in the order of Tstop, and the stretches found in them.
    std::vector<TstopPoint> tstop;
    std::vector<TstopLevel> plateaus;
    // Global over isothermal curves: each curve's part (the shared level is peaks' only one, and
    // curves is empty), the whole deviance or sum of squares, and for counts its dispersion.
    std::vector<IsothermalCurveResult> isothermal;
    std::optional<double> isothermalObjective;
    std::optional<double> isothermalDispersion;
    // About the series as a whole (a line that is not straight, a curve the shared levels do not
    // fit); each curve's own warnings are in its fit.
    std::vector<FitWarning> warnings;
    // The relaxation methods' windows, relaxation map, compensation, loss and distributions.
    RelaxationResult relaxation;
};

// Told after each curve of a series is fitted, under the observer's contract: one call at a time,
// on whichever thread fitted the curve, `done` counting 1, 2, ... in order up to `total`.
class SeriesObserver : public FitObserver {
public:
    virtual void CurveDone(std::size_t done, std::size_t total) {
        (void)done;
        (void)total;
    }
};

// Analyses a series. Every curve is fitted on its own first, in parallel on the fit's scheduler
// (ForEachOnThreads: no more threads than cores, each curve's searches nested in it); HeatingRate
// and Global then need every curve to have the same number of peaks, which a fixed count or starts
// give.
//
// Throws what FitCurve throws for a curve, its message naming the curve; ESettingsError for
// HeatingRate with fewer than three different heating rates, Global with fewer than two curves,
// curves of different peak counts, and TmTstop with a curve without its Tstop or fewer than three
// curves. The relaxation methods are analysed by AnalyseSeries with its default settings.
SeriesResult FitSeries(const std::vector<SeriesCurve>& curves, const FitSettings& settings,
                       SeriesMethod method, SeriesObserver* observer = nullptr);

// The points of matched peak `peak` (from 0) on the plot of ln(Tm^2/beta) against 1/Tm: for
// HeatingRate those of its line, for Global each curve's Tm with the shared levels, at the curve's
// heating rate. Empty for EachCurve and for a peak the result does not have.
std::vector<HeatingRatePoint> HeatingRatePoints(const SeriesResult& result, std::size_t peak);

// ln(Tm^2/beta) (beta in K/s) at `inverseTm` on the first-order line of a shared level,
// (E/k)(1/Tm) + ln(E/(k nu)): for HeatingRate the line fitted to its points.
double HeatingRateLineValue(const SharedPeak& peak, double inverseTm);

} // namespace vorn::analysis

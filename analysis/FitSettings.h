#pragma once

#include "analysis/CurrentUnit.h"

#include <limits>
#include <optional>
#include <vector>

namespace vorn::analysis {

// The kinetics of one peak: how its trap empties (analysis/model/PeakModel.h).
// - FirstOrder: no retrapping, dn/dt = -nu n exp(-E/kT).
// - GeneralOrder: dn/dt = -s' n^b exp(-E/kT), order b in (1, 3].
// - MixedOrder: dn/dt = -s' n (n + m) exp(-E/kT), alpha = n0 / (n0 + m) in (0, 1): first order
//   as alpha -> 0, second as alpha -> 1.
// - OneTrapOneCentre: one trap and one recombination centre, retrapping over recombination
//   R = An/Am; first order as R -> 0, second at R = 1.
// - GaussianEnergies, ExponentialEnergies: first-order traps sharing one nu whose activation
//   energies spread normally about E (width sigma_E) or exponentially above E (scale w).
enum class Kinetics {
    FirstOrder,
    GeneralOrder,
    MixedOrder,
    OneTrapOneCentre,
    GaussianEnergies,
    ExponentialEnergies
};

// The background under the peaks: none, a constant a, a line a + b T, or a + b exp(T / c) for
// the thermal (black-body) rise of glow curves at high temperature.
enum class Background { None, Constant, Linear, Exponential };

// What the fit maximises: the likelihood of Gaussian noise of one size (least squares, for
// currents) or of Poisson counts (the deviance, for glow curves in counts).
enum class Likelihood { LeastSquares, Poisson };

// The sign of the values fitted. A depolarisation current comes out negative or positive as the
// electrometer is wired; the peak models are positive. Automatic fits the values negated when
// the curve's significant values are negative (analysis/fit/PrepareFit.h, ChooseSign), and never
// negates counts; Keep fits the values as read; Flip fits them negated.
enum class ValueSign { Automatic, Keep, Flip };

// A peak parameter that --fix can hold: Tm (K), Im (the curve's unit), E (eV), and the
// kinetics' own parameter: b (general order), alpha (mixed order), R (one trap, one centre),
// sigma_E or w in eV (distributed energies).
enum class PeakQuantity { Tm, Im, E, Order, Alpha, RetrappingRatio, EnergyWidth };

struct FixedParameter {
    int peak = 1; // counted from 1 in the order of the starting temperatures
    PeakQuantity quantity = PeakQuantity::E;
    double value = 0;
};

// A range the fit keeps a peak parameter in, within the model's own box (Tm within the points
// fitted, Im >= 0, E and the kinetics' parameter within their bounds), which it narrows: the peak
// counted as FixedParameter counts it, the quantity in its unit (Im in the curve's), an end not
// given infinite.
struct ParameterBound {
    int peak = 1;
    PeakQuantity quantity = PeakQuantity::E;
    double lower = -std::numeric_limits<double>::infinity();
    double upper = std::numeric_limits<double>::infinity();
};

inline constexpr int MaxPeakCount = 13;

// The temperatures (K) between which the points are fitted, each end included; an end not given
// is the curve's. The heating starts at the first temperature read all the same: a range leaves
// points out of the fit, never the traps' emptying below it out of the model.
struct FitRange {
    std::optional<double> lower;
    std::optional<double> upper;
};

struct FitSettings {
    // The number of peaks, 1 to 13; none for automatic: every count from 1 to maxPeaks is fitted
    // and the one with the smallest BIC among those without a degenerate peak is kept.
    std::optional<int> peakCount;
    int maxPeaks = 8;
    // The kinetics of every peak; `peakKinetics`, when given, of each peak in the order of their
    // temperatures instead (its length is then the peak count).
    Kinetics kinetics = Kinetics::FirstOrder;
    std::vector<Kinetics> peakKinetics;
    // Each peak's kinetics chosen by BIC: every kinetics tried on each peak in turn, the one
    // that lowers BIC most kept (FitResult::kineticsTried says what each gave).
    bool automaticKinetics = false;
    // Whether the kinetics above was asked for. Left to the default (first order) with an
    // automatic count, the count is searched in first order and general order is tried with one
    // and two peaks fewer than the count chosen: one peak of another kinetics is then not split
    // into first-order pieces (analysis/FitCurve.h). Asked for, every peak is of that kinetics.
    bool kineticsGiven = false;
    // None: automatic, no background or an exponential one, whichever BIC prefers.
    std::optional<Background> background = Background::None;
    // A soft-L1 loss, for data with spikes.
    bool robust = false;
    // None: chosen by the data (analysis/FitCurve.h): least squares for currents; for counts the
    // Poisson likelihood where its fit reaches the curve's noise, else least squares.
    std::optional<Likelihood> likelihood;
    // Peak temperatures (K) to start from, when the user knows them; the rest are found.
    std::vector<double> startTemperatures;
    std::vector<FixedParameter> fixed;
    std::vector<ParameterBound> bounds;
    // A curve that carries the times of its readings (MeasuredCurve::times: a time column, an
    // XSYG record's heater curve, a BIN record's heating programme) is fitted along that measured
    // heating, its heating rate the heating's mean (analysis/HeatingPath.h); with this set, as a
    // linear ramp from its first temperature like any other.
    bool linearHeating = false;
    // Heating rate in K/min and electrode area in mm^2. When not given: those of a saved Vorn
    // results file's header, else the form's defaults 2 K/min and 1 mm^2.
    std::optional<double> heatingRate;
    std::optional<double> area;
    // The unit of the values. When not given: what the file says of them (MeasuredCurve::unit),
    // else nanoamperes (UnitOfFit, analysis/FitCurve.h).
    std::optional<CurrentUnit> unit;
    ValueSign sign = ValueSign::Automatic;
    // Only the points within it are fitted: a thermal rise at the high end can be left out.
    FitRange fitRange;
    // The wall-clock ceiling of the fit in seconds; when not given, FitTimeLimit's, which grows
    // with the points and the peak counts searched. A fit that reaches it fails, saying so.
    std::optional<double> timeLimit;
    // The storage temperatures (K) at which each peak's trap lifetime is reported.
    std::vector<double> lifetimeTemperatures;
};

// The kinetics of peak `peak` (from 0, in the order of temperature) before an automatic choice.
inline Kinetics KineticsOfPeak(const FitSettings& settings, int peak) {
    const auto at = static_cast<std::size_t>(peak);
    return at < settings.peakKinetics.size() ? settings.peakKinetics[at] : settings.kinetics;
}

inline constexpr double DefaultHeatingRate = 2; // K/min, as the form
inline constexpr double DefaultArea = 1;        // mm^2, as the form
// The calculation's currents, in which a file that says nothing of its values is read.
inline constexpr CurrentUnit DefaultUnit = CurrentUnit::Nanoampere;

// The bounds of the fit: E in eV; those of each kinetics' own parameter are in
// analysis/KineticParameters.h.
inline constexpr double MinActivationEnergy = 0.1;
inline constexpr double MaxActivationEnergy = 5;

// A curve of more points is fitted on averages of neighbouring points, about this many: the fit's
// time then stays linear in the points read, and a peak many points wide loses nothing.
inline constexpr int LargestFittedPoints = 20000;

} // namespace vorn::analysis

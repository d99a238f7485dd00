#pragma once

#include <optional>
#include <vector>

namespace vorn::analysis {

enum class Kinetics { FirstOrder, GeneralOrder };

// The background under the peaks: none, a constant a, a line a + b T, or a + b exp(T / c) for
// the thermal (black-body) rise of glow curves at high temperature.
enum class Background { None, Constant, Linear, Exponential };

// What the fit maximises: the likelihood of Gaussian noise of one size (least squares, for
// currents) or of Poisson counts (the deviance, for glow curves in counts).
enum class Likelihood { LeastSquares, Poisson };

// The unit of the measured values. A current gives the trap density and the released charge;
// counts (arbitrary units, e.g. a thermoluminescence glow curve) give neither.
enum class CurrentUnit { Nanoampere, Picoampere, Microampere, Ampere, Counts };

// The sign of the values fitted. A depolarisation current comes out negative or positive as the
// electrometer is wired; the peak models are positive. Automatic fits the values negated when
// the curve's significant values are negative (analysis/fit/PrepareFit.h, ChooseSign), and never
// negates counts; Keep fits the values as read; Flip fits them negated.
enum class ValueSign { Automatic, Keep, Flip };

// A peak parameter that --fix can hold: Tm (K), Im (the curve's unit), E (eV), b.
enum class PeakQuantity { Tm, Im, E, Order };

struct FixedParameter {
    int peak = 1; // counted from 1 in the order of the starting temperatures
    PeakQuantity quantity = PeakQuantity::E;
    double value = 0;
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
    Kinetics kinetics = Kinetics::FirstOrder;
    // None: automatic, no background or an exponential one, whichever BIC prefers.
    std::optional<Background> background = Background::None;
    // A soft-L1 loss, for data with spikes.
    bool robust = false;
    // None: Poisson for counts, least squares for currents.
    std::optional<Likelihood> likelihood;
    // Peak temperatures (K) to start from, when the user knows them; the rest are found.
    std::vector<double> startTemperatures;
    std::vector<FixedParameter> fixed;
    // Heating rate in K/min and electrode area in mm^2. When not given: those of a saved Vorn
    // results file's header, else the form's defaults 2 K/min and 1 mm^2.
    std::optional<double> heatingRate;
    std::optional<double> area;
    CurrentUnit unit = CurrentUnit::Nanoampere;
    ValueSign sign = ValueSign::Automatic;
    // Only the points within it are fitted: a thermal rise at the high end can be left out.
    FitRange fitRange;
};

inline constexpr double DefaultHeatingRate = 2; // K/min, as the form
inline constexpr double DefaultArea = 1;        // mm^2, as the form

// The bounds of the fit: E in eV, b in (1, 2].
inline constexpr double MinActivationEnergy = 0.1;
inline constexpr double MaxActivationEnergy = 5;
inline constexpr double MinGeneralOrder = 1.001;
inline constexpr double MaxGeneralOrder = 2;

// A curve of more points is fitted on averages of neighbouring points, about this many: the fit's
// time then stays linear in the points read, and a peak many points wide loses nothing.
inline constexpr int LargestFittedPoints = 20000;

} // namespace vorn::analysis

#pragma once

#include "analysis/FitResult.h"
#include "analysis/model/PeakModel.h"

#include <vector>

namespace vorn::analysis {

// One peak's share of the measured curve: the data with the other fitted peaks and the
// background taken away, and what the fit says of the peak itself.
struct IsolatedPeak {
    std::vector<double> temperatures; // K
    std::vector<double> values;       // the curve's unit
    double tm = 0;                    // fitted
    double im = 0;                    // fitted
    // The fitted peak's area beyond each temperature of the data as a share of its whole area
    // (for the tail of the Bucci-Fieschi integral past the last point), and that whole area.
    const PeakModel* model = nullptr;
    double area = 0;
    int smoothingHalfWidth = 2;
    // The fitted peak at each temperature, and its share of the whole fitted curve there (all
    // peaks and the background). A method reads only a range where the peak itself makes at
    // least LeastOwnShare of the signal: where the others dominate, the data say more about the
    // fit of the others than about this peak. Empty: no such check.
    std::vector<double> own;
    std::vector<double> share;
    // The standard deviation of each value's noise, as the fit's residuals tell it.
    std::vector<double> noise;
};

inline constexpr double LeastOwnShare = 0.8;

// Each method reads a straight line from at least 5 points, and none when they do not lie on one
// (r^2 below 0.9) or when the peak does not dominate the range it reads: the initial rise's
// points, above half height for the peak shape, above a tenth of Im for Bucci-Fieschi.

// Chen's first-order peak-shape formulas on the smoothed isolated peak: with tau = Tm - T1,
// delta = T2 - Tm, omega = T2 - T1 between the half heights,
//   E_tau = 1.51 kTm^2/tau - 1.58 (2kTm),  E_delta = 0.976 kTm^2/delta,  E_omega = 2.52 kTm^2/omega
//   - 2kTm,
// reported as their mean.
std::optional<double> PeakShapeEnergy(const IsolatedPeak& peak);

// Bucci-Fieschi: tau(T) = int[T..inf] I dT' / (beta I(T)) (the integral of the isolated data
// to the last point, then the fitted peak's tail), and ln tau = ln tau0 + E/kT over the rising
// side from 10 % of Im to the peak. Returns E (eV) and tau0 (s).
std::optional<std::pair<double, double>> BucciFieschi(const IsolatedPeak& peak,
                                                      double heatingRateSI);

} // namespace vorn::analysis

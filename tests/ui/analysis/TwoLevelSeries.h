#pragma once

#include "analysis/fit/GlobalResiduals.h"
#include "analysis/model/PeakModel.h"
#include "tests/analysis/SyntheticCurves.h"

#include <QByteArray>

#include <cmath>
#include <iterator>
#include <vector>

// A series the analysis page's tests fit: exact first-order models of two trap levels at five
// heating rates, so that the levels come back.
namespace vorn::testing {

struct Trap {
    double e;     // eV
    double nu;    // Hz
    double scale; // the peak's height at 1 K/s; it grows with the rate
};
inline constexpr Trap Traps[] = {{1.0, 1e12, 1000}, {1.3, 5e13, 600}};
// From 0.1 to 10 K/s, 6 to 600 K/min: the peaks move by some 60 K.
inline constexpr double RatesPerSecond[] = {0.1, 0.3, 1, 3, 10};
inline constexpr int CurveCount = static_cast<int>(std::size(RatesPerSecond));
inline constexpr double FirstTemperature = 280;

// The Tm of a level heated at `rate` K/s, as the exact model has it.
inline double TmAt(const Trap& trap, double rate) {
    using namespace vorn::analysis;
    return PeakTemperatureAtRate(Kinetics::FirstOrder, trap.e, 1, std::log(trap.nu / rate),
                                 FirstTemperature, 400)
        ->tm;
}

// The CSV text of both levels' curve at `rate` K/s, 500 points over 260 K.
inline QByteArray CurveAt(double rate) {
    using namespace vorn::analysis;
    std::vector<PeakParameters> peaks;
    for (const Trap& trap : Traps) {
        peaks.push_back(
            {TmAt(trap, rate), trap.scale * std::sqrt(rate), trap.e, 1, Kinetics::FirstOrder});
    }
    const MeasuredCurve curve = analysis::testing::ModelCurve(
        peaks, analysis::testing::EvenTemperatures(FirstTemperature, FirstTemperature + 260, 500));
    return QByteArray::fromStdString(analysis::testing::CsvText(curve));
}

} // namespace vorn::testing

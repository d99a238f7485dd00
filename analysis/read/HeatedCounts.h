#pragma once

#include "analysis/MeasuredCurve.h"

#include <vector>

namespace vorn::analysis {

// A reading of a record's curve at a time: counts of a detector in a channel, or the heating
// element's temperature.
struct TimedValue {
    double time; // s from the record's start
    double value;
};

// The XML sequence files (XSYG, XLUM) keep a TL record's light and its heater's temperature in
// curves of their own, each against time; a glow curve needs the light against temperature.

// A TL step heats to its end temperature, may hold it, and cools: the heating ends when the
// heater first reaches its highest temperature. A programme gives that time exactly; a measured
// curve, when it is all there is, gives the first reading at its highest value.
double EndOfHeating(const std::vector<TimedValue>& heater);

// Fills `curve` with the counts of `lights` up to `heatingEnd`, each at the heater's temperature
// at its time (linear between the readings of `heater` around it, in the order of time; a count
// before the first reading or after the last takes that reading), plus `kelvinOffset` to make it
// kelvin; the counts after the heating are counted in pointsAfterHeating and `lines` holds each
// point's 1-based channel and `times` each count's time, the measured heating. The heating rate is
// the slope of a straight line through the heater's temperatures at the counts' times
// (unreadableHeatingRate when it is not a rising one), and the points come out in rising
// temperature order (PutInTemperatureOrder), as a heater's reading jitters. Returns false, with
// `curve` unchanged, when no count lies within the heating.
bool TakeHeatedCounts(const std::vector<TimedValue>& lights, const std::vector<TimedValue>& heater,
                      double heatingEnd, double kelvinOffset, MeasuredCurve& curve);

} // namespace vorn::analysis

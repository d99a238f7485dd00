#include "analysis/read/HeatedCounts.h"

#include "analysis/HeatingRate.h"
#include "analysis/read/TemperatureOrder.h"
#include "text/ShortestNumber.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vorn::analysis {

namespace {

// The heater's temperature at `time`, linear between the readings around it (and, whatever the
// rounding, never outside them).
double TemperatureAt(const std::vector<TimedValue>& readings, double time) {
    const auto after =
        std::upper_bound(readings.begin(), readings.end(), time,
                         [](double t, const TimedValue& reading) { return t < reading.time; });
    if (after == readings.begin()) {
        return readings.front().value;
    }
    if (after == readings.end()) {
        return readings.back().value;
    }
    const TimedValue& before = *(after - 1);
    const double fraction = (time - before.time) / (after->time - before.time);
    return std::clamp(before.value + fraction * (after->value - before.value),
                      std::min(before.value, after->value), std::max(before.value, after->value));
}

// The slope of the least-squares line through (time, temperature), in K/s, from the sums about
// the means, which keep their digits when the times lie far from zero.
double Slope(const std::vector<double>& times, const std::vector<double>& temperatures) {
    const double n = static_cast<double>(times.size());
    double meanTime = 0;
    double meanTemperature = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        meanTime += times[i] / n;
        meanTemperature += temperatures[i] / n;
    }
    double products = 0;
    double squares = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        const double dt = times[i] - meanTime;
        products += dt * (temperatures[i] - meanTemperature);
        squares += dt * dt;
    }
    return products / squares;
}

} // namespace

double EndOfHeating(const std::vector<TimedValue>& heater) {
    return std::max_element(
               heater.begin(), heater.end(),
               [](const TimedValue& a, const TimedValue& b) { return a.value < b.value; })
        ->time;
}

bool TakeHeatedCounts(const std::vector<TimedValue>& lights, const std::vector<TimedValue>& heater,
                      double heatingEnd, double kelvinOffset, MeasuredCurve& curve) {
    MeasuredCurve taken = curve;
    std::vector<double> times;
    for (std::size_t i = 0; i < lights.size(); ++i) {
        if (!(lights[i].time <= heatingEnd)) {
            ++taken.pointsAfterHeating;
            continue;
        }
        times.push_back(lights[i].time);
        taken.temperatures.push_back(TemperatureAt(heater, lights[i].time) + kelvinOffset);
        taken.values.push_back(lights[i].value);
        taken.lines.push_back(static_cast<std::int64_t>(i) + 1);
    }
    if (times.empty()) {
        return false;
    }
    const double rate = Slope(times, taken.temperatures);
    if (std::isfinite(rate) && rate > 0) {
        taken.heatingRate = PerMinute(rate);
    } else {
        taken.unreadableHeatingRate = text::ShortestText(rate);
    }
    // The heater curve gives each count its temperature at its time: the measured heating the
    // fit follows by default.
    taken.times = times;
    PutInTemperatureOrder(taken);
    curve = std::move(taken);
    return true;
}

} // namespace vorn::analysis

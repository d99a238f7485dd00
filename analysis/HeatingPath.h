#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace vorn::analysis {

// A measured heating: the sample's temperature at the times it was read, linear between them.
// The peak models integrate the traps' rate equation along it (analysis/model/MeasuredLevel.h)
// instead of along a linear ramp from the first temperature.
//
// A peak's Tm and Im stay those of its maximum under a linear ramp from the same start at
// `ReferenceRate`, the heating's mean rate: a heating that speeds up, slows down or holds a
// plateau may put the curve's own maximum anywhere, or have several, while E, the frequency and
// the kinetics' parameter, which the fit is for, do not depend on that choice.
class HeatingPath {
public:
    // `times` strictly increasing (s), a temperature (K) for each, the last above the first.
    HeatingPath(std::vector<double> times, std::vector<double> temperatures);

    const std::vector<double>& Times() const { return times_; }
    const std::vector<double>& Temperatures() const { return temperatures_; }
    // (last - first temperature) / (last - first time), K/s.
    double ReferenceRate() const { return referenceRate_; }
    double StartTemperature() const { return temperatures_.front(); }

    // The last reading at or before `time`, 0 for a time before the start. Readings come at
    // nearly even times: the reading is guessed from the mean spacing and looked for around it.
    std::size_t ReadingAtOrBefore(double time) const;
    // The temperature at `time`, linear between the readings (the first and last outside them).
    double TemperatureAt(double time) const;
    // The first time at which the heating reaches `temperature`, for a model drawn against
    // temperature: on a plateau, or where the heating falls back, the time it first got there.
    // The start for a temperature below the start, the end for one above every reading.
    double TimeAt(double temperature) const;

private:
    std::vector<double> times_;
    std::vector<double> temperatures_;
    std::vector<double> highest_; // the highest temperature up to each reading
    double referenceRate_ = 1;
};

// The path of readings given in any order: sorted by time, a reading at the time of an earlier
// one left out. None when fewer than two times are distinct or the heating does not end above its
// start.
std::optional<HeatingPath> MakeHeatingPath(const std::vector<double>& times,
                                           const std::vector<double>& temperatures);

} // namespace vorn::analysis

#pragma once

namespace vorn::analysis {

// Heating rates are given in K/min, as the form, the files and the reports have them, and
// computed with in K/s: the one conversion, both ways.
inline constexpr double SecondsPerMinute = 60;

inline constexpr double PerSecond(double kelvinPerMinute) {
    return kelvinPerMinute / SecondsPerMinute;
}

inline constexpr double PerMinute(double kelvinPerSecond) {
    return kelvinPerSecond * SecondsPerMinute;
}

} // namespace vorn::analysis

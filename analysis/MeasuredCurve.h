#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vorn::analysis {

// A measured curve as read from a file: strictly increasing temperatures in kelvin and the
// measured values in the file's own unit (a current, or counts of a glow curve).
struct MeasuredCurve {
    std::vector<double> temperatures; // K
    std::vector<double> values;
    // The 1-based line of the file each point came from, for messages about single points.
    std::vector<int> lines;
    // Taken from the header of a results file saved by Vorn, when the curve is one.
    std::optional<double> heatingRate; // K/min
    std::optional<double> area;        // mm^2
    // The file name as given to the reader, used in messages.
    std::string source;
};

} // namespace vorn::analysis

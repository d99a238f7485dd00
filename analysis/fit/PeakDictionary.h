#pragma once

#include "analysis/FitSettings.h"

#include <cstddef>
#include <vector>

namespace vorn::analysis {

// The places the search tries for a peak: unit-height peaks over the temperatures fitted, peak
// temperatures a few kelvin apart (16 to 64 of them), each at six widths from broad
// (E/kTm = 12, a FWHM of a fifth of Tm) to narrow (64), each shape kept only where it is above
// 1e-9 of its height. It depends only on the temperatures, so every background a fit tries
// shares one.
class PeakDictionary {
public:
    struct Entry {
        double tm = 0;
        double e = 0;
        double order = 1;
        std::size_t first = 0; // the shape is [first, last) of the temperatures
        std::size_t last = 0;
        std::vector<double> shape;
    };

    // `temperatures` those fitted; `heatingStart` T0, where each shape's integral starts.
    PeakDictionary(const std::vector<double>& temperatures, double heatingStart, Kinetics kinetics);

    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

} // namespace vorn::analysis

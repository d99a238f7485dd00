#pragma once

#include "analysis/CurrentUnit.h"
#include "analysis/LineNumbers.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vorn::analysis {

// A measured curve as read from a file: temperatures in kelvin in increasing order (equal ones
// allowed) and the measured values in the file's own unit (a current, or counts of a glow
// curve).
struct MeasuredCurve {
    std::vector<double> temperatures; // K
    std::vector<double> values;
    // The 1-based line of the file each point came from, for messages about single points; for a
    // record of an instrument's sequence file, the 1-based channel (point) of the record.
    LineNumbers lines;
    // The time (s) each point was read at, where the file gives it: the measured heating the
    // fit follows (analysis/HeatingPath.h) instead of a linear ramp. Empty otherwise.
    std::vector<double> times;
    // Taken from the header of a results file saved by Vorn, when the curve is one; the heating
    // rate also from the record of an instrument's sequence file.
    std::optional<double> heatingRate; // K/min
    std::optional<double> area;        // mm^2
    // A saved file's heating rate or area that is not a positive number, as its header has it
    // (or a record's heating rate, as the record gives it): the fit refuses the curve unless the
    // user gives the value.
    std::optional<std::string> unreadableHeatingRate;
    std::optional<std::string> unreadableArea;
    // What the file says of the unit of its values: counts for the TL records of an instrument's
    // sequence file (photons counted in each channel), the unit its value column's heading names
    // for a results file saved by Vorn (nA); none for a file that does not say.
    std::optional<CurrentUnit> unit;
    // Points the reader put into temperature order because the file's temperature stepped back
    // (thermocouple jitter): how many moved. A file in wholly falling order is read in reverse.
    std::size_t reorderedPoints = 0;
    bool reversed = false;
    // The file name as given to the reader, used in messages.
    std::string source;
    // For a record of an instrument's sequence file (ReadInstrumentCurves), what tells it from the
    // file's other records: `record` is its 1-based number among all the records of the file,
    // TL or not, as "#3"; `description` is what the record says of the measurement, such as
    // "位置 1, ラン 1, セット 2, 試料 BT 607". Both are empty for a curve of a text file.
    std::string record;
    std::string description;
    // Counts an XSYG record holds from after the heating (the hold at the end temperature and the
    // cooling), which the reader leaves out: a glow curve is the light of a heating at a constant
    // rate, while at a constant temperature the light decays in time, which no glow peak describes.
    std::size_t pointsAfterHeating = 0;
};

} // namespace vorn::analysis

#pragma once

#include "calc/CalcState.h"
#include "results/LineList.h"

#include <array>
#include <string>

namespace vorn {

// The three result lists: the listing (parameters and data lines of the last run), the peak
// display (one report per Peak) and the save buffer, which receives everything the other two
// receive, in the order received.
struct ResultLists {
    LineList& listing;
    LineList& peakDisplay;
    LineList& saveBuffer;
};

// The nine header lines: the eight parameters as typed with their labels and units, then the
// column heading.
std::array<std::string, 9> HeaderLines(const CalcState& state);
std::string DataLine(double temperature, double current);
std::array<std::string, 3> PeakReportLines(double peakTemperature, double peakCurrent);

// Empties the listing, the peak display and the save buffer, in that order.
void ClearResults(ResultLists& lists);
// Appends the header to the listing, then to the save buffer.
void WriteHeader(ResultLists& lists, const CalcState& state);
// Appends one data line to the listing, then to the save buffer.
void AppendDataLine(ResultLists& lists, double temperature, double current);
// Appends the three report lines to the peak display, then to the save buffer.
void AppendPeakReport(ResultLists& lists, double peakTemperature, double peakCurrent);

} // namespace vorn

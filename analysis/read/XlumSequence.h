#pragma once

#include "analysis/read/InstrumentSequence.h"

#include <string_view>

namespace vorn::analysis {

// Whether `bytes` are an XLUM file, R-Lum's open XML format for the records of any
// luminescence reader: an XML document (after a byte-order mark and blanks) whose first
// kilobytes open an <xlum>.
bool LooksLikeXlum(std::string_view bytes);

// Reads the records of an XLUM file: <xlum> holds <sample>s, each of <sequence>s (an aliquot's
// measurements), each of <record>s (a step), each of <curve>s, one per technical component. A
// curve holds its values separated by blanks, taken at the times of its tValues attribute
// (seconds, or milliseconds with tUnit "ms") counted from its offset into the record. A TL
// record (recordType "TL") keeps the light in the measured curve whose vLabel is
// "luminescence" and the temperature in curves whose vLabel is "temperature" (vUnit K or °C):
// a measured one (a thermocouple's) and a programmed one (curveType "predefined"). The counts
// take the heater's temperature at their time and end with the heating as in XSYG
// (TakeHeatedCounts: the programme's end, else the measured curve's); a record is named by its
// 1-based number among all the file's records, and described by its sample, the sequence's
// position and name and its step.
//
// Throws EAnalysisError for a file that is not well-formed XML or whose top element is not
// <xlum>, and, naming the record, for a TL record without a luminescence curve or without a
// temperature curve, a luminescence curve of a detector with pixels (a camera's or a
// spectrometer's), a value or time that is not a finite number, a curve whose values do not
// match its times, a temperature or time unit it cannot read, a temperature curve whose time
// steps back or whose temperature is not above absolute zero, and a record without counts
// during its heating.
InstrumentSequence ReadXlumSequence(std::string_view bytes, std::string_view fileName);

} // namespace vorn::analysis

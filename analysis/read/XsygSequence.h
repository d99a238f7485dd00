#pragma once

#include "analysis/read/InstrumentSequence.h"

#include <string_view>

namespace vorn::analysis {

// Whether `bytes` are the XML sequence file (.xsyg) of a Freiberg Instruments lexsyg reader: an
// XML document (after a byte-order mark and blanks) whose first kilobytes open a <Sample>.
bool LooksLikeXsyg(std::string_view bytes);

// Reads the records of an XSYG file: <Sample> holds <Sequence>s, each of <Record>s, each of
// <Curve>s whose text is the points "t,y;t,y;...". A TL record (recordType "TL") records the
// light as counts per channel against time (the curve of a detector) and the heating element's
// temperature against time in curves of their own, the measured one and the programmed one
// (curveType "predefined"). Each count is given the temperature of the heating element at its
// time, interpolated linearly between the readings of the measured curve (or of the programmed
// one when the record has no measured one); a count before the first reading or after the last
// takes that reading's temperature. Only the counts of the heating are kept: up to the time the
// programme (or, without one, the measured curve) first reaches its highest temperature; the
// rest are counted in pointsAfterHeating. The heating rate is the slope of a straight line
// fitted to the heater's temperatures at the counts' times. The points come out in rising
// temperature order (PutInTemperatureOrder), as the heater's reading jitters.
//
// Throws EAnalysisError for a file that is not well-formed XML (with the offset where it stops
// being so) or whose top element is not <Sample>, and, naming the record, for a TL record
// without a curve of counts or of the heater's temperature, a point that is not two finite
// numbers, a heater curve whose time steps back or whose temperature lies below absolute zero,
// and a record without counts during its heating.
InstrumentSequence ReadXsygSequence(std::string_view bytes, std::string_view fileName);

} // namespace vorn::analysis

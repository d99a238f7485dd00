#pragma once

#include "analysis/ReadMeasuredCurve.h"
#include "analysis/read/InstrumentSequence.h"

#include <string_view>

namespace vorn::analysis {

// Whether `bytes` begin as a record of the binary sequence files (.bin, .binx) of the Risø
// TL/OSL readers: the number of one of the format versions 3 to 8 in the first two bytes, which
// no text file has (the second byte is NUL).
bool LooksLikeBinSequence(std::string_view bytes);

// Walks the records of a binary sequence file from the first byte to the last and makes a curve
// of each TL record that holds points; records of other kinds of luminescence (OSL, IRSL, ...),
// records without points and the regions of interest of an imaging detector are passed over.
// Records of different format versions may follow each other, as in files joined from two
// sequences. A TL record's channels are given the temperatures of their middles (or, with
// `channel` End, their ends) on the heating from the record's start to its end temperature, or
// along its heating programme (TOLDELAY, TOLON, TOLOFF), with each channel's time; its heating
// rate comes from the record.
//
// Throws EAnalysisError naming the record (messages::InstrumentRecord) for a record of an unknown
// version, a header or record that the file ends within, a length shorter than the header or
// other than the header and the points together, and a TL record whose temperatures do not rise.
InstrumentSequence ReadBinSequence(std::string_view bytes, std::string_view fileName,
                                   ChannelTemperature channel = ChannelTemperature::Middle);

} // namespace vorn::analysis

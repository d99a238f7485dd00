#pragma once

#include "analysis/MeasuredCurve.h"
#include "analysis/ReadMeasuredCurve.h"

#include <cstddef>
#include <filesystem>
#include <stop_token>
#include <string_view>
#include <vector>

namespace vorn::analysis {

// The sequence files that TL/OSL readers save: the binary .bin and .binx of the Risø readers
// (format versions 3 to 8), the XML .xsyg of the Freiberg Instruments lexsyg readers and R-Lum's
// open XML exchange format .xlum, which carries the records of any reader. A file
// holds the records of a whole measurement sequence (TL, OSL, irradiations, ...) of one or more
// samples; the analysis takes its TL records, each a glow curve of its own.

// Whether the file is such a sequence file: by its first bytes (a BIN record's version, an XML
// document with a <Sample> or an <xlum>), and otherwise by its name's extension (.bin, .binx,
// .xsyg, .xlum), so
// that a damaged sequence file is refused by this reader with a message about its records
// rather than by the reader of text files.
bool IsInstrumentFile(std::string_view bytes, std::string_view fileName);

// One curve for each TL record that holds points, in the order of the file: temperatures in
// kelvin in rising order, values the counts of the channels (`unit` counts), the heating rate in
// K/min from the record, `source` the file name, `record` and `description` what tells the
// records apart.
// Records without points are passed over (see InstrumentSequence). How the channels get their
// temperatures is said at ReadBinSequence (analysis/read/BinSequence.h), ReadXsygSequence
// (analysis/read/XsygSequence.h) and ReadXlumSequence (analysis/read/XlumSequence.h).
//
// Throws EAnalysisError naming the file for an empty file, one that is no sequence file, one
// without a TL record and one whose TL records hold no point; naming the record (its number and
// the offset of its first byte) for a file cut short in a record, a record of an unknown format
// version and a record whose header contradicts itself or the file; and with
// messages::OutOfMemory when memory runs out.
std::vector<MeasuredCurve>
ReadInstrumentCurves(std::string_view bytes, std::string_view fileName,
                     ChannelTemperature channel = ChannelTemperature::Middle);

// Reads the file at `path` (at most `maxBytes`, as ReadMeasuredCurveFile); messages name the
// path as given. Throws what ReadFileBytes and ReadInstrumentCurves throw.
std::vector<MeasuredCurve> ReadInstrumentFile(const std::filesystem::path& path,
                                              std::size_t maxBytes = MaxMeasuredFileBytes);

// Every curve a file holds, whatever its kind: the TL records of an instrument's sequence file
// (IsInstrumentFile), else the one curve of a text file (ReadMeasuredCurve with `options` and
// `stop`). Throws what either reader throws.
std::vector<MeasuredCurve> ReadCurvesFile(const std::filesystem::path& path,
                                          const ReadOptions& options = {},
                                          std::size_t maxBytes = MaxMeasuredFileBytes,
                                          std::stop_token stop = {});

// The same from a descriptor open for reading, read to its end, also when it does not block (a
// FIFO opened so that its open cannot wait for ever: read when a program writes into it or comes
// to within two seconds, else refused with messages::FifoWithoutWriter); `name` stands for the
// file in messages and in the curves' source, and its extension counts as the file's.
std::vector<MeasuredCurve> ReadCurvesFrom(int fd, std::string_view name,
                                          const ReadOptions& options = {},
                                          std::size_t maxBytes = MaxMeasuredFileBytes);

} // namespace vorn::analysis

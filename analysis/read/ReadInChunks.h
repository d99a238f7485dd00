#pragma once

#include "analysis/ReadMeasuredCurve.h"

#include <cstddef>
#include <string_view>

namespace vorn::analysis {

// What ReadMeasuredCurveFile reads a regular file's bytes in, a quarter of a megabyte at a time:
// the bytes in flight stay in the processor's cache, and the file's bytes are never all in memory.
inline constexpr std::size_t FileChunkBytes = std::size_t{1} << 18;

// Reads the curve from the regular file open at `fd`, read from its start, in chunks of
// `chunkBytes` (a line longer than that in one piece), each line as soon as it is whole: the curve
// and the messages are those of ReadMeasuredCurve on the whole file. Taken for UTF-8, the file is
// read again from its start as a whole (ReadFileBytes) when a line is not. Throws as
// ReadMeasuredCurveFile.
MeasuredCurve ReadCurveInChunks(int fd, std::string_view name, const ReadOptions& options,
                                std::size_t maxBytes, std::size_t chunkBytes);

} // namespace vorn::analysis

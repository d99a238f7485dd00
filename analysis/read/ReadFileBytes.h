#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace vorn::analysis {

// Every byte that can be read from `fd`, at most `maxBytes`: a regular file is read up to its
// end, a pipe or a terminal until the writer closes it. `name` is used only in messages.
//
// Throws EAnalysisError with messages::CannotReadFile when reading fails (a folder, an I/O
// error), with messages::FileTooLarge when there are more than `maxBytes` bytes, and with
// vorn::messages::OutOfMemory when the bytes do not fit into memory.
std::string ReadFileBytes(int fd, std::string_view name, std::size_t maxBytes);

// The bytes of the file at `path`, read as above; messages name the path as given. Throws
// EAnalysisError with messages::CannotReadFile also when the file cannot be opened.
std::string ReadFileBytes(const std::filesystem::path& path, std::size_t maxBytes);

} // namespace vorn::analysis

#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace vorn::analysis {

// Every byte that can be read from `fd`, at most `maxBytes`: a regular file is read up to its
// end, a pipe or a terminal until the writer closes it, also when `fd` does not block. A FIFO
// opened without blocking and without a writer is given two seconds for one to come.
// `name` is used only in messages.
//
// Throws EAnalysisError with messages::CannotReadFile when reading fails (a folder, an I/O
// error), with messages::FifoWithoutWriter when no writer came, with messages::FileTooLarge when
// there are more than `maxBytes` bytes, and with vorn::messages::OutOfMemory when the bytes do
// not fit into memory.
std::string ReadFileBytes(int fd, std::string_view name, std::size_t maxBytes);

// The bytes of the file at `path`, opened without blocking (a FIFO's open would wait for a
// writer for ever) and read as above; messages name the path as given. Throws EAnalysisError
// with messages::CannotReadFile also when the file cannot be opened.
std::string ReadFileBytes(const std::filesystem::path& path, std::size_t maxBytes);

// Throws EAnalysisError with messages::FileTooLarge: the file `name` has more than `maxBytes`.
[[noreturn]] void ThrowTooLarge(std::string_view name, std::size_t maxBytes);

} // namespace vorn::analysis

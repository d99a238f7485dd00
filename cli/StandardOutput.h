#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace vorn::cli {

// A failed write, flush or close of standard output, with its errno.
struct OutputError {
    int error;
};

// Standard output, buffered, with every write checked: a full disk, a closed pipe (with SIGPIPE
// ignored) or a file-size limit is an OutputError instead of silently lost output.
//
// Bytes are collected and written in large pieces, but never kept longer than a few milliseconds:
// a reader at the other end of a pipe sees each line soon after it was computed, even when the
// computation of the next one takes long.
class StandardOutput {
public:
    explicit StandardOutput(int fd = 1);

    void Write(std::string_view bytes);
    void Flush();
    // Flushes and closes the descriptor, so that a failure to write out (NFS) is seen too.
    void Close();

private:
    int fd_;
    std::string buffer_;
    std::chrono::steady_clock::time_point oldestPending_;
};

} // namespace vorn::cli

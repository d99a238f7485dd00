/*
 * Gathers output in a string and passes it to write(2) once it is large or old enough. Age is
 * tested only inside Write, with no timer or destructor to flush the rest, so a caller must end
 * with Flush or Close.
 */
#include "cli/StandardOutput.h"

#include <cerrno>
#include <unistd.h>

namespace vorn::cli {

namespace {

constexpr std::size_t BufferBytes = 64 * 1024;
constexpr std::chrono::milliseconds LongestWait{5};

} // namespace

StandardOutput::StandardOutput(int fd) : fd_(fd) {
    buffer_.reserve(BufferBytes);
}

void StandardOutput::Write(std::string_view bytes) {
    const auto now = std::chrono::steady_clock::now();
    if (buffer_.empty()) {
        oldestPending_ = now;
    }
    buffer_.append(bytes);
    if (buffer_.size() >= BufferBytes || now - oldestPending_ >= LongestWait) {
        Flush();
    }
}

void StandardOutput::Flush() {
    std::string_view rest = buffer_;
    while (!rest.empty()) {
        const ssize_t written = ::write(fd_, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write that returns 0 sets no errno, so EIO stands in.
            const int error = written < 0 ? errno : EIO;
            // Emptied before the throw, so a later Flush does not send the same bytes again.
            buffer_.clear();
            throw OutputError{error};
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    buffer_.clear();
}

void StandardOutput::Close() {
    Flush();
    if (::close(fd_) != 0 && errno != EINTR) {
        throw OutputError{errno};
    }
}

} // namespace vorn::cli

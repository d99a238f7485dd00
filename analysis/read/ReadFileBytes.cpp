#include "analysis/read/ReadFileBytes.h"

#include "analysis/AnalysisError.h"
#include "analysis/Messages.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::analysis {

namespace {

constexpr std::size_t FirstChunkBytes = 64 * 1024;
// How long a FIFO opened without a writer waits for one: a writer that was already waiting in
// its own open is woken by ours and is there long before this.
constexpr int FifoWriterWaitMilliseconds = 2000;

// "256 MiB" for the real bound, "100 B" for a test's.
std::string SizeText(std::size_t bytes) {
    const char* unit = "B";
    for (const char* larger : {"KiB", "MiB", "GiB"}) {
        if (bytes == 0 || bytes % 1024 != 0) {
            break;
        }
        bytes /= 1024;
        unit = larger;
    }
    return std::to_string(bytes) + " " + unit;
}

struct OpenFile {
    explicit OpenFile(int fd) : fd(fd) {}
    ~OpenFile() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    const int fd;
};

// Waits until `fd` has bytes to read or its writer has gone; false when the wait ran out.
bool WaitForInput(int fd, int milliseconds) {
    struct pollfd input = {fd, POLLIN, 0};
    for (;;) {
        const int ready = poll(&input, 1, milliseconds);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        return ready != 0;
    }
}

} // namespace

void ThrowTooLarge(std::string_view name, std::size_t maxBytes) {
    throw EAnalysisError(messages::FillAll(messages::FileTooLarge, {name, SizeText(maxBytes)}));
}

std::string ReadFileBytes(int fd, std::string_view name, std::size_t maxBytes) {
    // A regular file's size is known: one too large is refused before a byte of it is read.
    struct stat status = {};
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::uintmax_t>(status.st_size) > maxBytes) {
        ThrowTooLarge(name, maxBytes);
    }
    // One byte more than the bound tells a file of exactly maxBytes from a longer one; the
    // buffer grows by doubling, so a short pipe costs little and a long file few copies.
    const std::size_t limit = maxBytes + 1;
    // A FIFO opened without blocking, so that one nobody writes to cannot hang the program: read
    // if a writer holds it, or comes within moments of our open, as standard input is read.
    const int flags = fcntl(fd, F_GETFL);
    const bool fifoWithoutBlocking =
        S_ISFIFO(status.st_mode) && flags >= 0 && (flags & O_NONBLOCK) != 0;
    std::string bytes;
    std::size_t used = 0;
    bool writerSeen = false;
    try {
        // A regular file's bytes, and the one beyond them that tells its end, in one block: grown
        // by doubling, a file of 150 MiB would take 256 MiB until it is read.
        if (S_ISREG(status.st_mode) && status.st_size > 0) {
            bytes.resize(std::min(limit, static_cast<std::size_t>(status.st_size) + 1));
        }
        for (;;) {
            if (used == bytes.size()) {
                if (used == limit) {
                    ThrowTooLarge(name, maxBytes);
                }
                bytes.resize(std::min(limit, std::max(FirstChunkBytes, 2 * used)));
            }
            const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // A writer that has written nothing yet: wait for it, as a blocking read would.
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                writerSeen = true;
                WaitForInput(fd, -1);
                continue;
            }
            if (got < 0) {
                throw EAnalysisError(messages::FillAll(messages::CannotReadFile, {name}));
            }
            // Nothing read and no writer: a FIFO's writer may still be on its way out of its open.
            // The kernel reports its end (POLLHUP) only once one has been there.
            if (got == 0 && fifoWithoutBlocking && used == 0 && !writerSeen) {
                if (!WaitForInput(fd, FifoWriterWaitMilliseconds)) {
                    throw EAnalysisError(messages::FillAll(messages::FifoWithoutWriter, {name}));
                }
                writerSeen = true;
                continue;
            }
            if (got == 0) {
                break;
            }
            writerSeen = true;
            used += static_cast<std::size_t>(got);
        }
    } catch (const std::bad_alloc&) {
        throw EAnalysisError(vorn::messages::OutOfMemory);
    }
    bytes.resize(used);
    return bytes;
}

std::string ReadFileBytes(const std::filesystem::path& path, std::size_t maxBytes) {
    const OpenFile file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd < 0) {
        throw EAnalysisError(messages::FillAll(messages::CannotReadFile, {path.string()}));
    }
    return ReadFileBytes(file.fd, path.string(), maxBytes);
}

} // namespace vorn::analysis

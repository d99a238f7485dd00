#include "analysis/read/ReadFileBytes.h"

#include "analysis/AnalysisError.h"
#include "analysis/Messages.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::analysis {

namespace {

constexpr std::size_t FirstChunkBytes = 64 * 1024;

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

[[noreturn]] void ThrowTooLarge(std::string_view name, std::size_t maxBytes) {
    throw EAnalysisError(messages::FillAll(messages::FileTooLarge, {name, SizeText(maxBytes)}));
}

} // namespace

std::string ReadFileBytes(int fd, std::string_view name, std::size_t maxBytes) {
    // A regular file's size is known: one too large is refused before a byte of it is read.
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::uintmax_t>(status.st_size) > maxBytes) {
        ThrowTooLarge(name, maxBytes);
    }
    // One byte more than the bound tells a file of exactly maxBytes from a longer one; the
    // buffer grows by doubling, so a short pipe costs little and a long file few copies.
    const std::size_t limit = maxBytes + 1;
    std::string bytes;
    std::size_t used = 0;
    try {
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
            if (got < 0) {
                throw EAnalysisError(messages::FillAll(messages::CannotReadFile, {name}));
            }
            if (got == 0) {
                break;
            }
            used += static_cast<std::size_t>(got);
        }
    } catch (const std::bad_alloc&) {
        throw EAnalysisError(vorn::messages::OutOfMemory);
    }
    bytes.resize(used);
    return bytes;
}

std::string ReadFileBytes(const std::filesystem::path& path, std::size_t maxBytes) {
    const OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.fd < 0) {
        throw EAnalysisError(messages::FillAll(messages::CannotReadFile, {path.string()}));
    }
    return ReadFileBytes(file.fd, path.string(), maxBytes);
}

} // namespace vorn::analysis

#include "cli/InputFile.h"

#include "analysis/AnalysisError.h"
#include "analysis/Messages.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::cli {

namespace {

constexpr std::size_t ChunkBytes = 64 * 1024;
constexpr std::size_t Mebibyte = std::size_t{1} << 20;

} // namespace

void ThrowCannotRead(const std::string& path, int error) {
    throw analysis::EAnalysisError(analysis::messages::FillAll(
        error == ELOOP ? analysis::messages::LinkLoop : analysis::messages::CannotReadFile,
        {path}));
}

// Without blocking: the open of a FIFO would wait for a writer for ever. The reader of the bytes
// waits for one that is there or on its way (analysis::ReadCurvesFrom).
InputFile::InputFile(const std::string& path)
    : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {
    if (fd_ < 0) {
        ThrowCannotRead(path_, errno);
    }
    struct stat status;
    if (fstat(fd_, &status) != 0) {
        const int error = errno;
        ::close(fd_);
        ThrowCannotRead(path_, error);
    }
    identity_ = {status.st_dev, status.st_ino};
    regular_ = S_ISREG(status.st_mode);
}

InputFile::~InputFile() {
    ::close(fd_);
}

std::string InputFile::ReadAll(std::size_t maxBytes) {
    std::string bytes;
    std::size_t used = 0;
    for (;;) {
        // One byte beyond the bound tells a file of maxBytes from a longer one.
        if (used > maxBytes) {
            const std::string size = maxBytes % Mebibyte == 0
                                         ? std::to_string(maxBytes / Mebibyte) + " MiB"
                                         : std::to_string(maxBytes) + " B";
            throw analysis::EAnalysisError(
                analysis::messages::FillAll(analysis::messages::FileTooLarge, {path_, size}));
        }
        bytes.resize(used + ChunkBytes);
        const ssize_t got = ::read(fd_, bytes.data() + used, ChunkBytes);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ThrowCannotRead(path_, errno);
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    return bytes;
}

} // namespace vorn::cli

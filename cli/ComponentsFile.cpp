/*
 * Sends the components CSV to its target, judging files by device and inode instead of by the
 * spelling of the path. The caller asks NamesAFileRead first, since by the time
 * WriteComponentsFile runs the target may be replaced. WriteComponentsFile then takes one of three
 * routes, chosen by comparing the target's status with that of standard output.
 */
#include "cli/ComponentsFile.h"

#include "calc/Messages.h"
#include "results/FileErrors.h"
#include "results/Messages.h"
#include "results/ResultFile.h"
#include "text/FillMessage.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::cli {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Follows symbolic links, so a link counts as the file it leads to. Any failure gives nullopt, not
// just a missing file.
std::optional<struct stat> StatusOf(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? std::optional(status) : std::nullopt;
}

std::optional<struct stat> StatusOf(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 ? std::optional(status) : std::nullopt;
}

// No O_TRUNC: a FIFO, a terminal or a device has nothing to cut.
void WriteInPlace(const std::string& path, std::string_view text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        throw EFCreateError(text::FillAll(messages::CannotCreateFile, {path}));
    }
    bool written = true;
    while (written && !text.empty()) {
        const ssize_t count = ::write(fd, text.data(), text.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // A short write leaves the rest for the next round: 4 of 10 bytes taken leaves 6. A count
        // of 0 ends the loop as a failure, since repeating it might never finish.
        written = count > 0;
        text.remove_prefix(written ? static_cast<std::size_t>(count) : 0);
    }
    // close comes first in the condition so that the descriptor is released after a failed write
    // too.
    if ((::close(fd) != 0 && errno != EINTR) || !written) {
        throw EWriteError(messages::StreamWriteError);
    }
}

} // namespace

bool NamesAFileRead(const std::string& path, const std::vector<FileIdentity>& filesRead) {
    const auto target = StatusOf(path);
    if (!target || !S_ISREG(target->st_mode)) {
        return false;
    }
    const FileIdentity identity{target->st_dev, target->st_ino};
    return std::find(filesRead.begin(), filesRead.end(), identity) != filesRead.end();
}

void WriteComponentsFile(const std::string& path, std::string_view text, StandardOutput& out) {
    const auto target = StatusOf(path);
    const auto standardOutput = StatusOf(STDOUT_FILENO);
    // Must precede the regular-file test: redirected standard output is often a regular file, and
    // replacing it by name would part it from the open descriptor.
    if (target && standardOutput && SameFile(*target, *standardOutput)) {
        out.Write(text);
        return;
    }
    if (target && !S_ISREG(target->st_mode)) {
        WriteInPlace(path, text);
        return;
    }
    ResultFile file(path);
    file.WriteBytes(text);
    file.Commit();
}

} // namespace vorn::cli

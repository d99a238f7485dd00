#include "results/SaveResults.h"

#include "calc/Exception.h"
#include "calc/Messages.h"
#include "results/FileWriter.h"
#include "results/ShiftJis.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {

ssize_t PosixFileWriter::Write(int fd, const char* data, std::size_t size) {
    return ::write(fd, data, size);
}

int PosixFileWriter::Sync(int fd) {
    return ::fsync(fd);
}

namespace {

// The kernel's own limit on a chain of symbolic links.
constexpr int MaxLinkHops = 40;
constexpr int MaxTemporaryNameTries = 100;

[[noreturn]] void ThrowCannotCreate(const std::string& path) {
    throw EFCreateError(messages::Fill(messages::CannotCreateFile, path));
}

[[noreturn]] void ThrowWriteError() {
    throw EWriteError(messages::StreamWriteError);
}

struct FolderAndName {
    std::string folder;
    std::string name;
};

FolderAndName Split(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::optional<std::string> ReadLink(const std::string& link, std::size_t sizeHint) {
    std::string target(sizeHint + 1, '\0');
    for (;;) {
        const ssize_t length = readlink(link.c_str(), target.data(), target.size());
        if (length < 0) {
            return std::nullopt;
        }
        // A full buffer may mean the link changed under us and grew: read it again, larger.
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// The file a save to `path` ends up in. A symbolic link stays a link and the file at the end of
// its chain receives the text; renaming onto the link itself would replace the link with a
// plain file. A link that points nowhere yet gives the name of the file to create.
std::string EndOfLinkChain(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop <= MaxLinkHops; ++hop) {
        struct stat status;
        if (lstat(current.c_str(), &status) != 0) {
            if (errno == ENOENT) {
                return current;
            }
            ThrowCannotCreate(path);
        }
        if (!S_ISLNK(status.st_mode)) {
            return current;
        }
        const std::optional<std::string> target =
            ReadLink(current, static_cast<std::size_t>(status.st_size));
        if (!target || target->empty()) {
            ThrowCannotCreate(path);
        }
        // A relative link is read from the folder that holds the link, not from ours.
        current = target->front() == '/' ? *target : Split(current).folder + "/" + *target;
    }
    ThrowCannotCreate(path);
}

// Refuses a file without any write bit even where the kernel would let us write it (root), as
// a read-only file is protected on the system the file format comes from; otherwise the
// kernel's own check decides, with groups, ACLs and read-only mounts.
bool MayReplace(const std::string& file, const struct stat& status) {
    const bool anyWriteBit = (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return anyWriteBit && faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0;
}

// The new text's file until it is renamed over the target; until then it is closed and removed
// on every way out, so a failed save leaves nothing behind.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& folder) {
        std::random_device random;
        for (int attempt = 0; attempt < MaxTemporaryNameTries; ++attempt) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
            path_ = folder + "/.vorn-save-" + suffix;
            // 0666 lets the umask and the folder's default ACL decide, as for any new file.
            fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0 || errno != EEXIST) {
                break;
            }
        }
        created_ = fd_ >= 0;
    }
    ~TemporaryFile() {
        Close();
        if (created_ && !renamed_) {
            unlink(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool Created() const { return created_; }
    int Fd() const { return fd_; }

    // False when closing reports a failed write: some file systems (NFS) report a lost write
    // only there. The descriptor is gone either way.
    bool Close() {
        if (fd_ < 0) {
            return true;
        }
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0;
    }

    bool RenameTo(const std::string& target) {
        renamed_ = rename(path_.c_str(), target.c_str()) == 0;
        return renamed_;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool created_ = false;
    bool renamed_ = false;
};

// The replaced file's owner, group and permission bits. Only root can give a file away, others
// keep at most the group; a file that changes hands this way still holds the user's save, so
// that is no error. The mode goes last because a change of owner clears the set-id bits.
bool KeepAttributes(int fd, const struct stat& old) {
    [[maybe_unused]] const bool ownerKept = fchown(fd, old.st_uid, old.st_gid) == 0 ||
                                            fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
    return fchmod(fd, old.st_mode & 07777) == 0;
}

bool WriteAll(FileWriter& writer, int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = writer.Write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // Zero bytes for a non-empty request would repeat for ever: count it as a failed write.
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Makes the rename itself durable. The text is already in place under its name when this runs,
// so a folder that cannot be synced is no reason to report the save as failed.
void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)fsync(fd);
        ::close(fd);
    }
}

} // namespace

void SaveResults(std::string_view text, const std::string& path, FileWriter& writer) {
    const std::string bytes = ToShiftJis(text);

    const std::string target = EndOfLinkChain(path);
    const FolderAndName place = Split(target);
    if (place.name.empty()) {
        ThrowCannotCreate(path);
    }
    struct stat old;
    const bool replacing = stat(target.c_str(), &old) == 0;
    if (!replacing && errno != ENOENT) {
        ThrowCannotCreate(path);
    }
    // Only a regular file is replaced: renaming over a folder fails anyway, and renaming over a
    // device or a pipe would remove it from the file system.
    if (replacing && (!S_ISREG(old.st_mode) || !MayReplace(target, old))) {
        ThrowCannotCreate(path);
    }

    TemporaryFile temporary(place.folder);
    if (!temporary.Created() || (replacing && !KeepAttributes(temporary.Fd(), old))) {
        ThrowCannotCreate(path);
    }
    if (!WriteAll(writer, temporary.Fd(), bytes) || writer.Sync(temporary.Fd()) != 0 ||
        !temporary.Close()) {
        ThrowWriteError();
    }
    if (!temporary.RenameTo(target)) {
        ThrowCannotCreate(path);
    }
    SyncFolder(place.folder);
}

void SaveResults(std::string_view text, const std::string& path) {
    PosixFileWriter writer;
    SaveResults(text, path, writer);
}

} // namespace vorn

#include "results/ResultFile.h"

#include "calc/Messages.h"
#include "results/FileErrors.h"
#include "results/Messages.h"
#include "results/TemporaryFileCleanup.h"
#include "text/FillMessage.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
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
// Bytes gathered before they go to the file: few system calls for a long listing, little memory.
constexpr std::size_t BufferBytes = 64 * 1024;

[[noreturn]] void ThrowCannotCreate(const std::string& path) {
    throw EFCreateError(text::FillAll(messages::CannotCreateFile, {path}));
}

[[noreturn]] void ThrowWriteError() {
    throw EWriteError(messages::StreamWriteError);
}

PosixFileWriter& SystemCalls() {
    static PosixFileWriter writer;
    return writer;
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

// A new file with a name of its own in `folder`, opened with `flags`, or -1 with errno set. Its
// removal by a termination signal is armed (`registration`) before the file exists: a signal
// between its creation and a later registration would leave it behind. The name holds our
// process number, so that a signal while an existing name is being tried removes no file of
// another running process, at most one left by an earlier one of that number.
int CreateUniqueFile(const std::string& folder, const char* prefix, int flags, mode_t mode,
                     std::string& path, std::unique_ptr<TemporaryFileRegistration>& registration) {
    std::random_device random;
    for (int attempt = 0; attempt < MaxTemporaryNameTries; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "%ld-%08x", static_cast<long>(getpid()),
                      static_cast<unsigned>(random()));
        path = folder + "/" + prefix + suffix;
        registration = std::make_unique<TemporaryFileRegistration>(path);
        const int fd = open(path.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            return fd;
        }
        const int error = errno;
        registration.reset();
        errno = error;
        if (error != EEXIST) {
            break;
        }
    }
    return -1;
}

// A file without a name in the system's temporary folder: it vanishes with its descriptor, even
// when the process is killed. Where the file system has no unnamed files, a named one is removed
// at once.
int CreateUnnamedFile() {
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string folder = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return fd;
    }
    std::string path;
    std::unique_ptr<TemporaryFileRegistration> registration;
    fd = CreateUniqueFile(folder, ".vorn-stage-", O_RDWR, 0600, path, registration);
    if (fd >= 0) {
        ::unlink(path.c_str());
    }
    return fd;
}

} // namespace

// Where the bytes wait until Commit: a temporary file beside the target, renamed over it, or an
// unnamed file that is copied into the target in place.
class ResultFile::Staging {
public:
    enum class Kind { BesideTarget, CopyIntoTarget };

    Staging(Kind kind, int fd, std::string path = {},
            std::unique_ptr<TemporaryFileRegistration> registration = nullptr)
        : kind(kind), fd(fd), path(std::move(path)), registration(std::move(registration)) {}
    ~Staging() {
        Close();
        if (!path.empty() && !renamed) {
            ::unlink(path.c_str());
        }
    }

    // False when closing reports a failed write: some file systems (NFS) report a lost write
    // only there. The descriptor is gone either way.
    bool Close() {
        if (fd < 0) {
            return true;
        }
        const int result = ::close(fd);
        fd = -1;
        return result == 0;
    }

    const Kind kind;
    int fd;
    const std::string path;
    std::unique_ptr<TemporaryFileRegistration> registration;
    bool renamed = false;
};

ResultFile::ResultFile(const std::string& path) : ResultFile(path, SystemCalls()) {}

ResultFile::ResultFile(const std::string& path, FileWriter& writer)
    : path_(path), target_(EndOfLinkChain(path)), writer_(writer) {
    const FolderAndName place = Split(target_);
    if (place.name.empty()) {
        ThrowCannotCreate(path_);
    }
    folder_ = place.folder;
    struct stat old;
    const bool replacing = stat(target_.c_str(), &old) == 0;
    if (!replacing && errno != ENOENT) {
        ThrowCannotCreate(path_);
    }
    // Only a regular file is replaced: renaming over a folder fails anyway, and renaming over a
    // device or a pipe would remove it from the file system.
    if (replacing && (!S_ISREG(old.st_mode) || !MayReplace(target_, old))) {
        ThrowCannotCreate(path_);
    }

    std::string temporaryPath;
    std::unique_ptr<TemporaryFileRegistration> registration;
    // 0666 lets the umask and the folder's default ACL decide, as for any new file.
    const int fd =
        CreateUniqueFile(folder_, ".vorn-save-", O_WRONLY, 0666, temporaryPath, registration);
    if (fd >= 0) {
        staging_ = std::make_unique<Staging>(Staging::Kind::BesideTarget, fd, temporaryPath,
                                             std::move(registration));
        if (replacing && !KeepAttributes(fd, old)) {
            ThrowCannotCreate(path_);
        }
        return;
    }
    if (!replacing) {
        ThrowCannotCreate(path_);
    }
    const int unnamed = CreateUnnamedFile();
    if (unnamed < 0) {
        ThrowCannotCreate(path_);
    }
    staging_ = std::make_unique<Staging>(Staging::Kind::CopyIntoTarget, unnamed);
}

ResultFile::~ResultFile() = default;

void ResultFile::WriteBytes(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= BufferBytes) {
        Flush();
    }
}

void ResultFile::WriteText(std::string_view utf8) {
    if (!converter_) {
        converter_.emplace();
    }
    converter_->Append(utf8, buffer_);
    if (buffer_.size() >= BufferBytes) {
        Flush();
    }
}

void ResultFile::Flush() {
    if (!WriteAll(writer_, staging_->fd, buffer_)) {
        ThrowWriteError();
    }
    buffer_.clear();
}

void ResultFile::Commit() {
    Flush();
    if (staging_->kind == Staging::Kind::BesideTarget) {
        if (writer_.Sync(staging_->fd) != 0 || !staging_->Close()) {
            ThrowWriteError();
        }
        if (rename(staging_->path.c_str(), target_.c_str()) != 0) {
            ThrowCannotCreate(path_);
        }
        staging_->renamed = true;
        SyncFolder(folder_);
        return;
    }

    // In place: from here on the old content is lost if the copy fails.
    const int target = open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (target < 0) {
        ThrowCannotCreate(path_);
    }
    bool copied = lseek(staging_->fd, 0, SEEK_SET) == 0;
    std::string chunk(BufferBytes, '\0');
    while (copied) {
        const ssize_t got = ::read(staging_->fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        copied = WriteAll(writer_, target, std::string_view(chunk.data(), std::size_t(got)));
    }
    copied = copied && writer_.Sync(target) == 0;
    copied = ::close(target) == 0 && copied;
    staging_->Close();
    if (!copied) {
        ThrowWriteError();
    }
}

} // namespace vorn

#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace vorn::cli {

// What tells one file from another, whichever name reaches it (a hard link, a symbolic link, a
// spelling with "..", a folder it was found in): its device and inode.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const FileIdentity&) const = default;
};

// Says that the file `path` cannot be read because of `error` (an errno): EAnalysisError with
// messages::LinkLoop for a loop of symbolic links, else messages::CannotReadFile.
[[noreturn]] void ThrowCannotRead(const std::string& path, int error);

// A file that vorn-cli fit reads, open for reading, with the identity of the file opened: the
// one read, even if its name is given to another file meanwhile.
class InputFile {
public:
    // Throws EAnalysisError as ThrowCannotRead does, naming `path` as given.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Open without blocking: analysis::ReadCurvesFrom reads it as it should be read, a FIFO too.
    int Descriptor() const { return fd_; }
    const FileIdentity& Identity() const { return identity_; }
    bool IsRegular() const { return regular_; }

    // Every byte to the end of a regular file. Throws EAnalysisError as ThrowCannotRead does when
    // reading fails, with messages::FileTooLarge when there are more than `maxBytes`.
    std::string ReadAll(std::size_t maxBytes);

private:
    std::string path_;
    int fd_;
    FileIdentity identity_;
    bool regular_ = false;
};

} // namespace vorn::cli

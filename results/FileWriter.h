#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vorn {

// The calls through which a save puts its bytes on the disk. Saving goes through the real
// system calls; tests put a failing writer in their place to see what a full disk or an I/O
// error leaves behind.
class FileWriter {
public:
    virtual ~FileWriter() = default;
    // As write(2): the number of bytes written, possibly fewer than asked, or -1 with errno set.
    virtual ssize_t Write(int fd, const char* data, std::size_t size) = 0;
    // As fsync(2): 0, or -1 with errno set.
    virtual int Sync(int fd) = 0;
};

class PosixFileWriter final : public FileWriter {
public:
    ssize_t Write(int fd, const char* data, std::size_t size) override;
    int Sync(int fd) override;
};

// SaveResults (results/SaveResults.h) with its bytes going through `writer`.
void SaveResults(std::string_view text, const std::string& path, FileWriter& writer);

} // namespace vorn

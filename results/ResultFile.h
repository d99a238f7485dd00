#pragma once

#include "results/FileWriter.h"
#include "results/ShiftJis.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// A results file being written: Shift-JIS bytes, added piece by piece, that become the content of
// the file at `path` only when Commit succeeds. Until then an earlier file there stays as it was;
// a ResultFile destroyed without Commit leaves no trace.
//
// The bytes go to a temporary file in the target's folder that is flushed to the disk and then
// renamed over the target, so that even a crash leaves either the old or the new file. A path
// that is a symbolic link saves to the file it points to; a replaced file keeps its permission
// bits, and its owner and group where the system allows. A replaced file is a new file under the
// old name: hard links to the old one keep the old text.
//
// Where the folder takes no new file but the target exists and may be written (a shared file in
// a folder of somebody else's), the bytes wait in an unnamed temporary file of the system's
// temporary folder and are copied into the target in place on Commit, as a program without the
// rename would write it. A failure during that copy leaves the target partly written.
class ResultFile {
public:
    // Throws EFCreateError (messages::CannotCreateFile) when no file can be created there or an
    // existing one may not be written.
    ResultFile(const std::string& path, FileWriter& writer);
    explicit ResultFile(const std::string& path);
    ~ResultFile();
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    // Adds bytes that are already Shift-JIS. Throws EWriteError (messages::StreamWriteError).
    void WriteBytes(std::string_view bytes);
    // Adds a UTF-8 text of whole characters, converted to Shift-JIS. Throws EWriteError as
    // ShiftJisConverter and WriteBytes do.
    void WriteText(std::string_view utf8);
    // Makes the bytes written so far the file's content. Throws EWriteError when they cannot be
    // written out, EFCreateError when the file cannot take its name.
    void Commit();

private:
    class Staging;

    void Flush();

    std::string path_;
    std::string target_;
    std::string folder_;
    FileWriter& writer_;
    std::unique_ptr<Staging> staging_;
    std::optional<ShiftJisConverter> converter_;
    std::string buffer_;
};

} // namespace vorn

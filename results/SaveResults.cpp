#include "results/SaveResults.h"

#include "results/FileWriter.h"
#include "results/ResultFile.h"
#include "results/ShiftJis.h"

namespace vorn {

void SaveResults(std::string_view text, const std::string& path, FileWriter& writer) {
    // Converted before anything is created: a text that Shift-JIS cannot hold touches no file.
    const std::string bytes = ToShiftJis(text);
    ResultFile file(path, writer);
    file.WriteBytes(bytes);
    file.Commit();
}

void SaveResults(std::string_view text, const std::string& path) {
    PosixFileWriter writer;
    SaveResults(text, path, writer);
}

} // namespace vorn

/*
 * Lists a folder's curve files in a fixed order, without descending into subfolders. Each entry
 * passes the cheap test of its name first, and only then is its status asked for, so an unreadable
 * entry of another name cannot fail the listing. Errors are collected as codes and thrown as
 * exceptions that name the folder or the entry.
 */
#include "cli/CurveFilesInFolder.h"

#include "analysis/AnalysisError.h"
#include "analysis/Messages.h"
#include "cli/InputFile.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

namespace vorn::cli {

namespace {

namespace fs = std::filesystem;

constexpr const char* CurveExtensions[] = {".csv", ".txt",  ".dat",  ".tsv",
                                           ".bin", ".binx", ".xsyg", ".xlum"};

std::string Lower(std::string text) {
    // tolower is undefined for negative values other than EOF, which a plain char may hold for
    // non-ASCII bytes, hence the unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool HasCurveName(const fs::path& path) {
    if (path.filename().string().starts_with(".")) {
        return false;
    }
    // Only the last extension counts: "a.CSV" gives ".csv" and passes, "a.csv.gz" gives ".gz" and
    // does not.
    const std::string extension = Lower(path.extension().string());
    return std::find(std::begin(CurveExtensions), std::end(CurveExtensions), extension) !=
           std::end(CurveExtensions);
}

[[noreturn]] void ThrowCannotReadFolder(const fs::path& folder) {
    throw analysis::EAnalysisError(
        analysis::messages::FillAll(analysis::messages::CannotReadFolder, {folder.string()}));
}

} // namespace

std::vector<fs::path> CurveFilesInFolder(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    fs::directory_iterator entry(folder, error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const fs::path& path = entry->path();
        if (!HasCurveName(path)) {
            continue;
        }
        // The entry's own status is that of a link; the file it leads to is what is read.
        std::error_code statusError;
        const fs::file_status status = fs::status(path, statusError);
        if (statusError) {
            ThrowCannotRead(path.string(), statusError.value());
        }
        if (fs::is_regular_file(status)) {
            files.push_back(path);
        }
    }
    // A failed open or increment ends the loop just as the last entry does; this check keeps a
    // partial list from passing as complete.
    if (error) {
        ThrowCannotReadFolder(folder);
    }
    // Directory iteration has no specified order.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace vorn::cli

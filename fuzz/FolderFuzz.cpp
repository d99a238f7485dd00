// libFuzzer target for the walk of a folder of curves: the bytes build a folder (subfolders,
// files of curves' names and others, symbolic links to entries, to nothing, to themselves and in
// loops, folders that may not be read) and the walk ends either in a list of curve files or in
// EAnalysisError naming the folder or an entry of it, never in a file system exception, a crash
// or a sanitizer report. Every file listed lies in the folder, is a regular file when followed,
// and has a curve's extension.

#include "analysis/AnalysisError.h"
#include "cli/CurveFilesInFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "FolderFuzz: %s\n", what);
    __builtin_trap();
}

const char* const Names[] = {"a.csv", "b.TXT", "c.dat",  "d.bin", "e.xsyg", "f.tsv",    ".g.csv",
                             "h",     "i.png", "j.binx", "sub",   "k.csv",  "loop.csv", "l.dat"};

// The folder of the walks, removed when the fuzzer ends.
char rootName[] = "/tmp/vorn-folder-fuzz-XXXXXX";

const fs::path& Root() {
    static const fs::path root = [] {
        if (mkdtemp(rootName) == nullptr) {
            Fail("no temporary folder");
        }
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(rootName, ignored);
        });
        return fs::path(rootName);
    }();
    return root;
}

// Each operation takes two bytes: what to make, and where and of which name.
void Build(const fs::path& folder, const std::uint8_t* data, std::size_t size) {
    std::vector<fs::path> made = {folder};
    std::error_code ignored;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const std::uint8_t what = data[i] % 6;
        const std::uint8_t at = data[i + 1];
        const fs::path& parent = made[at % made.size()];
        const fs::path entry = parent / Names[(at / 16) % std::size(Names)];
        switch (what) {
        case 0:
            fs::create_directory(entry, ignored);
            break;
        case 1: {
            std::FILE* file = std::fopen(entry.c_str(), "w");
            if (file != nullptr) {
                std::fputs("300,1\n301,2\n302,3\n", file);
                std::fclose(file);
            }
            break;
        }
        case 2: // to an entry made before, perhaps itself or a folder above
            fs::create_symlink(made[(at / 4) % made.size()], entry, ignored);
            break;
        case 3: // to nothing
            fs::create_symlink(parent / "missing.csv", entry, ignored);
            break;
        case 4: // to itself
            fs::create_symlink(entry.filename(), entry, ignored);
            break;
        case 5: // a folder that may not be read (root may read it all the same)
            fs::permissions(parent, fs::perms::none, ignored);
            break;
        }
        made.push_back(entry);
    }
}

bool CurveName(const fs::path& file) {
    std::string extension = file.extension().string();
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const char* e : {".csv", ".txt", ".dat", ".tsv", ".bin", ".binx", ".xsyg"}) {
        if (extension == e) {
            return file.filename().string().front() != '.';
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path folder = Root() / "walk";
    std::error_code ignored;
    // Permissions first, so that a folder made unreadable by the last input can be removed.
    for (auto it = fs::recursive_directory_iterator(folder, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        fs::permissions(it->path(), fs::perms::owner_all,
                        fs::perm_options::add | fs::perm_options::nofollow, ignored);
    }
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(folder, ignored);
    fs::create_directory(folder);
    Build(folder, data, size);
    try {
        for (const fs::path& file : vorn::cli::CurveFilesInFolder(folder)) {
            if (file.parent_path() != folder) {
                Fail("a file listed outside the folder");
            }
            if (!CurveName(file)) {
                Fail("a file listed without a curve's name");
            }
            if (!fs::is_regular_file(file, ignored)) {
                Fail("a listed file that is no regular file");
            }
        }
    } catch (const vorn::analysis::EAnalysisError& e) {
        if (e.Message().find(folder.string()) == std::string::npos) {
            Fail("a message that names neither the folder nor an entry of it");
        }
    } catch (const fs::filesystem_error&) {
        Fail("a file system exception");
    }
    return 0;
}

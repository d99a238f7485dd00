/*
 * Gives file tests byte-exact reading and writing, a file's mode bits, and a fixture with a
 * temporary folder. SetUp creates the folder, At builds paths in it and Entries lists it; TearDown
 * detaches a mount named in mountPoint_, restores access rights and deletes the tree.
 */
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>

namespace vorn::testing {

namespace fs = std::filesystem;

inline std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline unsigned ModeOf(const fs::path& file) {
    struct stat status {};
    EXPECT_EQ(stat(file.c_str(), &status), 0) << file;
    // The mask drops the file type and keeps the permission, set-ID and sticky bits: 0100644
    // becomes 0644.
    return status.st_mode & 07777;
}

// A fresh folder for each test, removed afterwards with everything in it, and the list of its
// entries, in which a leftover temporary file shows.
class TestFolder : public ::testing::Test {
public:
    std::string At(const std::string& name) const { return (folder_ / name).string(); }

protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vorn-save-test-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        folder_ = pattern;
    }

    void TearDown() override {
        // Detached first, so that the removal below does not reach into the mounted file system.
        if (!mountPoint_.empty()) {
            umount2(mountPoint_.c_str(), MNT_DETACH);
        }
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(folder_, ignored)) {
            // The iterator enters a directory only on its next step, after the owner's rights are
            // back.
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder_, ignored);
    }

    // Every name in the test folder, links not followed.
    std::set<std::string> Entries() const {
        std::set<std::string> names;
        Collect(folder_, names);
        return names;
    }

    fs::path folder_;
    std::string mountPoint_;

private:
    void Collect(const fs::path& folder, std::set<std::string>& names) const {
        for (const auto& entry : fs::directory_iterator(folder)) {
            // Relative to the test folder at every depth, so a nested file appears as sub/a.txt.
            names.insert(entry.path().lexically_relative(folder_).string());
            if (fs::is_directory(entry.symlink_status())) {
                Collect(entry.path(), names);
            }
        }
    }
};

} // namespace vorn::testing

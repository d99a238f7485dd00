/*
 * Saves texts to real files and checks the bytes, the permissions, the links and the leftovers in
 * the folder. Most tests compare the folder's entries before and after, so that a forgotten
 * temporary file shows up. Failures of the disk are played by ScriptedWriter, which sits between
 * the save and the real system calls. Saving in a folder where the user may not create files needs
 * another identity or a locked folder, so it runs in a forked child that reports through its exit
 * status.
 */
#include "results/SaveResults.h"

#include "results/FileErrors.h"
#include "results/FileWriter.h"
#include "tests/results/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vorn {
namespace {

using namespace vorn::testing;

const std::string StreamWriteError = "ストリームへの書き込みエラー";

// The message carries the path as the caller gave it: saving through link.txt names link.txt, not
// the file behind it.
std::string CannotCreate(const std::string& path) {
    return "ファイル " + path + " を作成できません";
}

bool IsOpenDescriptor(int fd) {
    // Only EBADF proves that the number is closed; another error still counts as open.
    return fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

// Runs `save` and returns the message of the exception of type E it throws ("" if none).
template <typename E> std::string MessageOf(const std::function<void()>& save) {
    try {
        save();
    } catch (const E& e) {
        return e.Message();
    }
    // Reached when save returns normally. An exception of an unrelated type is not caught here and
    // goes on to the test framework.
    ADD_FAILURE() << "no exception of the expected type";
    return "";
}

class SaveResultsTest : public TestFolder {};

TEST_F(SaveResultsTest, WritesTheTextAsShiftJisBytesWithNothingAdded) {
    struct Case {
        const char* what;
        std::string text;
        // Where digits follow an escape, the literal is split in two: a hex escape takes in every
        // hex digit after it, so "\x81" directly before "10000000000000" would be read as one huge
        // number.
        std::string bytes;
    } const cases[] = {
        {"save buffer at start", "Memo3\r\n", "Memo3\r\n"},
        {"empty save buffer", "", ""},
        {"parameter line", "トラップの面密度＝10000000000000(cm-2)\r\n",
         "\x83\x67\x83\x89\x83\x62\x83\x76\x82\xCC\x96\xCA\x96\xA7\x93\x78\x81\x81"
         "10000000000000(cm-2)\r\n"},
        {"column heading", "温度(K)         放出電流(nA)\r\n",
         "\x89\xB7\x93\x78(K)         \x95\xFA\x8F\x6F\x93\x64\x97\xAC(nA)\r\n"},
        {"final line break removed by the user", "Memo3\r\n200         0",
         "Memo3\r\n200         0"},
        // Characters that plain Shift_JIS maps differently or lacks: code page 932 it must be.
        {"code page 932 characters", "～①－ｱ¬\r\n", "\x81\x60\x87\x40\x81\x7C\xB1\x81\xCA\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = At("results.txt");
        SaveResults(c.text, path);
        EXPECT_EQ(ReadBytes(path), c.bytes);
        // The size on disk is compared as well, which rules out an added byte order mark, line
        // break or terminating zero.
        EXPECT_EQ(fs::file_size(path), c.bytes.size());
    }
}

TEST_F(SaveResultsTest, ReplacesALongerFileCompletely) {
    const std::string path = At("results.txt");
    // Longer than the new text, so writing over it without cutting it off would leave a tail of
    // x's.
    WriteBytes(path, std::string(4096, 'x'));
    SaveResults("Memo3\r\n", path);
    EXPECT_EQ(ReadBytes(path), "Memo3\r\n");
    EXPECT_EQ(Entries(), std::set<std::string>{"results.txt"});
}

TEST_F(SaveResultsTest, SavingTwiceWritesTheSameBytes) {
    const std::string text =
        "Memo3\r\nピーク値\r\n温度(K)         放出電流(nA)\r\n0          0\r\n";
    const std::string path = At("results.txt");
    SaveResults(text, path);
    const std::string first = ReadBytes(path);
    // The first save creates the file and this one replaces it, so the two ways of saving are
    // compared with each other.
    SaveResults(text, path);
    EXPECT_EQ(ReadBytes(path), first);
    EXPECT_EQ(Entries(), std::set<std::string>{"results.txt"});
}

TEST_F(SaveResultsTest, RefusesAPathWhereNoFileCanBeCreated) {
    struct Case {
        const char* what;
        std::function<std::string(SaveResultsTest&)> prepare;
    } const cases[] = {
        {"folder does not exist", [](SaveResultsTest& t) { return t.At("missing/out.txt"); }},
        {"path names a folder",
         [](SaveResultsTest& t) {
             fs::create_directory(t.At("sub"));
             return t.At("sub");
         }},
        {"a file where a folder should be",
         [](SaveResultsTest& t) {
             WriteBytes(t.At("plain.txt"), "old");
             return t.At("plain.txt/out.txt");
         }},
        {"path ends in a slash", [](SaveResultsTest& t) { return t.At("out.txt") + "/"; }},
        {"links in a loop",
         [](SaveResultsTest& t) {
             // Each link names the other, so following them never reaches a file and the kernel
             // gives up with an error.
             fs::create_symlink("b", t.At("a"));
             fs::create_symlink("a", t.At("b"));
             return t.At("a");
         }},
        {"empty path", [](SaveResultsTest&) { return std::string(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = c.prepare(*this);
        // Taken after prepare, which creates files and links of its own; the refused save must add
        // nothing to them.
        const std::set<std::string> before = Entries();
        EXPECT_EQ(MessageOf<EFCreateError>([&] { SaveResults("Memo3\r\n", path); }),
                  CannotCreate(path));
        EXPECT_EQ(Entries(), before);
    }
}

// A file without write permission stays as it is, for root too: the kernel would let root
// write it, but the save refuses a file that has no write bit at all.
TEST_F(SaveResultsTest, RefusesAReadOnlyFileAndLeavesIt) {
    struct Case {
        const char* what;
        unsigned mode;
        bool throughLink;
    } const cases[] = {
        {"read-only for everybody", 0444, false},
        {"readable by the owner only", 0400, false},
        {"no permissions at all", 0000, false},
        {"read-only file behind a link", 0444, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_ / "real.txt");
        // Removes the link itself, not the file it names, and accepts that there may be none.
        fs::remove_all(folder_ / "link.txt");
        WriteBytes(At("real.txt"), "old\r\n");
        // Set after writing, because an ordinary user could not fill a file that is already
        // read-only.
        ASSERT_EQ(chmod(At("real.txt").c_str(), c.mode), 0);
        if (c.throughLink) {
            fs::create_symlink("real.txt", At("link.txt"));
        }
        const std::string path = At(c.throughLink ? "link.txt" : "real.txt");
        const std::set<std::string> before = Entries();

        EXPECT_EQ(MessageOf<EFCreateError>([&] { SaveResults("Memo3\r\n", path); }),
                  CannotCreate(path));
        // The mode is checked before the next line changes it. That change is needed because an
        // ordinary user cannot read a file of mode 0000 back.
        EXPECT_EQ(ModeOf(At("real.txt")), c.mode);
        ASSERT_EQ(chmod(At("real.txt").c_str(), 0600), 0);
        EXPECT_EQ(ReadBytes(At("real.txt")), "old\r\n");
        EXPECT_EQ(Entries(), before);
    }
}

// Permissions that only bind a user other than root: the kernel decides, not the mode bits.
TEST_F(SaveResultsTest, RefusesWhatTheKernelDeniesAnOrdinaryUser) {
    // Root passes these permission checks, so the save would succeed and the test would prove
    // nothing.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may write here";
    }
    WriteBytes(At("others.txt"), "old\r\n");
    // Others may write (6) but the owner may only read (4). The test user owns the file, and the
    // kernel applies the owner's bits alone. The file does have a write bit, so a look at the mode
    // for any write bit would let it pass.
    ASSERT_EQ(chmod(At("others.txt").c_str(), 0446), 0);
    EXPECT_EQ(MessageOf<EFCreateError>([&] { SaveResults("Memo3\r\n", At("others.txt")); }),
              CannotCreate(At("others.txt")));
    // The user may create files in this folder and could replace this one by renaming; the refusal
    // shows that permission to write the file itself counts.
    EXPECT_EQ(ReadBytes(At("others.txt")), "old\r\n");
    EXPECT_EQ(Entries(), std::set<std::string>{"others.txt"});
}

// Writes through to the real calls, failing as a case prescribes, and records what it saw.
class ScriptedWriter final : public FileWriter {
public:
    // With the defaults every call goes straight through to the real one, so a case names only
    // what it disturbs.
    struct Script {
        std::size_t bytesPerCall = SIZE_MAX; // a short write when the request is larger
        std::size_t failAfter = SIZE_MAX;    // bytes accepted before writes fail
        int writeError = 0;                  // errno of the failing write; 0: it returns 0
        int interruptions = 0;               // calls failing with EINTR before any success
        int syncError = 0;
    };

    explicit ScriptedWriter(Script script) : script_(script) {}

    ssize_t Write(int fd, const char* data, std::size_t size) override {
        // Recorded before anything can fail, so the descriptor of a failing call is known too. One
        // descriptor appears once per call.
        fds.push_back(fd);
        if (script_.interruptions > 0) {
            // Counts down in the writer's own copy of the script, so each save needs a new writer.
            // Interruptions come before the failure check and accept no bytes.
            --script_.interruptions;
            errno = EINTR;
            return -1;
        }
        if (written_ >= script_.failAfter) {
            errno = script_.writeError;
            // A return of 0 is no error to the kernel but no progress either; a caller that simply
            // retried would loop forever.
            return script_.writeError == 0 ? 0 : -1;
        }
        // With 64 bytes per call and failure after 100, the first call takes 64, the second 36,
        // and the third fails. The subtraction cannot wrap, because the check above has returned
        // once written_ reaches failAfter.
        size = std::min({size, script_.bytesPerCall, script_.failAfter - written_});
        const ssize_t result = real_.Write(fd, data, size);
        if (result > 0) {
            // Counts what the real call accepted, which may be less than was asked for.
            written_ += static_cast<std::size_t>(result);
        }
        return result;
    }

    int Sync(int fd) override {
        // Noted before a scripted failure and overwritten by each call, so it holds the count at
        // the latest flush. It stays SIZE_MAX if there was none.
        syncedAfterBytes = written_;
        if (script_.syncError != 0) {
            errno = script_.syncError;
            return -1;
        }
        return real_.Sync(fd);
    }

    std::vector<int> fds;
    std::size_t syncedAfterBytes = SIZE_MAX;

private:
    Script script_;
    PosixFileWriter real_;
    std::size_t written_ = 0;
};

// Two heading lines and 201 data lines in UTF-8, which become 4693 bytes in Shift-JIS.
const std::string LongText = [] {
    std::string text = "トラップの面密度＝10000000000000(cm-2)\r\n温度(K)         放出電流(nA)\r\n";
    for (int t = 200; t <= 400; ++t) {
        text += std::to_string(t) + "         1.602E-19\r\n";
    }
    return text;
}();

TEST_F(SaveResultsTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    struct Case {
        const char* what;
        ScriptedWriter::Script script;
    } const cases[] = {
        {"error at the first write", {.failAfter = 0, .writeError = EIO}},
        {"disk full after a short write",
         {.bytesPerCall = 64, .failAfter = 100, .writeError = ENOSPC}},
        {"write makes no progress", {.failAfter = 10, .writeError = 0}},
        {"flush to the disk fails", {.syncError = EIO}},
    };
    for (const Case& c : cases) {
        // With an old file its bytes must survive; without one the target must not appear at all,
        // not even empty.
        for (const bool oldFileExists : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (oldFileExists ? ", old file" : ", new file"));
            fs::remove_all(folder_ / "results.txt");
            if (oldFileExists) {
                WriteBytes(At("results.txt"), "old\r\n");
            }
            const std::set<std::string> before = Entries();
            ScriptedWriter writer(c.script);

            EXPECT_EQ(
                MessageOf<EWriteError>([&] { SaveResults(LongText, At("results.txt"), writer); }),
                StreamWriteError);
            if (oldFileExists) {
                EXPECT_EQ(ReadBytes(At("results.txt")), "old\r\n");
            }
            // Equal sets mean that the temporary file is gone and that no target was created.
            EXPECT_EQ(Entries(), before);
            // Descriptor numbers are reused, so this works only because the checks above keep no
            // file open.
            for (const int fd : writer.fds) {
                EXPECT_FALSE(IsOpenDescriptor(fd)) << "descriptor " << fd << " left open";
            }
        }
    }
}

TEST_F(SaveResultsTest, ShortAndInterruptedWritesStillSaveEverything) {
    struct Case {
        const char* what;
        ScriptedWriter::Script script;
    } const cases[] = {
        {"one call", {}},
        {"seven bytes per call", {.bytesPerCall = 7}},
        {"interrupted by signals", {.interruptions = 3}},
    };
    // Spelled out as bytes instead of converted by the program, so an error in the conversion
    // cannot hide in the expectation.
    const std::string expected = [] {
        std::string bytes =
            "\x83\x67\x83\x89\x83\x62\x83\x76\x82\xCC\x96\xCA\x96\xA7\x93\x78\x81\x81"
            "10000000000000(cm-2)\r\n"
            "\x89\xB7\x93\x78(K)         \x95\xFA\x8F\x6F\x93\x64\x97\xAC(nA)\r\n";
        for (int t = 200; t <= 400; ++t) {
            bytes += std::to_string(t) + "         1.602E-19\r\n";
        }
        return bytes;
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the short old text, so the result of the previous case cannot pass
        // for its own.
        WriteBytes(At("results.txt"), "old\r\n");
        ScriptedWriter writer(c.script);
        SaveResults(LongText, At("results.txt"), writer);
        EXPECT_EQ(ReadBytes(At("results.txt")), expected);
        // All 4693 bytes must have been accepted before the flush. At seven bytes per call that
        // takes at least 671 calls, and interrupted calls add nothing to the count.
        EXPECT_EQ(writer.syncedAfterBytes, expected.size()) << "not flushed once, after the text";
        EXPECT_EQ(Entries(), std::set<std::string>{"results.txt"});
    }
}

TEST_F(SaveResultsTest, RefusesACharacterThatShiftJisCannotExpress) {
    struct Case {
        const char* what;
        std::string text;
        // Names the first character that cannot be converted, with its code point. Malformed UTF-8
        // has no character to name, so it is reported as the replacement character U+FFFD.
        std::string message;
    } const cases[] = {
        {"emoji", "😀", "Shift-JIS で保存できない文字があります: 😀 (U+1F600)"},
        {"IPA letter", "ʃ", "Shift-JIS で保存できない文字があります: ʃ (U+0283)"},
        {"Latin letter with accent", "é", "Shift-JIS で保存できない文字があります: é (U+00E9)"},
        {"euro sign", "€", "Shift-JIS で保存できない文字があります: € (U+20AC)"},
        {"first of several, after convertible lines", "Memo3\r\nピーク値 ʃ😀\r\n",
         "Shift-JIS で保存できない文字があります: ʃ (U+0283)"},
        {"bytes that are not UTF-8", "Memo3\xFF\r\n",
         "Shift-JIS で保存できない文字があります: \xEF\xBF\xBD (U+FFFD)"},
        {"UTF-8 cut off at the end", "Memo3\xE3\x81",
         "Shift-JIS で保存できない文字があります: \xEF\xBF\xBD (U+FFFD)"},
        {"overlong form of '/'", "\xC0\xAF",
         "Shift-JIS で保存できない文字があります: \xEF\xBF\xBD (U+FFFD)"},
        {"encoded surrogate", "\xED\xA0\x80",
         "Shift-JIS で保存できない文字があります: \xEF\xBF\xBD (U+FFFD)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(At("results.txt"), "old\r\n");
        // The type is the same as for a failing disk, so only the message tells the user that the
        // text is the cause.
        EXPECT_EQ(MessageOf<EWriteError>([&] { SaveResults(c.text, At("results.txt")); }),
                  c.message);
        // Some cases begin with lines that convert well; even these must not reach the target.
        EXPECT_EQ(ReadBytes(At("results.txt")), "old\r\n");
        EXPECT_EQ(Entries(), std::set<std::string>{"results.txt"});
    }
}

TEST_F(SaveResultsTest, SavesThroughSymbolicLinksToTheFileTheyNameAndKeepsTheLinks) {
    struct Link {
        std::string name;
        // Stored in the link as written. A relative target counts from the folder that holds the
        // link: links/link.txt with ../data/real.txt leads to data/real.txt, wherever the process
        // itself runs.
        std::string target;
    };
    struct Case {
        const char* what;
        std::vector<std::string> folders;
        std::string realFile;
        bool realFileExists;
        std::vector<Link> links;
        std::string savedPath;
    };
    const Case cases[] = {
        {"relative link", {}, "real.txt", true, {{"link.txt", "real.txt"}}, "link.txt"},
        {"chain of links",
         {},
         "real.txt",
         true,
         {{"first.txt", "second.txt"}, {"second.txt", "real.txt"}},
         "first.txt"},
        {"absolute link", {}, "real.txt", true, {{"link.txt", At("real.txt")}}, "link.txt"},
        {"relative to the link's own folder",
         {"data", "links"},
         "data/real.txt",
         true,
         {{"links/link.txt", "../data/real.txt"}},
         "links/link.txt"},
        {"link to a file not yet there",
         {},
         "real.txt",
         false,
         {{"link.txt", "real.txt"}},
         "link.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases reuse names such as real.txt and link.txt for different things, so each starts
        // with an empty folder.
        for (const auto& entry : fs::directory_iterator(folder_)) {
            fs::remove_all(entry.path());
        }
        for (const std::string& folder : c.folders) {
            fs::create_directory(At(folder));
        }
        if (c.realFileExists) {
            WriteBytes(At(c.realFile), "a longer old text\r\n");
        }
        for (const Link& link : c.links) {
            fs::create_symlink(link.target, At(link.name));
        }
        const std::set<std::string> before = Entries();

        SaveResults("Memo3\r\n", At(c.savedPath));

        EXPECT_EQ(ReadBytes(At(c.realFile)), "Memo3\r\n");
        for (const Link& link : c.links) {
            // Fatal on failure, because read_symlink throws for anything that is not a link.
            // Replacing the link by a regular file is the mistake this looks for.
            ASSERT_TRUE(fs::is_symlink(At(link.name))) << link.name;
            EXPECT_EQ(fs::read_symlink(At(link.name)), link.target);
        }
        std::set<std::string> expected = before;
        // Changes nothing if the real file existed. In the last case it is the one new entry,
        // created where the link points.
        expected.insert(c.realFile);
        EXPECT_EQ(Entries(), expected);
    }
}

TEST_F(SaveResultsTest, AReplacedFileKeepsItsPermissions) {
    // 0200 lets the owner write but not read, so the save has to manage without reading the old
    // file.
    for (const unsigned mode : {0640u, 0600u, 0604u, 0660u, 0755u, 0200u}) {
        SCOPED_TRACE(mode);
        const std::string path = At("results.txt");
        fs::remove_all(path);
        WriteBytes(path, "old\r\n");
        // chmod is not filtered by the umask, so the file has exactly this mode before the save.
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        SaveResults("Memo3\r\n", path);
        EXPECT_EQ(ModeOf(path), mode);
        // Needed for 0200, which would stop an ordinary user from reading the result back.
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
        EXPECT_EQ(ReadBytes(path), "Memo3\r\n");
    }
}

TEST_F(SaveResultsTest, ANewFileGetsTheModeTheUmaskAllows) {
    struct Case {
        mode_t umask;
        // The mode is 0666 without the bits of the umask: 0666 with 077 removed gives 0600, and
        // with 002 removed 0664.
        unsigned mode;
    } const cases[] = {{022, 0644}, {077, 0600}, {002, 0664}};
    // The umask can only be read by setting it, and it belongs to the whole process, so the old
    // value is kept and put back at the end.
    const mode_t saved = umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.umask);
        const std::string path = At("results.txt");
        fs::remove_all(path);
        umask(c.umask);
        SaveResults("Memo3\r\n", path);
        // Back to a fixed value before the checks, so the umask of the case covers the save alone.
        umask(022);
        EXPECT_EQ(ModeOf(path), c.mode);
    }
    umask(saved);
}

// A user who may write a file but not create one in its folder (a shared file in somebody else's
// folder) saves it in place. The test runs the save as that user: in a child process that gives
// up root for "nobody" where the test runs as root, or with the folder made read-only otherwise.
class InPlaceSaveTest : public SaveResultsTest {
protected:
    // The number conventionally given to "nobody" on Linux, used here for the user and the group
    // alike.
    static constexpr uid_t Nobody = 65534;

    // These travel as the child's exit status, the only thing the parent gets back apart from the
    // files.
    enum Result { Saved = 0, CannotCreateFile = 10, WriteFailed = 11, Other = 12 };

    void SetUp() override {
        SaveResultsTest::SetUp();
        fs::create_directory(At("shared"));
        fs::create_directory(At("staging"));
        WriteBytes(At("shared/results.txt"), "a longer old text\r\n");
        // A second name for the same file: a save in place reaches it too.
        fs::create_hard_link(At("shared/results.txt"), At("alias.txt"));
        asRoot_ = geteuid() == 0;
        if (asRoot_) {
            // The other user must be able to pass through the test folder but not create anything
            // in it, while the staging folder is open to everybody.
            ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
            ASSERT_EQ(chmod(At("staging").c_str(), 0777), 0);
            // As the owner, that user may write the file although the folder around it belongs to
            // root.
            ASSERT_EQ(chown(At("shared/results.txt").c_str(), Nobody, Nobody), 0);
        } else {
            // Without the write bit even the folder's owner cannot create or rename entries in it,
            // but the file inside stays writable.
            ASSERT_EQ(chmod(At("shared").c_str(), 0555), 0);
        }
    }

    // Saves as the user who may not create files in "shared", with the unnamed staging file in
    // "staging"; returns what happened.
    Result SaveAsTheUser(const std::string& path, ScriptedWriter::Script script = {}) {
        const pid_t pid = fork();
        if (pid == 0) {
            // The user is given up last: without root's rights the process could no longer drop
            // its groups.
            if (asRoot_ && (setgroups(0, nullptr) != 0 || setresgid(Nobody, Nobody, Nobody) != 0 ||
                            setresuid(Nobody, Nobody, Nobody) != 0)) {
                _exit(Other);
            }
            // Set in the child only, so the environment of the test process does not change.
            setenv("TMPDIR", At("staging").c_str(), 1);
            ScriptedWriter writer(script);
            try {
                SaveResults("Memo3\r\n", path, writer);
            } catch (const EFCreateError&) {
                _exit(CannotCreateFile);
            } catch (const EWriteError&) {
                _exit(WriteFailed);
            } catch (...) {
                _exit(Other);
            }
            // Every way through the child ends in _exit, so it never returns into the test runner
            // and runs the remaining tests a second time.
            _exit(Saved);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal has no exit status and counts as Other.
        return WIFEXITED(status) ? static_cast<Result>(WEXITSTATUS(status)) : Other;
    }

    bool asRoot_ = false;
};

TEST_F(InPlaceSaveTest, AWritableFileIsWrittenInPlace) {
    EXPECT_EQ(SaveAsTheUser(At("shared/results.txt")), Saved);
    EXPECT_EQ(ReadBytes(At("shared/results.txt")), "Memo3\r\n");
    EXPECT_EQ(ReadBytes(At("alias.txt")), "Memo3\r\n") << "not the same file any more";
    // Two names still share one file. Replacing the target by a renamed file would have left
    // alias.txt alone, with the old text.
    EXPECT_EQ(fs::hard_link_count(At("alias.txt")), 2u);
    EXPECT_EQ(Entries(),
              (std::set<std::string>{"alias.txt", "shared", "shared/results.txt", "staging"}));
}

TEST_F(InPlaceSaveTest, WhatCannotBeWrittenInPlaceIsRefused) {
    struct Case {
        const char* what;
        std::string path;
        unsigned mode;
        ScriptedWriter::Script script;
        Result result;
    } const cases[] = {
        {"a new file", At("shared/new.txt"), 0644, {}, CannotCreateFile},
        {"a file without write permission", At("shared/results.txt"), 0444, {}, CannotCreateFile},
        // The bytes wait in the staging file first: a failure there leaves the target whole.
        {"a failed write before the copy",
         At("shared/results.txt"),
         0644,
         {.failAfter = 0, .writeError = EIO},
         WriteFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set by the parent, as root or as the file's owner, before the child tries to save.
        ASSERT_EQ(chmod(At("shared/results.txt").c_str(), c.mode), 0);
        EXPECT_EQ(SaveAsTheUser(c.path, c.script), c.result);
        // Read through the second name, which shows the original file even if the target's name
        // had been given to another one.
        EXPECT_EQ(ReadBytes(At("alias.txt")), "a longer old text\r\n");
        EXPECT_EQ(Entries(),
                  (std::set<std::string>{"alias.txt", "shared", "shared/results.txt", "staging"}));
    }
}

// A real full disk: a small tmpfs, which needs root (or CAP_SYS_ADMIN) to mount.
TEST_F(SaveResultsTest, AFullDiskLeavesTheOldFile) {
    const std::string disk = At("disk");
    fs::create_directory(disk);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    // Set only once the mount has succeeded; the skip above leaves it as it was.
    mountPoint_ = disk;
    const std::string path = disk + "/results.txt";
    WriteBytes(path, "old\r\n");
    std::string text;
    // At least 256 KiB of plain ASCII, which keeps its length in Shift-JIS and is four times what
    // the 64 KiB disk holds.
    while (text.size() < 256 * 1024) {
        text += "200         1.602E-19\r\n";
    }

    EXPECT_EQ(MessageOf<EWriteError>([&] { SaveResults(text, path); }), StreamWriteError);
    EXPECT_EQ(ReadBytes(path), "old\r\n");
    // The temporary file must be gone from the full disk as well, not just from the test folder.
    EXPECT_EQ(Entries(), (std::set<std::string>{"disk", "disk/results.txt"}));
}

} // namespace
} // namespace vorn

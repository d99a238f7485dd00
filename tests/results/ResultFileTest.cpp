/*
 * Feeds a result file piece by piece and checks the bytes and folder entries it leaves behind.
 * Until Commit the target keeps its old bytes beside one temporary file; without Commit the folder
 * ends as it began. Scenarios that end the process or lower its limits run in a forked child
 * through Outcome, and the parent then inspects the same folder.
 */
#include "results/ResultFile.h"

#include "results/FileErrors.h"
#include "results/SaveResults.h"
#include "results/ShiftJis.h"
#include "results/TemporaryFileCleanup.h"
#include "tests/results/TestFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vorn {
namespace {

using namespace vorn::testing;

// The lines of a Run as the command-line tool writes them, more than the file's buffer holds.
std::vector<std::string> RunPieces() {
    std::vector<std::string> pieces = {"トラップの面密度＝10000000000000(cm-2)\r\n",
                                       "温度(K)         放出電流(nA)\r\n"};
    // Each line takes 32 to 35 bytes, so the 5000 lines come to about 174,000 bytes.
    for (int t = 1; t <= 5000; ++t) {
        pieces.push_back(std::to_string(t) + "         1.23456789012345E-05\r\n");
    }
    return pieces;
}

std::string Joined(const std::vector<std::string>& pieces) {
    std::string all;
    for (const std::string& piece : pieces) {
        all += piece;
    }
    return all;
}

// How a forked child ended: its exit status, or 128 + the signal that ended it.
int Outcome(const std::function<int()>& child) {
    const pid_t pid = fork();
    if (pid == 0) {
        // _exit leaves the child without running the static destructors or flushing the stdio
        // buffers it inherited from the test process.
        _exit(child());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by SIGTERM (15) yields 143, which cannot be confused with the small exit codes
    // used below.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

class ResultFileTest : public TestFolder {};

TEST_F(ResultFileTest, StreamedPiecesReplaceTheFileOnlyOnCommit) {
    const std::string path = At("results.txt");
    WriteBytes(path, "old\r\n");
    const std::vector<std::string> pieces = RunPieces();
    {
        // The block ends the object's life before the last checks, so they also cover what its
        // destructor does after a Commit.
        ResultFile file(path);
        for (const std::string& piece : pieces) {
            file.WriteText(piece);
        }
        // All pieces have been handed over by now, so the target must still be untouched however
        // much has already reached the disk.
        EXPECT_EQ(ReadBytes(path), "old\r\n");
        EXPECT_EQ(Entries().size(), 2u) << "the target and one temporary file";
        file.Commit();
    }
    EXPECT_EQ(ReadBytes(path), ToShiftJis(Joined(pieces)));
    EXPECT_EQ(Entries(), std::set<std::string>{"results.txt"});
}

TEST_F(ResultFileTest, AFileNeverCommittedLeavesNoTrace) {
    struct Case {
        const char* what;
        bool oldFile;
        std::vector<std::string> pieces;
        bool refused;
    } const cases[] = {
        {"a Run that failed, old file", true, RunPieces(), false},
        {"a Run that failed, no file yet", false, RunPieces(), false},
        {"a character Shift-JIS lacks", true, {"Memo3\r\n", "😀\r\n"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = At("results.txt");
        // All cases share one path, and the second one needs it absent. Removing a file that does
        // not exist is not an error here.
        fs::remove(path);
        if (c.oldFile) {
            WriteBytes(path, "old\r\n");
        }
        const std::set<std::string> before = Entries();
        bool refused = false;
        try {
            // No case calls Commit, so the refusal of the emoji has to come while the pieces are
            // being written, not at the end.
            ResultFile file(path);
            for (const std::string& piece : c.pieces) {
                file.WriteText(piece);
            }
        } catch (const EWriteError&) {
            refused = true;
        }
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(Entries(), before);
        if (c.oldFile) {
            EXPECT_EQ(ReadBytes(path), "old\r\n");
        }
    }
}

// Ctrl+C, kill and a closed terminal during a save remove its temporary file; the process still
// ends by the signal, and the old file stays.
TEST_F(ResultFileTest, ATerminationSignalRemovesTheTemporaryFile) {
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        const std::string path = At("results.txt");
        WriteBytes(path, "old\r\n");
        const int outcome = Outcome([&] {
            // The handlers are installed in the child only, so the test process keeps its own
            // reaction to these signals.
            RemoveTemporaryFilesOnSignals({SIGINT, SIGTERM, SIGHUP});
            ResultFile file(path);
            for (const std::string& piece : RunPieces()) {
                file.WriteText(piece);
            }
            // If the signal did not end the child, it would return 0 and the outcome would differ
            // from 128 + the signal.
            std::raise(signalNumber);
            return 0;
        });
        EXPECT_EQ(outcome, 128 + signalNumber);
        EXPECT_EQ(Entries(), std::set<std::string>{"results.txt"});
        EXPECT_EQ(ReadBytes(path), "old\r\n");
    }
}

// With a file-size limit the kernel refuses the write (EFBIG) once SIGXFSZ is ignored, as the
// programs do: a write error, not a killed process.
TEST_F(ResultFileTest, AFileSizeLimitIsAWriteError) {
    const std::string path = At("results.txt");
    WriteBytes(path, "old\r\n");
    const int outcome = Outcome([&] {
        // Both the ignored signal and the limit belong to the whole process, which is why they are
        // set in the child. The 4096 bytes are far less than the text of RunPieces needs.
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            SaveResults(Joined(RunPieces()), path);
        } catch (const EWriteError& e) {
            // 3 means the expected message, 4 another write error, and 0 a save that wrongly
            // succeeded.
            return e.Message() == "ストリームへの書き込みエラー" ? 3 : 4;
        }
        return 0;
    });
    EXPECT_EQ(outcome, 3);
    EXPECT_EQ(Entries(), std::set<std::string>{"results.txt"});
    EXPECT_EQ(ReadBytes(path), "old\r\n");
}

} // namespace
} // namespace vorn

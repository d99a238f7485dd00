/*
 * Checks that ReadCurveInChunks, reading from a file descriptor, ends as ReadMeasuredCurve does on
 * the same bytes held in one string. OutcomeOf turns either call into a curve or an error message,
 * and ExpectSame compares the two. ExpectChunksReadAsWhole writes the bytes to a MemoryFile and
 * repeats the comparison for several chunk sizes. One test feeds it chosen files, the other random
 * bytes after two good rows.
 */
#include "analysis/read/ReadInChunks.h"

#include "analysis/AnalysisError.h"
#include "results/ShiftJis.h"

#include <gtest/gtest.h>

#include <random>
#include <sys/mman.h>
#include <unistd.h>
#include <variant>

namespace vorn::analysis {
namespace {

// A regular file in memory holding `bytes`, read from its start.
class MemoryFile {
public:
    explicit MemoryFile(const std::string& bytes) : fd_(memfd_create("curve", MFD_CLOEXEC)) {
        // The write leaves the file offset at the end, so it is moved back to the start. A failure
        // here marks the test as failed but does not stop it.
        if (fd_ < 0 || write(fd_, bytes.data(), bytes.size()) != ssize_t(bytes.size()) ||
            lseek(fd_, 0, SEEK_SET) != 0) {
            ADD_FAILURE() << "no memory file";
        }
    }
    ~MemoryFile() { close(fd_); }
    // The object owns its descriptor; a copy would close the same one twice.
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

using Outcome = std::variant<MeasuredCurve, std::string>;

// An EAnalysisError becomes its message, so that faults can be compared like curves. Any other
// exception passes through and fails the test.
template <typename Read> Outcome OutcomeOf(Read&& read) {
    try {
        return read();
    } catch (const EAnalysisError& e) {
        return e.Message();
    }
}

void ExpectSame(const Outcome& chunked, const Outcome& whole) {
    // A fatal check, because std::get below throws if one side holds a curve and the other a
    // message.
    ASSERT_EQ(chunked.index(), whole.index());
    if (whole.index() == 1) {
        EXPECT_EQ(std::get<1>(chunked), std::get<1>(whole));
        return;
    }
    const MeasuredCurve& a = std::get<0>(chunked);
    const MeasuredCurve& b = std::get<0>(whole);
    // The numbers must be exactly equal, with no tolerance: where the bytes are cut must not
    // change a single digit.
    EXPECT_EQ(a.temperatures, b.temperatures);
    EXPECT_EQ(a.values, b.values);
    EXPECT_EQ(a.lines, b.lines);
    EXPECT_EQ(a.heatingRate, b.heatingRate);
    EXPECT_EQ(a.area, b.area);
    EXPECT_EQ(a.unreadableHeatingRate, b.unreadableHeatingRate);
    EXPECT_EQ(a.unreadableArea, b.unreadableArea);
    EXPECT_EQ(a.unit, b.unit);
    EXPECT_EQ(a.reorderedPoints, b.reorderedPoints);
    EXPECT_EQ(a.reversed, b.reversed);
}

// The file read chunk by chunk, lines cut anywhere (a CR LF too), gives what the whole text gives:
// the curve, or the message of its first fault. The reader takes in the first 4096 bytes before it
// cuts any line, so the bytes are read once as they are and once with a comment line of that
// size after their first line.
void ExpectChunksReadAsWhole(const std::string& bytes, const ReadOptions& options,
                             std::initializer_list<std::size_t> chunks) {
    std::vector<std::string> versions = {bytes};
    const std::size_t firstEnd = bytes.find('\n');
    if (firstEnd != std::string::npos) {
        // The comment goes in after the first line, so a header or byte-order mark stays in front.
        // Text without a line feed, such as the one with lone CRs, is read only as it is.
        versions.push_back(bytes.substr(0, firstEnd + 1) + "#" + std::string(4100, 'x') + "\n" +
                           bytes.substr(firstEnd + 1));
    }
    for (const std::string& version : versions) {
        const Outcome whole =
            OutcomeOf([&] { return ReadMeasuredCurve(version, "d.csv", options); });
        for (const std::size_t chunk : chunks) {
            SCOPED_TRACE(::testing::Message() << version.size() << " bytes in chunks of " << chunk);
            // A new file for each chunk size, so that every read starts at the first byte.
            const MemoryFile file(version);
            ExpectSame(OutcomeOf([&] {
                           return ReadCurveInChunks(file.Fd(), "d.csv", options, 1 << 20, chunk);
                       }),
                       whole);
        }
    }
}

TEST(ReadInChunks, GivesWhatTheWholeTextGives) {
    ReadOptions comma;
    comma.decimalSeparator = ',';
    const std::string sjisHeader = ToShiftJis("温度,電流\n");
    struct Case {
        const char* name;
        std::string bytes;
        ReadOptions options;
    };
    // The bytes that are not text are given with their length, 16, as they contain zeros at which
    // a plain literal would end.
    const Case cases[] = {
        {"CR LF", "T,I\r\n300,1\r\n301,2\r\n302,3\r\n", {}},
        {"lone CRs", "T,I\r300,1\r301,2\r302,3", {}},
        {"a byte-order mark", "\xEF\xBB\xBF温度;I\n300;1,5\n301;2\n302;3\n", {}},
        {"blanks and tabs", "  300\t 1e-3 \n301  2\n 302 3 \n", {}},
        {"decimal commas between blanks", "300,5 1,25\n301,5 2\n302,5 3\n", comma},
        {"a Shift-JIS header", sjisHeader + "300,1\n301,2\n302,3\n", {}},
        {"a fault, then Shift-JIS", "300,1\n301,x\n302,3\n# " + sjisHeader, {}},
        {"a fault, then UTF-8", "300,1\n301,x\n302,3\n# 温度\n", {}},
        {"bytes that are no encoding", "300,1\n301,\xFF\n302,3\n", {}},
        {"a Shift-JIS field in the data", "300,1\n301,2\n302," + sjisHeader, {}},
        {"empty", "", {}},
        {"a byte-order mark alone", "\xEF\xBB\xBF", {}},
        {"only a header", "T,I\n", {}},
        {"not text", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), {}},
        {"falling temperatures", "303,1\n302,2\n301,3\n300,4\n", {}},
        {"jitter", "300,1\n301,2\n300.5,3\n302,4\n303,5\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Chunks of one byte split every CR LF and every multi-byte character; 4096 takes a short
        // file whole, but not its version with the long comment.
        ExpectChunksReadAsWhole(c.bytes, c.options, {1, 2, 3, 7, 64, 4096});
    }
}

TEST(ReadInChunks, GivesWhatTheWholeTextGivesOnArbitraryBytes) {
    std::mt19937 generator(11);
    // Beside digits, separators and the letters of inf and nan stand bytes of the byte-order mark
    // and of Shift-JIS and UTF-8 characters. They are drawn singly, so most sequences come out
    // broken.
    const std::string alphabet = "0123456789.,;\t \r\n\"#-+eEinaf\xEF\xBB\xBF\x82\xA0\xE6\xB8";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 300);
    for (int i = 0; i < 300; ++i) {
        std::string bytes = "300,1\n301,2\n";
        for (int n = length(generator); n > 0; --n) {
            bytes += alphabet[pick(generator)];
        }
        ReadOptions options;
        // The two remainders run through all four pairs of separator and celsius within the first
        // four inputs.
        options.decimalSeparator = i % 2 == 0 ? '.' : ',';
        options.celsius = i % 3 == 0;
        SCOPED_TRACE(::testing::Message() << "input " << i);
        ExpectChunksReadAsWhole(bytes, options, {1, 7, 64});
    }
}

} // namespace
} // namespace vorn::analysis

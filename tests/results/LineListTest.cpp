/*
 * Checks how lines are added to a text and where their CR LF breaks go. TextLineList keeps the
 * whole text and may start from an existing one, while StreamedLineList passes each addition to a
 * callback. Both take lines through AppendLine, and the tests hold them to the same resulting
 * text.
 */
#include "results/LineList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// A line added to an empty text, or to one ending in CR LF, is followed by a break. After any
// other ending the break goes in front and none follows. So "Memo1" plus an empty line gives
// "Memo1\r\n", and the next line, "a", again gets its break behind it.
TEST(LineListTest, AppendFollowsTheLineBreakRule) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
        std::string expected;
    } const cases[] = {
        {"empty list", "", {"a"}, "a\r\n"},
        {"empty list, two lines", "", {"a", "b"}, "a\r\nb\r\n"},
        {"text ending in CR LF", "Memo1\r\n", {"a", "b"}, "Memo1\r\na\r\nb\r\n"},
        {"final break removed: each append puts the break first",
         "Memo1",
         {"a", "b"},
         "Memo1\r\na\r\nb"},
        {"LF alone is not a line break", "Memo1\n", {"a"}, "Memo1\n\r\na"},
        {"CR alone is not a line break", "Memo1\r", {"a"}, "Memo1\r\r\na"},
        {"empty line", "", {""}, "\r\n"},
        // The empty line after a removed break brings the text back to ending in CR LF.
        {"empty line after a removed break", "Memo1", {"", "a"}, "Memo1\r\na\r\n"},
        {"Shift-JIS line", "Memo2\r\n", {"ピーク値"}, "Memo2\r\nピーク値\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextLineList list(c.text);
        for (const std::string& line : c.lines) {
            list.AppendLine(line);
        }
        EXPECT_EQ(list.Text(), c.expected);
    }
}

// The command-line tool's lists write each line out at once; what they write is what a text
// list would hold.
TEST(LineListTest, AStreamedListWritesWhatATextListHolds) {
    // Every sequence needs at least one line, because front() names the trace.
    const std::vector<std::vector<std::string>> sequences = {
        {"a"}, {"a", "b", "c"}, {"", "a", ""}, {"ピーク値", "0          0"}};
    for (const auto& lines : sequences) {
        SCOPED_TRACE(lines.front());
        TextLineList text;
        std::string written;
        std::vector<std::string> pieces;
        StreamedLineList streamed([&](std::string_view added) {
            written += added;
            // Copied into a string, since the view is only known to be valid during the callback.
            pieces.emplace_back(added);
        });
        for (const std::string& line : lines) {
            text.AppendLine(line);
            streamed.AppendLine(line);
        }
        EXPECT_EQ(written, text.Text());
        EXPECT_EQ(pieces.size(), lines.size()) << "one write per line";
    }
    // A list built without a callback must accept lines and discard them; returning normally is
    // the whole check.
    StreamedLineList dropped;
    dropped.AppendLine("nothing to write to");
}

TEST(LineListTest, ClearEmptiesTheTextAndTheNextAppendStartsALine) {
    // The second text has no final break. If anything of it survived the clearing, "a" would get
    // its break in front instead of behind.
    for (const char* text : {"Memo1\r\n", "Memo1\r\n200         0"}) {
        SCOPED_TRACE(text);
        TextLineList list(text);
        list.Clear();
        EXPECT_EQ(list.Text(), "");
        list.AppendLine("a");
        EXPECT_EQ(list.Text(), "a\r\n");
    }
}

} // namespace
} // namespace vorn

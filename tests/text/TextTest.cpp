// The text helpers every layer shares: UTF-8 checked by Unicode's table of well-formed
// sequences, messages filled in one pass, iconv conversions that stop where they cannot go on,
// and the shortest text of a double.

#include "text/FillMessage.h"
#include "text/IconvConverter.h"
#include "text/ShortestNumber.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

namespace vorn::text {
namespace {

TEST(Utf8, WellFormedSequencesOnly) {
    struct Case {
        std::string bytes;
        bool utf8;
        std::optional<char32_t> first;
    };
    const Case cases[] = {
        {"plain ASCII", true, U'p'},
        {"温度 ± Å 𝄞", true, U'温'},
        {"𝄞", true, U'𝄞'},
        {"\xC0\xAF", false, std::nullopt},         // overlong '/'
        {"\xE0\x80\xAF", false, std::nullopt},     // overlong, three bytes
        {"\xED\xA0\x80", false, std::nullopt},     // a surrogate
        {"\xF4\x90\x80\x80", false, std::nullopt}, // above U+10FFFF
        {"\xE6\xB8", false, std::nullopt},         // cut off
        {"\x82\xA0", false, std::nullopt},         // Shift-JIS あ
        {"\xEF\xBF\xBD\xF0\x90\x80\x80", true, U'\uFFFD'},
        {"", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(IsUtf8(c.bytes), c.utf8);
        EXPECT_EQ(LeadingCodePoint(c.bytes), c.first);
    }
    // Encoding and decoding agree at every length's ends.
    for (const char32_t code :
         {U'\0', U'\x7F', U'\x80', U'\u07FF', U'\u0800', U'\uFFFF', U'\U00010000', U'\U0010FFFF'}) {
        const std::string bytes = Utf8(code);
        EXPECT_TRUE(IsUtf8(bytes));
        EXPECT_EQ(LeadingCodePoint(bytes), code);
    }
}

// A value that holds "%s" (a file name) takes nothing of the values after it.
TEST(FillAll, FillsInOnePass) {
    struct Case {
        const char* pattern;
        std::initializer_list<std::string_view> values;
        std::string expected;
    };
    const Case cases[] = {
        {"ファイル %s の %s 行目: %s",
         {"run%s.csv", "12", "bad"},
         "ファイル run%s.csv の 12 行目: bad"},
        {"'%s' は浮動小数点数ではありません", {"%s%s"}, "'%s%s' は浮動小数点数ではありません"},
        {"%s と %s", {"一"}, "一 と %s"},
        {"なし", {"余り"}, "なし"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FillAll(c.pattern, c.values), c.expected);
    }
}

// Shift-JIS and back, and a stop at the first character the target cannot hold, with the bytes
// before it converted.
TEST(IconvConverter, StopsWhereItCannotGoOn) {
    IconvConverter toShiftJis("CP932", "UTF-8");
    ASSERT_TRUE(toShiftJis.Opened());
    std::string sjis;
    EXPECT_EQ(toShiftJis.Append("温度 T", sjis), std::string_view("温度 T").size());
    EXPECT_EQ(sjis, "\x89\xB7\x93\x78 T");

    IconvConverter toUtf8("UTF-8", "CP932");
    std::string back = "<";
    EXPECT_EQ(toUtf8.Append(sjis, back), sjis.size());
    EXPECT_EQ(back, "<温度 T");

    // 𝄞 has no code in code page 932: "ab" converted, the rest not; the converter goes on after.
    std::string partial;
    EXPECT_EQ(toShiftJis.Append("ab𝄞c", partial), 2u);
    EXPECT_EQ(partial, "ab");
    std::string next;
    EXPECT_EQ(toShiftJis.Append("c", next), 1u);
    EXPECT_EQ(next, "c");

    // A long text grows the output past its first guess.
    std::string many(100000, 'x');
    std::string out;
    EXPECT_EQ(toUtf8.Append(many, out), many.size());
    EXPECT_EQ(out, many);

    EXPECT_FALSE(IconvConverter("NO-SUCH-CHARSET", "UTF-8").Opened());
}

TEST(ShortestText, ReadsBackToTheSameDouble) {
    const double values[] = {
        0.1, 1.0 / 3, 1e22, 5e-324, -0.0, 373.15, std::numeric_limits<double>::max()};
    for (const double value : values) {
        const std::string text = ShortestText(value);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    }
    EXPECT_EQ(ShortestText(0.1), "0.1");
    EXPECT_EQ(ShortestText(250), "250");
    std::string out = "T=";
    AppendShortest(out, 1e-7);
    EXPECT_EQ(out, "T=1e-07");
}

} // namespace
} // namespace vorn::text

/*
 * Checks ShiftJisConverter against glibc's iconv: ASCII text must come out byte for byte as a
 * direct CP932 conversion gives it, a refused character must throw EWriteError and leave output
 * and converter usable, and an unknown character set must be reported on construction.
 */
#include "results/ShiftJis.h"

#include "results/FileErrors.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

namespace vorn {
namespace {

// What glibc's converter itself makes of a text, without the shortcut for ASCII.
std::string ThroughIconv(const std::string& utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    // A CP932 character takes at most two bytes and a UTF-8 one at least one, so twice the input
    // is enough; the unused tail is cut off below.
    std::string out(utf8.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* at = out.data();
    std::size_t outLeft = out.size();
    iconv(cd, &in, &inLeft, &at, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

TEST(ShiftJisConverter, AsciiLinesAreCopiedAsTheConverterWouldConvertThem) {
    std::string ascii;
    for (int c = 0; c < 0x80; ++c) {
        ascii += static_cast<char>(c);
    }
    ShiftJisConverter converter;
    for (const std::string& text :
         {ascii, std::string("200         1.602E-19\r\n"), std::string("\\~")}) {
        std::string out;
        converter.Append(text, out);
        EXPECT_EQ(out, ThroughIconv(text));
    }
}

TEST(ShiftJisConverter, GoesOnAfterARefusedCharacter) {
    ShiftJisConverter converter;
    std::string out = "kept";
    // The emoji has no CP932 code and follows convertible text, so the refusal comes partway
    // through the input.
    EXPECT_THROW(converter.Append("ピーク値 😀", out), EWriteError);
    EXPECT_EQ(out, "kept") << "nothing of the refused text is appended";
    converter.Append("ピーク値\r\n", out);
    EXPECT_EQ(out, "kept" + ThroughIconv("ピーク値\r\n"));
}

TEST(ShiftJisConverter, SaysSoWhenTheConverterIsMissing) {
    try {
        ShiftJisConverter converter("NO-SUCH-CHARACTER-SET");
        FAIL() << "a converter that does not exist was opened";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Shift-JIS (CP932) の変換器がないため保存できません");
    }
}

} // namespace
} // namespace vorn

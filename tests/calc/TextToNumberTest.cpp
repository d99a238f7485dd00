#include "calc/TextToNumber.h"
#include "calc/DecimalSeparator.h"
#include "calc/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vorn {
namespace {

struct Accepted {
    const char* text;
    double value;
};

TEST(TextToNumber, AcceptedForms) {
    const Accepted cases[] = {
        {" 200 ", 200},
        {"+200", 200},
        {"200.", 200},
        {"2e2", 200},
        {"2E+2", 200},
        {"0002e0002", 200},
        {".5", 0.5},
        {"1e", 1},
        {"1e-", 1},
        {"1E+", 1},
        {".", 0},
        {"-.", -0.0},
        {"-5", -5},
        {"1e13", 1e13},
        {"0.8", 0.8},
        {"0.1", 0.1},
        {"1e-400", 0},
        // The exponent read limit: 500 is reached with the last digit, so all of it is read.
        {"1e-0500", 0},
        {"1e-500", 0},
        {"4.9e-324", 4.9e-324},
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
        {"0.000000000000000000000000000001", 1e-30},
        {"2.2250738585072011e-308", 2.2250738585072011e-308},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.text);
        const double v = TextToNumber(c.text);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(std::signbit(v), std::signbit(c.value));
    }
}

TEST(TextToNumber, RejectedFormsNameTheTextAsTyped) {
    const char* cases[] = {
        "", "   ", "+", "-", "e5", "1,5", "1 e5", "- 5", "2e2x", "INF", "NAN", "inf", "1\t", "\t1",
        "２００", "1..2", "1.2.", "++1", "1e5e5", "1e+-5", "0x10", "1e5000", "1e4933", "1e500000",
        "5 5", "1e 5", "1 .5",
        // A digit after an exponent of 500 is left unread, whatever its sign and value.
        "1e-5000", "1e-5001", "1e5001"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        try {
            TextToNumber(text);
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + std::string(text) + "' は浮動小数点数ではありません");
        }
    }
}

TEST(TextToNumber, ValuesBeyondTheDoubleRangeOverflow) {
    for (const char* text : {"1e400", "-1e400", "1e500", "1e0500", "1.8e308", "1e4932"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(TextToNumber(text), EOverflow);
    }
    // Just below the halfway point to the next power of two still rounds to the largest double.
    EXPECT_EQ(TextToNumber("1.7976931348623158e308"), std::numeric_limits<double>::max());
}

TEST(TextToNumber, FollowsTheDecimalSeparatorSetting) {
    ScopedDecimalSeparator comma(',');
    EXPECT_EQ(TextToNumber("0,8"), 0.8);
    EXPECT_EQ(TextToNumber(",5"), 0.5);
    EXPECT_THROW(TextToNumber("0.8"), EConvertError);
    EXPECT_THROW(TextToNumber("1,000,000"), EConvertError);
}

TEST(DecimalSeparator, FromLocaleSymbol) {
    EXPECT_EQ(DecimalSeparatorFromSymbol("."), '.');
    EXPECT_EQ(DecimalSeparatorFromSymbol(","), ',');
    EXPECT_EQ(DecimalSeparatorFromSymbol(",x"), ',');
    EXPECT_EQ(DecimalSeparatorFromSymbol(nullptr), '.');
    EXPECT_EQ(DecimalSeparatorFromSymbol(""), '.');
    EXPECT_EQ(DecimalSeparatorFromSymbol("٫"), '.'); // a multi-byte symbol cannot be one byte
    EXPECT_EQ(DecimalSeparatorFromSymbol("5"), '.');
}

} // namespace
} // namespace vorn

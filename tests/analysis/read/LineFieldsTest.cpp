/*
 * Holds ParseField to std::from_chars on a fixed list of texts and on random decimals. Both tests
 * pass each text to ExpectLikeFromChars, which converts it twice and wants the same status and the
 * same bits of the value. FromChars builds the reference by turning what from_chars reports into a
 * FieldNumber. The fixed list goes to the limits one by one, while the random texts mix lengths,
 * points and exponents around them.
 */
#include "analysis/read/LineFields.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace vorn::analysis {
namespace {

// What from_chars alone makes of a field without a plus sign: the reference that the quick
// conversion of short decimals must meet bit for bit.
FieldNumber FromChars(const std::string& text) {
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The whole text must be consumed: of 1.5.2 from_chars takes 1.5 and stops at the second
    // point, so the field gets the default FieldNumber.
    if (text.empty() || end != text.data() + text.size()) {
        return {};
    }
    // An out-of-range result leaves value at 0, so the exponent's sign has to tell the two ends
    // apart: 1e-999 counts as the number 0, 1e999 as not finite.
    if (error == std::errc::result_out_of_range) {
        const bool tiny =
            text.find("e-") != std::string::npos || text.find("E-") != std::string::npos;
        return tiny ? FieldNumber{NumberStatus::Number, 0.0} : FieldNumber{NumberStatus::NotFinite};
    }
    // from_chars reads inf and nan without an error, so the value itself is tested.
    if (error != std::errc() || !std::isfinite(value)) {
        return {std::isfinite(value) ? NumberStatus::NotANumber : NumberStatus::NotFinite};
    }
    return {NumberStatus::Number, value};
}

void ExpectLikeFromChars(const std::string& text) {
    const FieldNumber quick = ParseField(text, false);
    const FieldNumber reference = FromChars(text);
    EXPECT_EQ(quick.status, reference.status) << text;
    // Compared as bytes, since == takes -0.0 for 0.0 and would miss a lost sign.
    EXPECT_EQ(std::memcmp(&quick.value, &reference.value, sizeof(double)), 0)
        << text << ": " << quick.value << " vs " << reference.value;
}

// The bounds of the quick path: 19 digits, integers below 2^53, powers of ten up to 22, signs,
// points without digits on one side, exponents of every form; and what it must leave alone.
TEST(ParseField, ShortDecimalsAreWhatFromCharsReads) {
    const char* texts[] = {
        "0",
        "-0",
        "0.0",
        "-0.0e5",
        "300.0000",
        "1.39218e-08",
        ".5",
        "5.",
        "-.5",
        ".",
        "-",
        "1e",
        "1e+",
        "1e-",
        "1E5",
        "1e+05",
        "1e-22",
        "1e22",
        "1e23",
        "1e-23",
        "9007199254740991",
        "9007199254740992",
        "9007199254740993",
        "1234567890123456789",
        "12345678901234567890",
        "0.1234567890123456789",
        "4.9e-324",
        "2.2250738585072014e-308",
        "1.7976931348623157e308",
        "1e999",
        "1e-999",
        "1e00001",
        "1e0001",
        "00000000000000000000001",
        "1.5.2",
        "1e5e5",
        "--1",
        "1-",
        "0x10",
        "inf",
        "nan",
        "1,5",
        " 1",
    };
    for (const char* text : texts) {
        ExpectLikeFromChars(text);
    }
}

TEST(ParseField, RandomDecimalsAreWhatFromCharsReads) {
    std::mt19937_64 generator(28);
    std::uniform_int_distribution<int> digits(1, 21), exponent(-30, 30), coin(0, 3);
    std::uniform_int_distribution<int> digit(0, 9);
    for (int i = 0; i < 200000; ++i) {
        std::string text = coin(generator) == 0 ? "-" : "";
        const int count = digits(generator);
        const int point = std::uniform_int_distribution<int>(0, count)(generator);
        for (int d = 0; d < count; ++d) {
            // A point drawn equal to count is never reached and leaves the text without one; drawn
            // as 0 it leads, as in .25.
            if (d == point && coin(generator) != 0) {
                text += '.';
            }
            text += static_cast<char>('0' + digit(generator));
        }
        if (coin(generator) == 0) {
            text += coin(generator) == 0 ? 'E' : 'e';
            text.append(std::to_string(exponent(generator)));
        }
        ExpectLikeFromChars(text);
    }
}

} // namespace
} // namespace vorn::analysis

// libFuzzer target for the two conversions between numbers and texts.
//
// (a) Every input is handed to TextToNumber as a field text. It may only return a double or throw
//     EConvertError / EOverflow. An accepted text is parsed again here, from the grammar of the
//     input fields, by std::from_chars (a correctly rounding reader independent of the C
//     library's strtod), and the two doubles must agree bit for bit; rejected texts and overflows
//     must be rejected by the grammar and the range rules as well.
// (b) The first 8 bytes, taken as a double, are written with NumberText; the text must have the
//     documented form and read back (strtod) to within half a unit in the 15th significant digit.
//
// The decimal separator alternates with the input length ('.' for even, ',' for odd lengths), so
// that both separators are exercised on both sides.

#include "calc/DecimalSeparator.h"
#include "calc/Exception.h"
#include "calc/TextToNumber.h"
#include "results/NumberText.h"
#include "tests/results/NumberTextForm.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

namespace {

[[noreturn]] void Fail(const char* what, std::string_view text) {
    std::fprintf(stderr, "NumberFuzz: %s for text [", what);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            std::fputc(byte, stderr);
        } else {
            std::fprintf(stderr, "\\x%02X", byte);
        }
    }
    std::fprintf(stderr, "]\n");
    __builtin_trap();
}

enum class Outcome { NotANumber, Value, Overflow, OverflowOrNotANumber };

struct Expectation {
    Outcome outcome = Outcome::NotANumber;
    double value = 0;
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The leading 20 digits of the largest extended value 1.18973149535723176502...e4932. A value
// 0.S x 10^4933 whose first 20 digits are below them still rounds to the extended format; one
// whose first digits are above them rounds beyond it. On the digits themselves both answers are
// accepted: whether "exceeds the extended range" means above the largest value or rounding past
// it is a matter of the last few units.
constexpr std::string_view LargestExtendedDigits = "11897314953572317650";

// What the field grammar makes of the text: blanks, an optional sign, digits with at most one
// separator (at least one digit or the separator), an optional exponent whose digits are read
// while it is below 500, blanks, the end.
Expectation Expected(std::string_view text, char separator) {
    std::size_t i = 0;
    const std::size_t end = text.size();
    while (i < end && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // All mantissa digits form one integer D; the value is D x 10^(exponent - fraction digits).
    std::string significant;
    long fractionDigits = 0;
    bool sawMantissa = false;
    while (i < end && IsDigit(text[i])) {
        if (!significant.empty() || text[i] != '0') {
            significant += text[i];
        }
        sawMantissa = true;
        ++i;
    }
    if (i < end && text[i] == separator) {
        sawMantissa = true;
        ++i;
        while (i < end && IsDigit(text[i])) {
            if (!significant.empty() || text[i] != '0') {
                significant += text[i];
            }
            ++fractionDigits;
            ++i;
        }
    }
    if (!sawMantissa) {
        return {};
    }
    long exponent = 0;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exponentNegative = false;
        if (i < end && (text[i] == '+' || text[i] == '-')) {
            exponentNegative = text[i] == '-';
            ++i;
        }
        while (i < end && IsDigit(text[i]) && exponent < 500) {
            exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (exponentNegative) {
            exponent = -exponent;
        }
    }
    while (i < end && text[i] == ' ') {
        ++i;
    }
    if (i != end) {
        return {};
    }

    if (significant.empty()) {
        return {Outcome::Value, negative ? -0.0 : 0.0};
    }
    // value = 0.S x 10^k
    const long k = exponent - fractionDigits + static_cast<long>(significant.size());
    std::string normalised = negative ? "-0." : "0.";
    normalised += significant;
    normalised += 'e';
    normalised += std::to_string(k);
    double value = 0;
    const std::from_chars_result result =
        std::from_chars(normalised.data(), normalised.data() + normalised.size(), value);
    if (result.ptr != normalised.data() + normalised.size()) {
        Fail("from_chars did not read the normalised text", normalised);
    }
    if (result.ec == std::errc()) {
        return {Outcome::Value, value};
    }
    if (result.ec != std::errc::result_out_of_range) {
        Fail("from_chars failed on the normalised text", normalised);
    }
    if (k <= 0) {
        // Below half the smallest subnormal: rounds to zero, which is no error.
        return {Outcome::Value, negative ? -0.0 : 0.0};
    }
    if (k < 4933) {
        return {Outcome::Overflow, 0};
    }
    if (k > 4933) {
        return {};
    }
    std::string leading = significant.substr(0, LargestExtendedDigits.size());
    leading.resize(LargestExtendedDigits.size(), '0');
    if (leading < LargestExtendedDigits) {
        return {Outcome::Overflow, 0};
    }
    if (leading > LargestExtendedDigits) {
        return {};
    }
    return {Outcome::OverflowOrNotANumber, 0};
}

void CheckTextToNumber(std::string_view text, char separator) {
    const Expectation expected = Expected(text, separator);
    Outcome actual = Outcome::Value;
    double value = 0;
    try {
        value = vorn::TextToNumber(text);
    } catch (const vorn::EOverflow&) {
        actual = Outcome::Overflow;
    } catch (const vorn::EConvertError&) {
        actual = Outcome::NotANumber;
    } catch (const vorn::Exception&) {
        Fail("TextToNumber threw an exception other than EConvertError/EOverflow", text);
    }
    if (expected.outcome == Outcome::OverflowOrNotANumber) {
        if (actual == Outcome::Value) {
            Fail("TextToNumber accepted a value at the top of the extended range", text);
        }
        return;
    }
    if (actual != expected.outcome) {
        static const char* const names[] = {"not a number", "a value", "an overflow"};
        char what[96];
        std::snprintf(what, sizeof what, "TextToNumber gave %s where the grammar gives %s",
                      names[static_cast<int>(actual)], names[static_cast<int>(expected.outcome)]);
        Fail(what, text);
    }
    if (actual == Outcome::Value && std::memcmp(&value, &expected.value, sizeof value) != 0) {
        Fail("TextToNumber disagrees with from_chars", text);
    }
}

void CheckNumberText(double value, char separator) {
    const std::string text = vorn::NumberText(value);
    char shown[64];
    std::snprintf(shown, sizeof shown, "%a", value);
    const std::string context = text + "  of  " + shown;
    if (std::isnan(value)) {
        if (text != "NAN") {
            Fail("NaN not written as NAN", context);
        }
        return;
    }
    if (std::isinf(value)) {
        if (text != (value > 0 ? "INF" : "-INF")) {
            Fail("infinity not written as INF", context);
        }
        return;
    }
    if (value == 0) {
        if (text != "0") {
            Fail("zero not written as 0", context);
        }
        return;
    }
    if (const std::string fault = vorn::testing::FaultOfNumberText(value, text, separator);
        !fault.empty()) {
        Fail(fault.c_str(), context);
    }
    std::string pointed = text;
    std::replace(pointed.begin(), pointed.end(), separator, '.');
    const double reread = std::strtod(pointed.c_str(), nullptr);

    // The program's own texts are field texts too: they read back to the same double, or
    // overflow where the rounded text lies beyond the largest double.
    try {
        const double again = vorn::TextToNumber(text);
        if (std::memcmp(&again, &reread, sizeof again) != 0) {
            Fail("TextToNumber and strtod disagree on a NumberText text", context);
        }
    } catch (const vorn::EOverflow&) {
        if (!std::isinf(reread)) {
            Fail("TextToNumber overflowed on a NumberText text", context);
        }
    } catch (const vorn::Exception&) {
        Fail("TextToNumber rejected a NumberText text", context);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const char separator = size % 2 == 0 ? '.' : ',';
    vorn::SetDecimalSeparator(separator);
    CheckTextToNumber(text, separator);
    if (size >= sizeof(double)) {
        double value = 0;
        std::memcpy(&value, data, sizeof value);
        CheckNumberText(value, separator);
    }
    return 0;
}

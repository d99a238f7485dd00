/*
 * Reads a number in two stages: Canonical checks the text against the accepted form and rewrites
 * it with '.' as separator, then the C library converts the result under a fixed C locale. The
 * process locale therefore has no influence, and forms such as "inf" or hexadecimal, which strtod
 * would take, are refused beforehand.
 */
#include "calc/TextToNumber.h"

#include "calc/DecimalSeparator.h"
#include "calc/Exception.h"
#include "calc/Messages.h"
#include "text/FillMessage.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <optional>
#include <string>

namespace vorn {

namespace {

constexpr int ExponentReadLimit = 500;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The text rewritten in the C locale's form ("-123.45e-6"), or nothing when it is not a number.
std::optional<std::string> Canonical(std::string_view text, char separator) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') {
        ++i;
    }
    std::string out;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') {
            out += '-';
        }
        ++i;
    }
    std::string integerDigits;
    while (i < n && IsDigit(text[i])) {
        integerDigits += text[i++];
    }
    bool hasSeparator = false;
    std::string fractionDigits;
    if (i < n && text[i] == separator) {
        hasSeparator = true;
        ++i;
        while (i < n && IsDigit(text[i])) {
            fractionDigits += text[i++];
        }
    }
    // A separator alone passes: "." becomes "0.0e0" and reads as 0.
    if (integerDigits.empty() && fractionDigits.empty() && !hasSeparator) {
        return std::nullopt;
    }
    int exponent = 0;
    bool exponentNegative = false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            exponentNegative = text[i] == '-';
            ++i;
        }
        // The limit also keeps the int from overflowing, as the largest exponent it can reach is
        // 4999. In "1e5000" reading stops at 500, and the last 0 is left over to fail the end test
        // below. An "e" with no digits after it counts as exponent 0, so "1e" reads as 1.
        while (i < n && IsDigit(text[i]) && exponent < ExponentReadLimit) {
            exponent = exponent * 10 + (text[i++] - '0');
        }
    }
    while (i < n && text[i] == ' ') {
        ++i;
    }
    if (i != n) {
        return std::nullopt;
    }
    // With ',' as separator, " -12,5E-3" comes out as "-12.5e-3".
    out += integerDigits.empty() ? "0" : integerDigits;
    out += '.';
    out += fractionDigits.empty() ? "0" : fractionDigits;
    out += exponentNegative ? "e-" : "e";
    out += std::to_string(exponent);
    return out;
}

// Created on first use and kept for the life of the process.
locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
}

[[noreturn]] void ThrowNotANumber(std::string_view text) {
    throw EConvertError(text::FillAll(messages::NotANumber, {text}));
}

} // namespace

double TextToNumber(std::string_view text) {
    const std::optional<std::string> canonical = Canonical(text, DecimalSeparator());
    if (!canonical) {
        ThrowNotANumber(text);
    }
    // glibc's strtod is correctly rounded, subnormals included.
    const double value = strtod_l(canonical->c_str(), nullptr, CLocale());
    // Canonical lets through nothing but digits, so an infinity here means a value out of range:
    // "1e400" still fits the extended format and overflows, while "1e4999" does not and is
    // reported as not a number.
    if (std::isinf(value)) {
        // Beyond the double range: still a number if the extended format holds it, and then the
        // rounding to double overflows.
        const long double wide = strtold_l(canonical->c_str(), nullptr, CLocale());
        if (std::isinf(wide)) {
            ThrowNotANumber(text);
        }
        throw EOverflow();
    }
    return value;
}

} // namespace vorn

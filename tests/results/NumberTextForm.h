#pragma once

// The rules every text of NumberText keeps, checked from the outside: shared by the unit tests
// and the fuzz target.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace vorn::testing {

// The decimal exponent k of a finite non-zero magnitude: 10^(k-1) <= a < 10^k.
inline int DecimalExponent(long double a) {
    int k = static_cast<int>(std::floor(std::log10(a))) + 1;
    if (std::pow(10.0L, k - 1) > a) {
        --k;
    } else if (std::pow(10.0L, k) <= a) {
        ++k;
    }
    return k;
}

// Checks the text of a finite non-zero value written with `separator`; returns an explanation of
// the first fault found, or an empty string.
inline std::string FaultOfNumberText(double value, const std::string& text, char separator) {
    if (text.empty() || text.size() > 22) {
        return "length out of 1..22";
    }
    std::string pointed = text;
    for (char& c : pointed) {
        if (c == '+') {
            return "plus sign";
        }
        if (c == '.' || c == ',') {
            if (c != separator) {
                return "a separator other than the decimal separator";
            }
            c = '.';
        }
    }
    const std::size_t e = pointed.find('E');
    const std::string mantissa = pointed.substr(0, e);
    if (e != std::string::npos) {
        std::size_t first = e + 1;
        if (first < pointed.size() && pointed[first] == '-') {
            ++first;
        }
        if (first >= pointed.size() || pointed[first] == '0') {
            return "missing exponent digits or leading zero in the exponent";
        }
    }
    if (mantissa.find('.') != std::string::npos &&
        (mantissa.back() == '.' || mantissa.back() == '0')) {
        return "trailing separator or trailing zero after it";
    }
    const std::string digits = mantissa.substr(mantissa[0] == '-' ? 1 : 0);
    if (digits.size() > 1 && digits[0] == '0' && digits[1] != '.') {
        return "leading zero";
    }
    const std::size_t firstSignificant = digits.find_first_not_of("0.");
    if (firstSignificant == std::string::npos) {
        return "no significant digit";
    }
    const auto significantDigits = std::count_if(digits.begin() + firstSignificant, digits.end(),
                                                 [](char c) { return c != '.'; });
    if (significantDigits > 15) {
        return "more than 15 significant digits";
    }

    char* stop = nullptr;
    const double reread = std::strtod(pointed.c_str(), &stop);
    if (*stop != '\0') {
        return "not a number";
    }
    const double magnitude = std::fabs(reread);
    if ((e != std::string::npos) != (magnitude < 1e-4 || magnitude >= 1e15)) {
        return "wrong choice between fixed-point and exponent form";
    }
    if (std::signbit(reread) != std::signbit(value)) {
        return "wrong sign";
    }
    // Half a unit in the 15th digit is the rounding itself; the 18-digit intermediate may lie a
    // unit or so off in its last digit (a thousandth of the 15th), which can push a 16th digit
    // just below 5 up to 5. The distance is taken from the text read as a long double, so that
    // no rounding to double blurs it and the texts of the largest doubles, which lie beyond the
    // double range, are measured as well.
    const long double textValue = std::strtold(pointed.c_str(), nullptr);
    const long double unit =
        std::pow(10.0L, DecimalExponent(std::fabs(static_cast<long double>(value))) - 15);
    if (std::fabs(textValue - value) > 0.502L * unit) {
        return "value off by more than half a unit in the 15th digit";
    }
    return "";
}

} // namespace vorn::testing

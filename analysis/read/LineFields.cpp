#include "analysis/read/LineFields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace vorn::analysis {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Blanks go first so that quotes inside padding are found; blanks within the quotes stay. A lone
// quote is kept, as one character cannot be a pair.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
        s = s.substr(1, s.size() - 2);
    }
    return s;
}

// Empty fields are kept, so columns hold their positions: "1;;2" gives three fields, and an empty
// line gives one empty field.
std::vector<std::string_view> CutAt(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = line.find(separator, start);
        // On the last field end is npos, and substr clamps the oversized length to the rest of the
        // line.
        fields.push_back(Trimmed(line.substr(start, end - start)));
        if (end == std::string_view::npos) {
            return fields;
        }
        start = end + 1;
    }
}

// A run of blanks counts as one separator, so no empty field arises from padding and a blank line
// gives no fields.
std::vector<std::string_view> CutAtBlanks(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) {
            ++i;
        }
        if (i > start) {
            fields.push_back(Trimmed(line.substr(start, i - start)));
        }
    }
    return fields;
}

} // namespace

// A decimal of at most 19 digits whose value is an integer below 2^53 times a power of ten of at
// most 22 in size (most measured numbers: "300.0000", "1.39218e-08") is that integer multiplied
// or divided by the power, both of them exact doubles: one correctly rounded operation, the
// double nearest to the decimal, which is what from_chars gives too (Clinger's fast path).
// Anything else, or anything this does not recognise, is left to from_chars: false.
bool ShortDecimalAt(const char*& at, const char* const end, double& value) {
    static constexpr double PowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr std::uint64_t ExactIntegers = std::uint64_t{1} << 53;
    const char* p = at;
    const bool negative = p != end && *p == '-';
    p += negative ? 1 : 0;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::uint64_t digits = 0;
    int digitCount = 0;
    int exponent = 0;
    const char* const integerStart = p;
    while (p != end && isDigit(*p)) {
        digits = digits * 10 + static_cast<std::uint64_t>(*p++ - '0');
        ++digitCount;
    }
    bool anyDigit = p != integerStart;
    if (p != end && *p == '.') {
        const char* const fractionStart = ++p;
        while (p != end && isDigit(*p)) {
            digits = digits * 10 + static_cast<std::uint64_t>(*p++ - '0');
            ++digitCount;
        }
        exponent = -static_cast<int>(p - fractionStart);
        anyDigit = anyDigit || p != fractionStart;
    }
    if (!anyDigit || digitCount > 19) {
        return false;
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negativeExponent = p != end && *p == '-';
        p += p != end && (*p == '-' || *p == '+') ? 1 : 0;
        const char* const exponentStart = p;
        int written = 0;
        while (p != end && isDigit(*p) && p - exponentStart < 4) {
            written = written * 10 + (*p++ - '0');
        }
        if (p == exponentStart || (p != end && isDigit(*p))) {
            return false;
        }
        exponent += negativeExponent ? -written : written;
    }
    if (digits >= ExactIntegers || exponent < -22 || exponent > 22) {
        return false;
    }
    const double magnitude = exponent < 0 ? static_cast<double>(digits) / PowersOfTen[-exponent]
                                          : static_cast<double>(digits) * PowersOfTen[exponent];
    value = negative ? -magnitude : magnitude;
    at = p;
    return true;
}

LineFields SplitLine(std::string_view line, char localeDecimalSeparator, bool forceBlanks) {
    if (forceBlanks) {
        return {CutAtBlanks(line), true};
    }
    // The order of these tests matters: a semicolon or tab settles the separator, which leaves any
    // comma free to be a decimal sign.
    if (line.find(';') != std::string_view::npos) {
        return {CutAt(line, ';'), true};
    }
    if (line.find('\t') != std::string_view::npos) {
        // Tab-separated files are often padded with more tabs or blanks to line up columns.
        return {CutAtBlanks(line), true};
    }
    if (line.find(',') != std::string_view::npos) {
        if (localeDecimalSeparator == ',') {
            std::vector<std::string_view> blankFields = CutAtBlanks(line);
            bool commaEndsAField = false;
            for (const std::string_view field : blankFields) {
                // A comma at the end of a field marks a separator followed by a blank: "273, 9" is
                // cut at the comma, while "273,5 9,0" is cut at the blank.
                commaEndsAField = commaEndsAField || field.ends_with(',');
            }
            if (blankFields.size() >= 2 && !commaEndsAField) {
                return {std::move(blankFields), true};
            }
        }
        return {CutAt(line, ','), false};
    }
    return {CutAtBlanks(line), false};
}

namespace {

bool ShortDecimal(std::string_view text, double& value) {
    const char* at = text.data();
    return ShortDecimalAt(at, text.data() + text.size(), value) && at == text.data() + text.size();
}

// The number of a field whose decimal separator, if any, is a point.
FieldNumber ParsePointField(std::string_view text) {
    double quick = 0;
    if (ShortDecimal(text, quick)) {
        return {NumberStatus::Number, quick};
    }
    const char* first = text.data();
    const char* const last = text.data() + text.size();
    // from_chars takes a minus but no plus.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && (*first == '-' || *first == '+')) {
            return {};
        }
    }
    if (first == last) {
        return {};
    }
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (end != last) {
        return {};
    }
    if (error == std::errc::result_out_of_range) {
        // Out of range either way: a negative exponent means the value is below the smallest
        // subnormal, which is zero for a measured point; otherwise it is beyond the largest
        // double.
        const std::size_t exponent = text.find_first_of("eE");
        const bool tiny = exponent != std::string_view::npos && exponent + 1 < text.size() &&
                          text[exponent + 1] == '-';
        return tiny ? FieldNumber{NumberStatus::Number, 0.0} : FieldNumber{NumberStatus::NotFinite};
    }
    if (error != std::errc()) {
        return {};
    }
    if (!std::isfinite(value)) {
        return {NumberStatus::NotFinite};
    }
    return {NumberStatus::Number, value};
}

// A decimal comma becomes the point that from_chars reads, in a copy.
[[gnu::noinline]] FieldNumber ParseCommaField(std::string_view field) {
    constexpr std::size_t ShortField = 64;
    char shortCopy[ShortField];
    std::string longCopy;
    char* copy = shortCopy;
    if (field.size() > ShortField) {
        longCopy.resize(field.size());
        copy = longCopy.data();
    }
    std::replace_copy(field.begin(), field.end(), copy, ',', '.');
    return ParsePointField(std::string_view(copy, field.size()));
}

} // namespace

FieldNumber ParseField(std::string_view field, bool decimalComma) {
    if (decimalComma && field.find(',') != std::string_view::npos) {
        return ParseCommaField(field);
    }
    return ParsePointField(field);
}

} // namespace vorn::analysis

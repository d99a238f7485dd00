/*
 * Cuts a line of text into fields and turns single fields into numbers. SplitLine picks the
 * separator from the characters the line contains and reports whether a comma is then a decimal
 * sign; that flag is meant to be passed on to ParseField with each field. The fields are views
 * into the caller's line, so the line must outlive them.
 */
#include "analysis/read/LineFields.h"

#include <charconv>
#include <cmath>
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

// Works on a copy because the comma has to be replaced and the view is read-only.
FieldNumber ParseField(std::string_view field, bool decimalComma) {
    std::string text(field);
    if (decimalComma) {
        for (char& c : text) {
            if (c == ',') {
                c = '.';
            }
        }
    }
    const char* first = text.data();
    const char* const last = text.data() + text.size();
    // from_chars takes a minus but no plus.
    if (first != last && *first == '+') {
        ++first;
        // Without this check "+-5" would pass as -5, since from_chars accepts the minus after the
        // skipped plus.
        if (first != last && (*first == '-' || *first == '+')) {
            return {};
        }
    }
    if (first == last) {
        return {};
    }
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // Leftover characters reject the field, so "12K" is not a number, nor is "1,234,5" with
    // decimal commas.
    if (end != last) {
        return {};
    }
    if (error == std::errc::result_out_of_range) {
        // Out of range either way: a negative exponent means the value is below the smallest
        // subnormal, which is zero for a measured point; otherwise it is beyond the largest
        // double.
        const std::size_t exponent = text.find_first_of("eE");
        const bool tiny = exponent != std::string::npos && exponent + 1 < text.size() &&
                          text[exponent + 1] == '-';
        // So "1e-400" becomes 0, while "1e400" is NotFinite.
        return tiny ? FieldNumber{NumberStatus::Number, 0.0} : FieldNumber{NumberStatus::NotFinite};
    }
    if (error != std::errc()) {
        return {};
    }
    // from_chars also accepts the words "inf" and "nan", which are caught here.
    if (!std::isfinite(value)) {
        return {NumberStatus::NotFinite};
    }
    return {NumberStatus::Number, value};
}

} // namespace vorn::analysis

#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace vorn::analysis {

// One line of a measured file cut into fields, with the rule for its numbers.
struct LineFields {
    std::vector<std::string_view> fields; // blanks around them and one pair of quotes removed
    bool decimalComma = false;            // ',' is read as the decimal separator
};

// Cuts a line into fields: at semicolons, else at runs of tabs and blanks when the line has a
// tab, else at commas, else at runs of blanks. A decimal comma goes with semicolons and tabs; with
// commas only when the user's decimal separator is ',' and blanks cut the line into two or more
// fields ("273,5 9,0" in a German locale), which then separate the fields. `forceBlanks` cuts at
// blanks with a decimal comma whatever the line holds (Vorn's saved files, written with the
// locale's separator between blank-separated columns).
LineFields SplitLine(std::string_view line, char localeDecimalSeparator, bool forceBlanks = false);

enum class NumberStatus { Number, NotANumber, NotFinite };

struct FieldNumber {
    NumberStatus status = NumberStatus::NotANumber;
    double value = 0;
};

// A field as a number: an optional sign, digits with '.' (or ',' when `decimalComma`), an
// optional exponent, nothing else. NaN, infinities and values beyond the double range are
// NotFinite; values below it become 0 or subnormal.
FieldNumber ParseField(std::string_view field, bool decimalComma);

// The value of the decimal at `at` (an optional minus, digits with an optional point, an optional
// exponent) when it is one that a single rounding turns into the double nearest to it, that
// ParseField gives too; `at` is then moved past it. False, with `at` where it was, for any other
// text, which ParseField still reads.
bool ShortDecimalAt(const char*& at, const char* end, double& value);

} // namespace vorn::analysis

#pragma once

#include <string_view>

namespace vorn {

// Reads a number the way the input fields are read. The accepted form, byte by byte:
//   blanks, an optional sign, digits with at most one decimal separator (at least one digit or
//   the separator), an optional exponent ("E"/"e", optional sign, digits), blanks, the end.
// Only the byte 20h counts as a blank; the separator is DecimalSeparator(). Exponent digits are
// read while the exponent so far is below 500, so "1e5000" is not a number.
// Throws EConvertError (messages::NotANumber with the text) for anything else, or for a value
// beyond the extended range; throws EOverflow for a value beyond the double range. A value below
// the double range becomes subnormal or zero. The result is the correctly rounded double.
double TextToNumber(std::string_view text);

} // namespace vorn

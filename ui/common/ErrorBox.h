#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace vorn {

// The error box's text: the exception's message with a full stop appended, unless the message is
// empty or ends in a control character, the blank or one of the characters "!" to "." (codes up
// to 2E hexadecimal). A message ending in a multibyte character always gets the full stop.
std::string ErrorBoxText(std::string_view message);

// What the error box shows of a text: all of it, or for a text of more than a thousand characters
// (a pasted novel in a field, quoted in the conversion message) its first and last hundred with
// "…" between, which a box can lay out at once. The message itself keeps the whole text.
QString ErrorBoxDisplayText(std::string_view text);

// The application title, the caption of the error box and of the progress display: the
// executable's file name cut at its first period, every letter after the first in lower case
// ("CALC.V2.EXE" gives "Calc", "vorn" stays "vorn").
QString ApplicationTitle(const QString& executableFileName);

// The running executable's file name without its folder; the caption of the range-error report.
QString ExecutableFileName();

} // namespace vorn

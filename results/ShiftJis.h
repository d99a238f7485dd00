#pragma once

#include "text/IconvConverter.h"

#include <string>
#include <string_view>

namespace vorn {

// Converts UTF-8 texts to Shift-JIS (code page 932) with the C library's iconv, one piece after
// another, so that a long text can be converted line by line as it is produced. Nothing is
// replaced or dropped: a character that code page 932 cannot express is refused with EWriteError
// (messages::NotShiftJis) naming the first such character; a byte sequence that is not UTF-8 is
// named as U+FFFD.
class ShiftJisConverter {
public:
    // Throws EWriteError (messages::ShiftJisUnavailable) when the C library has no converter.
    // `charset` is the target's iconv name; only tests name one that does not exist.
    explicit ShiftJisConverter(const char* charset = "CP932");

    // Appends the Shift-JIS bytes of `utf8`, a text of whole characters, to `out`.
    void Append(std::string_view utf8, std::string& out);

private:
    text::IconvConverter converter_;
    // Whether the converter maps the 128 ASCII characters to themselves, as code page 932 does;
    // then pure ASCII text, such as every data line, is copied without a call to iconv.
    bool asciiUnchanged_ = false;
};

// The whole text converted at once.
std::string ToShiftJis(std::string_view utf8);

} // namespace vorn

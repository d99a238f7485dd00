#pragma once

#include <string>
#include <string_view>

namespace vorn {

// The Shift-JIS (code page 932) bytes of a UTF-8 text, converted by the C library's iconv.
// Nothing is replaced or dropped: a text with a character that code page 932 cannot express is
// refused with EWriteError ("Shift-JIS で保存できない文字があります: <char> (U+XXXX)") naming the
// first such character; a byte sequence that is not UTF-8 is named as U+FFFD. EWriteError
// ("ストリームへの書き込みエラー") when the converter itself is not available.
std::string ToShiftJis(std::string_view utf8);

} // namespace vorn

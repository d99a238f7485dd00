/*
 * Converts UTF-8 to Shift-JIS through iconv, with a shortcut that copies pure ASCII once the
 * constructor has shown this to be equivalent. A piece is appended whole or not at all.
 */
#include "results/ShiftJis.h"

#include "calc/Messages.h"
#include "results/FileErrors.h"
#include "results/Messages.h"
#include "text/FillMessage.h"
#include "text/Utf8.h"

#include <algorithm>
#include <cstdio>

namespace vorn {

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

// `rest` starts at the first unconverted byte. The code is padded to at least four hex digits:
// U+00E9 gives "00E9", U+1F600 gives "1F600".
[[noreturn]] void ThrowNotShiftJis(std::string_view rest) {
    const char32_t code = text::LeadingCodePoint(rest).value_or(ReplacementCharacter);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(code));
    throw EWriteError(text::FillAll(messages::NotShiftJis, {text::Utf8(code), hex}));
}

} // namespace

ShiftJisConverter::ShiftJisConverter(const char* charset) : converter_(charset, "UTF-8") {
    if (!converter_.Opened()) {
        throw EWriteError(messages::ShiftJisUnavailable);
    }
    // The flag is still false during this trial, so the 128 characters really pass through iconv
    // instead of taking the shortcut being tested.
    std::string ascii;
    for (int c = 0; c < 0x80; ++c) {
        ascii += static_cast<char>(c);
    }
    std::string converted;
    Append(ascii, converted);
    asciiUnchanged_ = converted == ascii;
}

void ShiftJisConverter::Append(std::string_view utf8, std::string& out) {
    if (asciiUnchanged_ &&
        std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; })) {
        out.append(utf8);
        return;
    }
    // `out` may already hold earlier pieces, so a failure cuts it back to this length rather than
    // clearing it.
    const std::size_t start = out.size();
    const std::size_t converted = converter_.Append(utf8, out);
    if (converted < utf8.size()) {
        // A character without a code, or bytes that are not UTF-8, or a sequence cut off at the
        // end of the text: nothing of this piece is kept.
        out.resize(start);
        ThrowNotShiftJis(utf8.substr(converted));
    }
}

std::string ToShiftJis(std::string_view utf8) {
    std::string out;
    ShiftJisConverter().Append(utf8, out);
    return out;
}

} // namespace vorn

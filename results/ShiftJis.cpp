#include "results/ShiftJis.h"

#include "calc/Messages.h"
#include "results/FileErrors.h"
#include "results/Messages.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

namespace vorn {

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

// The code point of the well-formed UTF-8 sequence at the start of `s` (no overlong forms, no
// surrogates, nothing above U+10FFFF), used only to name the character iconv stopped at.
std::optional<char32_t> LeadingCodePoint(std::string_view s) {
    if (s.empty()) {
        return std::nullopt;
    }
    const auto lead = static_cast<unsigned char>(s[0]);
    std::size_t length;
    char32_t code;
    char32_t smallest;
    if (lead < 0x80) {
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    if (s.size() < length) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(s[i]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        code = (code << 6) | (next & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (code < smallest || code > 0x10FFFF || surrogate) {
        return std::nullopt;
    }
    return code;
}

std::string Utf8(char32_t code) {
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

[[noreturn]] void ThrowNotShiftJis(std::string_view rest) {
    const char32_t code = LeadingCodePoint(rest).value_or(ReplacementCharacter);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(code));
    const std::string named = messages::Fill(messages::NotShiftJis, Utf8(code));
    throw EWriteError(messages::Fill(named, hex));
}

} // namespace

ShiftJisConverter::ShiftJisConverter(const char* charset) : handle_(iconv_open(charset, "UTF-8")) {
    if (handle_ == reinterpret_cast<iconv_t>(-1)) {
        throw EWriteError(messages::ShiftJisUnavailable);
    }
    std::string ascii;
    for (int c = 0; c < 0x80; ++c) {
        ascii += static_cast<char>(c);
    }
    std::string converted;
    Append(ascii, converted);
    asciiUnchanged_ = converted == ascii;
}

ShiftJisConverter::~ShiftJisConverter() {
    iconv_close(handle_);
}

void ShiftJisConverter::Append(std::string_view utf8, std::string& out) {
    if (asciiUnchanged_ &&
        std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; })) {
        out.append(utf8);
        return;
    }
    // Every character takes one or two bytes in code page 932 and at least one in UTF-8, so twice
    // the input is enough; E2BIG is still handled rather than assumed away.
    const std::size_t start = out.size();
    out.resize(start + utf8.size() * 2);
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    std::size_t produced = start;
    while (inLeft > 0) {
        char* outAt = out.data() + produced;
        std::size_t outLeft = out.size() - produced;
        const std::size_t result = iconv(handle_, &in, &inLeft, &outAt, &outLeft);
        produced = out.size() - outLeft;
        if (result != static_cast<std::size_t>(-1)) {
            continue;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2 + 16);
        } else {
            // EILSEQ: a character without a code, or bytes that are not UTF-8; EINVAL: a
            // sequence cut off at the end of the text. The converter starts afresh next time.
            out.resize(start);
            iconv(handle_, nullptr, nullptr, nullptr, nullptr);
            ThrowNotShiftJis(std::string_view(in, inLeft));
        }
    }
    out.resize(produced);
}

std::string ToShiftJis(std::string_view utf8) {
    std::string out;
    ShiftJisConverter().Append(utf8, out);
    return out;
}

} // namespace vorn

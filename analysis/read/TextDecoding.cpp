#include "analysis/read/TextDecoding.h"

#include <iconv.h>

#include <memory>

namespace vorn::analysis {

namespace {

constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t ExcerptBytes = 40;

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0: the byte ranges of
// Unicode's table of well-formed sequences, in which the second byte's range depends on the
// first (no overlong forms, no surrogates, nothing above U+10FFFF) and every later byte is
// 80-BF.
std::size_t Utf8SequenceLength(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (s.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

struct IconvCloser {
    void operator()(void* handle) const { iconv_close(static_cast<iconv_t>(handle)); }
};

// Code page 932 to UTF-8, or nothing when the bytes are not code page 932 either.
bool FromShiftJis(std::string_view bytes, std::string& out) {
    const iconv_t opened = iconv_open("UTF-8", "CP932");
    if (opened == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    const std::unique_ptr<void, IconvCloser> converter(opened);
    // A code page 932 character of one or two bytes becomes at most three UTF-8 bytes.
    out.assign(bytes.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* at = out.data();
    std::size_t outLeft = out.size();
    if (iconv(opened, &in, &inLeft, &at, &outLeft) == static_cast<std::size_t>(-1)) {
        return false;
    }
    out.resize(out.size() - outLeft);
    return true;
}

} // namespace

bool IsUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t length = Utf8SequenceLength(bytes);
        if (length == 0) {
            return false;
        }
        bytes.remove_prefix(length);
    }
    return true;
}

std::string DecodeMeasuredText(std::string_view bytes) {
    if (bytes.starts_with(Utf8ByteOrderMark)) {
        bytes.remove_prefix(Utf8ByteOrderMark.size());
    }
    if (IsUtf8(bytes)) {
        return std::string(bytes);
    }
    std::string converted;
    if (FromShiftJis(bytes, converted)) {
        return converted;
    }
    return std::string(bytes);
}

std::string PrintableExcerpt(std::string_view text) {
    std::string out;
    while (!text.empty() && out.size() < ExcerptBytes) {
        const std::size_t length = Utf8SequenceLength(text);
        const auto lead = static_cast<unsigned char>(text[0]);
        if (length == 0 || lead < 0x20 || lead == 0x7F) {
            out += '?';
            text.remove_prefix(1);
        } else {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    if (!text.empty()) {
        out += "...";
    }
    return out;
}

} // namespace vorn::analysis

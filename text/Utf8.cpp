/*
 * Measures, checks, decodes and encodes UTF-8, with no state kept between calls.
 * Utf8SequenceLength holds the rules for well-formed input: IsUtf8 steps through a text by the
 * lengths it returns, and LeadingCodePoint decodes only what it has accepted. Utf8 goes the other
 * way without consulting it.
 */
#include "text/Utf8.h"

#include <cstdint>
#include <cstring>

namespace vorn::text {

// The byte ranges of Unicode's table of well-formed sequences (The Unicode Standard, 3.9), in
// which the second byte's range depends on the first and every later byte is 80-BF.
std::size_t Utf8SequenceLength(std::string_view s) {
    if (s.empty()) {
        return 0;
    }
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
        // E0 80 80 would be an overlong U+0000 and ED A0 80 the surrogate U+D800; narrowing the
        // second byte shuts out both kinds.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 90 80 80 is U+10000, the first to need four bytes; F4 8F BF BF is U+10FFFF, the last.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size test comes first: it keeps byte(1) and the loop below inside a truncated sequence.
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

// Text is mostly ASCII: eight bytes without a high bit are passed over at once.
bool IsUtf8(std::string_view bytes) {
    constexpr std::uint64_t HighBits = 0x8080808080808080u;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::uint64_t word = 0;
        if (bytes.size() - at >= sizeof word) {
            std::memcpy(&word, bytes.data() + at, sizeof word);
            // The mask tests the same bit in each byte, so the machine's byte order does not
            // matter.
            if ((word & HighBits) == 0) {
                at += sizeof word;
                continue;
            }
        }
        const std::size_t length = Utf8SequenceLength(bytes.substr(at));
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::optional<char32_t> LeadingCodePoint(std::string_view s) {
    const std::size_t length = Utf8SequenceLength(s);
    if (length == 0) {
        return std::nullopt;
    }
    // The lead byte keeps 7, 5, 4 or 3 bits; every later byte 6.
    static constexpr unsigned char LeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    // For E3 81 82 the code grows from 0x3 to 0xC1 to 0x3042.
    char32_t code = static_cast<unsigned char>(s[0]) & LeadBits[length];
    for (std::size_t i = 1; i < length; ++i) {
        code = (code << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    }
    return code;
}

// Picks the shortest form by value, so U+3042 gives E3 81 82. The range is not checked: surrogates
// and values above U+10FFFF are the caller's to exclude.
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

} // namespace vorn::text

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::text {

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0 when there is none:
// no overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view s);

bool IsUtf8(std::string_view bytes);

// The code point of the well-formed sequence at the start of `s`.
std::optional<char32_t> LeadingCodePoint(std::string_view s);

// The UTF-8 bytes of a code point.
std::string Utf8(char32_t code);

} // namespace vorn::text

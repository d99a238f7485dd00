/*
 * Turns a measured file's bytes into UTF-8 text and cuts excerpts of fields for messages. The
 * overload that returns a view makes the choice between the bytes and their conversion; the other
 * wraps it and gives back a string of its own.
 */
#include "analysis/read/TextDecoding.h"

#include "text/IconvConverter.h"
#include "text/Utf8.h"

namespace vorn::analysis {

namespace {

constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t ExcerptBytes = 40;

// Code page 932 to UTF-8, or nothing when the bytes are not code page 932 either.
bool FromShiftJis(std::string_view bytes, std::string& out) {
    text::IconvConverter converter("UTF-8", "CP932");
    return converter.Opened() && converter.Append(bytes, out) == bytes.size();
}

} // namespace

std::string DecodeMeasuredText(std::string_view bytes) {
    std::string converted;
    const std::string_view text = DecodeMeasuredText(bytes, converted);
    // Equal data pointers mean that the view lies in `converted`; otherwise it lies in `bytes` and
    // is copied.
    return text.data() == converted.data() ? converted : std::string(text);
}

std::string_view DecodeMeasuredText(std::string_view bytes, std::string& converted) {
    if (bytes.starts_with(Utf8ByteOrderMark)) {
        bytes.remove_prefix(Utf8ByteOrderMark.size());
    }
    converted.clear();
    // When the conversion fails, the result still views `bytes`, so a caller reads the returned
    // view and not `converted`.
    if (!text::IsUtf8(bytes) && FromShiftJis(bytes, converted)) {
        return converted;
    }
    return bytes;
}

std::string PrintableExcerpt(std::string_view field) {
    std::string out;
    while (!field.empty() && out.size() < ExcerptBytes) {
        const std::size_t length = text::Utf8SequenceLength(field);
        const auto lead = static_cast<unsigned char>(field[0]);
        // Dropping a single byte lets the next round try for a character right behind a bad one.
        if (length == 0 || lead < 0x20 || lead == 0x7F) {
            out += '?';
            field.remove_prefix(1);
        } else {
            out.append(field.substr(0, length));
            field.remove_prefix(length);
        }
    }
    if (!field.empty()) {
        out += "...";
    }
    return out;
}

} // namespace vorn::analysis

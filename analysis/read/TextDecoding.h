#pragma once

#include <string>
#include <string_view>

namespace vorn::analysis {

// The text of a measured file as UTF-8: a UTF-8 byte-order mark is dropped; bytes that are not
// UTF-8 are taken as Shift-JIS (code page 932, the encoding of Vorn's own saved files and of
// many Japanese instruments) and converted by iconv. Bytes that are neither are kept as they
// are: the data lines are ASCII either way, and messages quote them through PrintableExcerpt.
std::string DecodeMeasuredText(std::string_view bytes);
// The same without a copy of a text that is UTF-8 already: the text is `bytes` less the mark, or
// the converted text put into `converted`.
std::string_view DecodeMeasuredText(std::string_view bytes, std::string& converted);

// A short, printable UTF-8 excerpt of a field for a message: at most 40 bytes, control bytes
// and bytes that are not UTF-8 shown as '?'.
std::string PrintableExcerpt(std::string_view text);

} // namespace vorn::analysis

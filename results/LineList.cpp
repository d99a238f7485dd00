/*
 * Both lists append through LineInsertion and so follow one rule. TextLineList looks at the end of
 * its text to find whether it is at a line start, while StreamedLineList, holding no text,
 * remembers this in a flag.
 */
#include "results/LineList.h"

namespace vorn {

namespace {
constexpr std::string_view LineBreak = "\r\n";
}

std::string LineInsertion(bool textEndsWithLineBreakOrIsEmpty, std::string_view line) {
    std::string inserted;
    inserted.reserve(line.size() + LineBreak.size());
    if (textEndsWithLineBreakOrIsEmpty) {
        inserted.append(line).append(LineBreak);
    } else {
        inserted.append(LineBreak).append(line);
    }
    return inserted;
}

void TextLineList::AppendLine(std::string_view line) {
    const bool atLineStart = text_.empty() || text_.ends_with(LineBreak);
    text_ += LineInsertion(atLineStart, line);
}

void StreamedLineList::AppendLine(std::string_view line) {
    const std::string added = LineInsertion(atLineStart_, line);
    // Updated even without a writer.
    atLineStart_ = added.ends_with(LineBreak);
    if (write_) {
        write_(added);
    }
}

} // namespace vorn

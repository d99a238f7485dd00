#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vorn {

// One list of result lines: a text in which every line is followed by CR LF. What a memo shows,
// what the user edits there and what Save writes are this one text, so the window puts its memos
// behind this interface and the core never keeps a copy of its own. The command-line tool's lists
// write each line out as it comes instead of holding it.
class LineList {
public:
    virtual ~LineList() = default;

    virtual void Clear() = 0;
    // Appends one line by the append rule (see LineInsertion).
    virtual void AppendLine(std::string_view line) = 0;
};

// What appending `line` adds to a text: the line and CR LF when the text is empty or ends with
// CR LF; otherwise (the user removed the final line break) CR LF and then the line, so the text
// still ends without a break and the next append does the same.
std::string LineInsertion(bool textEndsWithLineBreakOrIsEmpty, std::string_view line);

// A line list held in a plain string: the command-line tool's lists, and the tests'.
class TextLineList final : public LineList {
public:
    TextLineList() = default;
    explicit TextLineList(std::string text) : text_(std::move(text)) {}

    // The whole text, UTF-8, lines separated by CR LF.
    std::string Text() const { return text_; }
    void Clear() override { text_.clear(); }
    void AppendLine(std::string_view line) override;

private:
    std::string text_;
};

// A line list that keeps nothing: each append hands what it adds to the text (the line and its
// CR LF, by the append rule) to `write` at once, so a listing of any length streams through in
// constant memory. Without a `write` the lines are dropped. Clear starts a new text; what was
// written before it is out already.
class StreamedLineList final : public LineList {
public:
    using Writer = std::function<void(std::string_view added)>;

    explicit StreamedLineList(Writer write = {}) : write_(std::move(write)) {}

    void Clear() override { atLineStart_ = true; }
    void AppendLine(std::string_view line) override;

private:
    Writer write_;
    bool atLineStart_ = true;
};

} // namespace vorn

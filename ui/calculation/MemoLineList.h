#pragma once

#include "results/LineList.h"

#include <QString>

#include <string>

class QPlainTextEdit;

namespace vorn {

// A line list that is the text of a memo, so that what the memo shows, what the user edits there
// and what Save writes are one text. The memo holds its lines with '\n' (Qt's paragraph
// separators); the list presents them with CR LF.
//
// Inserting into a QPlainTextEdit line by line costs far more than inserting the same text at
// once, and a Run appends two lines per point. Appended lines therefore wait in a pending text
// until Flush(), which the window calls when a command returns or before it opens a dialog:
// nothing repaints in between, so the user never sees the difference, and Text() and the append
// rule include the pending lines.
class MemoLineList final : public LineList {
public:
    explicit MemoLineList(QPlainTextEdit& memo) : memo_(memo) {}

    // The memo's whole text, UTF-8, lines separated by CR LF.
    std::string Text() const;
    void Clear() override;
    void AppendLine(std::string_view line) override;

    // Inserts the pending lines at the end of the memo and leaves its cursor after them.
    void Flush();

private:
    // QTextDocument keeps a tree node and a layout for each paragraph, which makes a memo of a
    // million one-line paragraphs slow to fill and heavy to hold. The lines of a flush therefore
    // go in as paragraphs of up to this many lines, joined by line separators (U+2028), which the
    // memo shows and edits as line breaks like any other and the list reads as CR LF. A flush
    // always ends its last paragraph, so no paragraph grows beyond this across flushes.
    static constexpr int LinesPerParagraph = 16;

    QString PendingAsParagraphs() const;
    bool EndsWithLineBreakOrIsEmpty() const;

    QPlainTextEdit& memo_;
    std::string pending_;
};

} // namespace vorn

#include "ui/calculation/MemoLineList.h"

#include <QPlainTextEdit>
#include <QTextBlock>

namespace vorn {

namespace {

// Between paragraphs the document holds U+2029; Shift+Enter puts a U+2028 line separator into a
// paragraph. Both are line breaks of the memo and become CR LF.
bool IsLineBreak(QChar c) {
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

} // namespace

std::string MemoLineList::Text() const {
    // toRawText, unlike toPlainText, leaves no-break spaces as they are. The document never holds
    // a '\n' of its own (inserting one starts a paragraph), so it can stand for the breaks.
    QString raw = memo_.document()->toRawText();
    for (QChar& c : raw) {
        if (IsLineBreak(c)) {
            c = QLatin1Char('\n');
        }
    }
    const QByteArray utf8 = raw.toUtf8();
    std::string text;
    text.reserve(static_cast<std::size_t>(utf8.size()) * 11 / 10 + pending_.size());
    for (const char c : utf8) {
        if (c == '\n') {
            text += '\r';
        }
        text += c;
    }
    text += pending_;
    return text;
}

void MemoLineList::Clear() {
    pending_.clear();
    memo_.clear();
}

void MemoLineList::AppendLine(std::string_view line) {
    pending_ += LineInsertion(EndsWithLineBreakOrIsEmpty(), line);
}

bool MemoLineList::EndsWithLineBreakOrIsEmpty() const {
    if (!pending_.empty()) {
        return pending_.ends_with("\r\n");
    }
    const QTextDocument& document = *memo_.document();
    // characterCount() includes the separator that closes the last paragraph.
    const int count = document.characterCount();
    return count <= 1 || IsLineBreak(document.characterAt(count - 2));
}

QString MemoLineList::PendingAsParagraphs() const {
    QString text = QString::fromUtf8(pending_.data(), static_cast<qsizetype>(pending_.size()));
    QString paragraphs;
    paragraphs.reserve(text.size());
    const qsizetype lastBreak = text.lastIndexOf(QLatin1String("\r\n"));
    int linesInParagraph = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\r') && i + 1 < text.size() &&
            text[i + 1] == QLatin1Char('\n')) {
            const bool endsParagraph = ++linesInParagraph == LinesPerParagraph || i == lastBreak;
            paragraphs += endsParagraph ? QChar::ParagraphSeparator : QChar::LineSeparator;
            if (endsParagraph) {
                linesInParagraph = 0;
            }
            ++i;
        } else {
            paragraphs += text[i];
        }
    }
    return paragraphs;
}

void MemoLineList::Flush() {
    if (pending_.empty()) {
        return;
    }
    QTextDocument& document = *memo_.document();
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    // The appended lines are no step of the user's that Undo could take back: like a program's
    // replacement of the selection in a standard edit control, they end the undo history.
    document.setUndoRedoEnabled(false);
    cursor.insertText(PendingAsParagraphs());
    document.setUndoRedoEnabled(true);
    pending_.clear();
    memo_.setTextCursor(cursor);
}

} // namespace vorn

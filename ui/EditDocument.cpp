#include "EditDocument.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace tabledoc::ui {

EditDocument::EditDocument(QPlainTextEdit& edit) : m_edit(edit) {}

bool EditDocument::endsInLineEnd() const
{
    // The last paragraph is empty exactly when the text is empty or ends in a line end.
    const QString last = m_edit.document()->lastBlock().text();
    return last.isEmpty() || last.back() == QChar::LineSeparator;
}

void EditDocument::appendLine(std::string_view text)
{
    const bool inRun = m_depth > 0;
    const bool lineEnded = inRun ? m_pendingEndsInLineEnd : endsInLineEnd();
    QString lines = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (lineEnded) {
        lines += QChar::ParagraphSeparator;
    } else {
        lines.prepend(QChar::ParagraphSeparator);
        m_pendingEndsInLineEnd = text.empty() || text.back() == '\n' || text.back() == '\r';
    }
    if (inRun) {
        // A run goes in as one insertion: one change for the layout to follow, not one a line.
        m_pending += lines;
        return;
    }
    insertAtEnd(lines);
}

void EditDocument::insertAtEnd(const QString& lines)
{
    QTextCursor cursor(m_edit.document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // CR LF, CR and LF inside the text each start a new paragraph.
    cursor.insertText(lines);
    cursor.endEditBlock();
}

void EditDocument::beginAppending()
{
    if (m_depth++ == 0) {
        m_pending.clear();
        m_pendingEndsInLineEnd = endsInLineEnd();
        m_run = QTextCursor(m_edit.document());
        m_run.beginEditBlock();
    }
}

void EditDocument::endAppending()
{
    if (m_depth == 0)
        return;
    --m_depth;
    // Each bracketed part (a page) goes in when it ends, so the cost of a long run is spread
    // over it; the run's one edit block keeps it all one step to undo.
    QString lines;
    lines.swap(m_pending);
    if (!lines.isEmpty()) {
        m_run.movePosition(QTextCursor::End);
        m_run.insertText(lines);
    }
    if (m_depth == 0) {
        m_run.endEditBlock();
        m_run = QTextCursor();
    }
}

void EditDocument::clear()
{
    QTextCursor cursor(m_edit.document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
}

int EditDocument::nextLinePosition() const
{
    // The end of the text, or past the paragraph break that goes in front of the next line.
    const int end = m_edit.document()->characterCount() - 1;
    return endsInLineEnd() ? end : end + 1;
}

void EditDocument::reveal(int position)
{
    const QTextDocument* document = m_edit.document();
    position = std::clamp(position, 0, document->characterCount() - 1);
    QTextCursor cursor(m_edit.document());
    cursor.setPosition(position);
    m_edit.setTextCursor(cursor);
    // The vertical scroll bar counts the lines of the layout.
    const QTextBlock block = document->findBlock(position);
    int line = block.firstLineNumber();
    if (const QTextLayout* layout = block.layout(); layout && layout->lineCount() > 0)
        line += layout->lineForTextPosition(position - block.position()).lineNumber();
    m_edit.verticalScrollBar()->setValue(line);
}

QByteArray EditDocument::text() const
{
    // The raw text keeps no-break spaces, which toPlainText() would turn into spaces, and comes
    // in one piece, unlike a walk over the paragraphs.
    return savedForm(m_edit.document()->toRawText());
}

QByteArray EditDocument::text(int from, int to) const
{
    QTextCursor cursor(m_edit.document());
    const int end = m_edit.document()->characterCount() - 1;
    cursor.setPosition(std::clamp(from, 0, end));
    cursor.setPosition(std::clamp(to, 0, end), QTextCursor::KeepAnchor);
    return savedForm(cursor.selectedText());
}

QByteArray EditDocument::savedForm(QString raw)
{
    // Every line end is a separator character; neither CR nor LF can stand in a paragraph.
    for (QChar& c : raw)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    const QByteArray lines = raw.toUtf8();
    QByteArray text(lines.size() + lines.count('\n'), Qt::Uninitialized);
    char* out = text.data();
    for (const char c : lines) {
        if (c == '\n')
            *out++ = '\r';
        *out++ = c;
    }
    return text;
}

} // namespace tabledoc::ui

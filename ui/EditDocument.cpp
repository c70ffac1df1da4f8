#include "EditDocument.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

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
    QString lines = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (endsInLineEnd())
        lines += QChar::ParagraphSeparator;
    else
        lines.prepend(QChar::ParagraphSeparator);
    QTextCursor cursor(m_edit.document());
    cursor.movePosition(QTextCursor::End);
    // CR LF, CR and LF inside the text each start a new paragraph.
    cursor.insertText(lines);
}

void EditDocument::beginAppending()
{
    if (m_depth++ == 0) {
        m_block = QTextCursor(m_edit.document());
        m_block.beginEditBlock();
    }
}

void EditDocument::endAppending()
{
    if (m_depth > 0 && --m_depth == 0) {
        m_block.endEditBlock();
        m_block = QTextCursor();
    }
}

void EditDocument::clear()
{
    QTextCursor cursor(m_edit.document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
}

QByteArray EditDocument::text() const
{
    const QTextDocument& document = *m_edit.document();
    QString whole;
    whole.reserve(document.characterCount() + document.blockCount());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            whole += QLatin1String("\r\n");
        // Block text, not toPlainText(): that would turn no-break spaces into spaces.
        QString line = block.text();
        if (line.contains(QChar::LineSeparator))
            line.replace(QChar::LineSeparator, QLatin1String("\r\n"));
        whole += line;
    }
    return whole.toUtf8();
}

} // namespace tabledoc::ui

// The document held by the edit area: the page writers append to it, the save commands
// take its whole text.
#pragma once

#include "Document.h"

#include <QByteArray>
#include <QString>
#include <QTextCursor>

class QPlainTextEdit;

namespace tabledoc::ui {

/// The text of an edit area as a document. Each line of the document is a paragraph of the
/// widget; the CR LF between lines exists only in the text that is saved.
class EditDocument : public doc::Document
{
public:
    explicit EditDocument(QPlainTextEdit& edit);

    /// Inserts at the end through a cursor, so the cost does not grow with the text held.
    void appendLine(std::string_view text) override;
    /// A bracketed run of appends joins the text at its end, as one undo step; each part
    /// bracketed inside it (a page of a run of tables) goes in as it ends.
    void beginAppending() override;
    void endAppending() override;

    /// Empties the text as one step that can be undone.
    void clear();

    /// The position in the text at which the next appended line will begin.
    int nextLinePosition() const;
    /// Puts the cursor at position and scrolls its line to the top of the view, or as near as
    /// the text's end allows.
    void reveal(int position);

    /// The whole text, UTF-8 without a byte-order mark, each line end written as CR LF.
    QByteArray text() const;
    /// The same of the text between two cursor positions.
    QByteArray text(int from, int to) const;
    /// Text as the edit area holds it (its line ends as separator characters), as saved.
    static QByteArray savedForm(QString raw);

private:
    bool endsInLineEnd() const;
    void insertAtEnd(const QString& lines);

    QPlainTextEdit& m_edit;
    int m_depth = 0;
    /// Holds the run's edit block open from its start to its end.
    QTextCursor m_run;
    QString m_pending;
    bool m_pendingEndsInLineEnd = true;
};

} // namespace tabledoc::ui

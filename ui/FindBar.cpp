/*
 * Searches the edit area's document and shows each match as the area's own selection, which also
 * serves as the starting point of the next search. Typing, the buttons and the Return key all end
 * in find, which goes round the text's end once before reporting that nothing was found. No
 * position is kept in the bar, so moving the cursor in the text moves the search too.
 */
#include "FindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

namespace tabledoc::ui {

namespace {

QToolButton* makeButton(const char* name, const QString& text, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// Keeps a reference to edit, which must outlive the bar. The child widgets belong to the bar
// through their parent.
FindBar::FindBar(QPlainTextEdit& edit, QWidget* parent) : QWidget(parent), m_edit(edit)
{
    setObjectName(QStringLiteral("FindBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);

    auto* label = new QLabel(QStringLiteral("Find:"), this);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("FindText"));
    m_text->setClearButtonEnabled(true);
    label->setBuddy(m_text);
    m_previous = makeButton("FindPrevious", QStringLiteral("Previous"),
                            QStringLiteral("Find the previous match (Shift+Return)"), this);
    m_next = makeButton("FindNext", QStringLiteral("Next"),
                        QStringLiteral("Find the next match (Return)"), this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("FindStatus"));
    m_close = makeButton("FindClose", QStringLiteral("Close"),
                         QStringLiteral("Close the find bar (Escape)"), this);

    row->addWidget(label);
    row->addWidget(m_text, 1);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addWidget(m_status);
    row->addStretch();
    row->addWidget(m_close);

    // The filter sees the field's keys first, which is how Return and Escape get their meaning
    // here.
    m_text->installEventFilter(this);
    // Typing finds from where the last match began, so the match grows with the text.
    connect(m_text, &QLineEdit::textEdited, this, [this] { find(false, true); });
    connect(m_next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(m_previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(m_close, &QToolButton::clicked, this, &FindBar::close);
    // Explicitly hidden, the bar stays out of sight when its parent is shown, until open is
    // called.
    hide();
}

void FindBar::open()
{
    const QString selected = m_edit.textCursor().selectedText();
    // A selection of several lines holds paragraph separators, which no match could have.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        m_text->setText(selected);
    m_status->clear();
    show();
    m_text->setFocus(Qt::ShortcutFocusReason);
    // With everything selected, the first key typed replaces the old search text.
    m_text->selectAll();
}

void FindBar::close()
{
    hide();
    m_edit.setFocus(Qt::OtherFocusReason);
}

bool FindBar::findNext()
{
    return find(false, false);
}

bool FindBar::findPrevious()
{
    return find(true, false);
}

bool FindBar::find(bool backward, bool fromSelectionStart) noexcept
{
    try {
        const QString text = m_text->text();
        if (text.isEmpty()) {
            m_status->clear();
            return false;
        }
        QTextCursor from = m_edit.textCursor();
        // Drops the selection and keeps its start. With "ta" matched at 10 to 12, typing "b"
        // searches from 10 again and can match "tab" there.
        if (fromSelectionStart)
            from.setPosition(from.selectionStart());
        const QTextDocument::FindFlags flags =
            backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
        // With a selection, the search starts after its end, or before its start when going
        // backward, so a repeated call moves on. Without a case flag, letter case is ignored.
        QTextCursor found = m_edit.document()->find(text, from, flags);
        if (found.isNull()) {
            // Nothing lies ahead, so one more search runs from the far end. A sole match that is
            // already selected is found again this way.
            QTextCursor round(m_edit.document());
            round.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
            found = m_edit.document()->find(text, round, flags);
        }
        // Without a match, the edit area's cursor and selection stay as they were.
        if (!found.isNull()) {
            m_edit.setTextCursor(found);
            m_edit.ensureCursorVisible();
        }
        showFound(!found.isNull());
        return !found.isNull();
    } catch (...) {
        // Out of memory at most; the text stays as it was.
        return false;
    }
}

void FindBar::showFound(bool found)
{
    m_status->setText(found ? QString() : QStringLiteral("Not found"));
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Key_Enter is the key on the number pad. Returning true keeps the key from reaching the
        // field.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            find(key->modifiers().testFlag(Qt::ShiftModifier), false);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tabledoc::ui

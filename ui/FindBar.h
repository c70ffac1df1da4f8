// A small bar that finds text in the edit area: it appears below the text, inside the edit
// panel, so nothing above it moves.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace tabledoc::ui {

class FindBar : public QWidget
{
    Q_OBJECT

public:
    FindBar(QPlainTextEdit& edit, QWidget* parent);

    /// Shows the bar with the text to find selected, the edit area's selection taken as it.
    void open();
    /// Hides the bar and gives the edit area the keyboard again.
    void close();

    /// Selects the next (or previous) match after (or before) the edit area's cursor, going
    /// round the text's end; whether there was one.
    bool findNext();
    bool findPrevious();

    QLineEdit* findText() const { return m_text; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Never throws: it runs from the bar's signals and key events.
    bool find(bool backward, bool fromSelectionStart) noexcept;
    void showFound(bool found);

    QPlainTextEdit& m_edit;
    QLineEdit* m_text = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_close = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace tabledoc::ui

// The grid of the Describe panel: a row a cell, typed into as in a spreadsheet. Typing starts
// the edit of the row's description, Return commits it and walks on, Escape cancels it and,
// when nothing is being edited, gives the text back the keyboard.
#pragma once

#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTableView>

namespace tabledoc::ui {

/// The editor of a Description cell: several lines where the cell has them (Shift+Return
/// breaks a line), its text as typed.
class CellEditor : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit CellEditor(QWidget* parent);
    /// What was typed, each line end as LF; no-break spaces stay.
    QString typed() const;
};

class CellDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    /// The next editor's text is selected whole, so that the key that opened it replaces it.
    void selectNextEditorsText(bool select) { m_selectAll = select; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

signals:
    /// Return committed the edit: the walk goes on to the next empty cell.
    void committedWithReturn();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    bool m_selectAll = false;
};

class GridView : public QTableView
{
    Q_OBJECT

public:
    explicit GridView(QWidget* parent);

    CellDelegate* cellDelegate() const { return m_delegate; }
    /// Whether a cell's editor is open.
    bool editing() const { return state() == EditingState; }

signals:
    /// Escape with nothing being edited.
    void leaveRequested();
    /// Return with nothing being edited.
    void walkRequested();
    /// Ctrl+Z and its redo with nothing being edited: they act on the text.
    void undoRequested();
    void redoRequested();

protected:
    /// Every edit is of the row's description, wherever in the row it starts.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    /// Tab and Shift+Tab go down and up the descriptions.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CellDelegate* m_delegate = nullptr;
};

} // namespace tabledoc::ui

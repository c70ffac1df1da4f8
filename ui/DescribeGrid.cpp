/*
 * Lets a table view take input in its description column alone. The view sends an edit started
 * elsewhere in a row to that column and tells the delegate whether to open the editor with its
 * text selected; the delegate then creates, fills and places the editor and hands what was typed
 * to the model's setData(). The selection flag has to be set before the base class's edit() runs,
 * because that call opens the editor. Return in an open editor is caught by the delegate's event
 * filter, while keys pressed with no editor open become signals of the view.
 */
#include "DescribeGrid.h"

#include "DescribeModels.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>

namespace tabledoc::ui {

CellEditor::CellEditor(QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("CellEditor"));
    setFrameStyle(QFrame::NoFrame);
    // Tab leaves the editor instead of putting a tab character into the description.
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    document()->setDocumentMargin(2);
}

QString CellEditor::typed() const
{
    // toPlainText() would turn no-break spaces into ordinary ones. The raw text keeps them but
    // ends its lines with U+2029 or U+2028, which the loop turns into LF.
    QString text = document()->toRawText();
    for (QChar& c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    return text;
}

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                    const QModelIndex& index) const
{
    auto* editor = new CellEditor(parent);
    if (index.data(GridModel::MarkupRole).toBool())
        editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return editor;
}

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* cell = static_cast<CellEditor*>(editor);
    cell->setPlainText(index.data(Qt::EditRole).toString());
    // The key that opened the editor reaches it after this call, so it replaces a selected text
    // but is added to the end of an unselected one.
    if (m_selectAll)
        cell->selectAll();
    else
        cell->moveCursor(QTextCursor::End);
}

void CellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const
{
    model->setData(index, static_cast<CellEditor*>(editor)->typed(), Qt::EditRole);
}

void CellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    // A cell of several lines gets room for a few of them below its row.
    const int lines = static_cast<int>(index.data(Qt::EditRole).toString().count('\n')) + 1;
    QRect place = option.rect;
    // With a line spacing of 16, five lines ask for 5 * 16 + 6 = 86 pixels. Nine lines are held to
    // six, 102 pixels, and the editor scrolls. The row's own height is the least it gets.
    if (lines > 1)
        place.setHeight(
            std::max(place.height(), std::min(lines, 6) * editor->fontMetrics().lineSpacing() + 6));
    editor->setGeometry(place);
}

bool CellDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Shift+Return goes on to the editor and breaks the line. Any other Return is consumed
        // here, so it adds no line end to the committed text.
        if (enter && !(key->modifiers() & Qt::ShiftModifier)) {
            auto* editor = qobject_cast<QWidget*>(object);
            // The commit reads the editor and so has to come before the close. NoHint keeps the
            // view from choosing a next cell itself; that is left to whoever receives
            // committedWithReturn.
            emit commitData(editor);
            emit closeEditor(editor, NoHint);
            emit committedWithReturn();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

GridView::GridView(QWidget* parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("DescribeGrid"));
    m_delegate = new CellDelegate(this);
    setItemDelegate(m_delegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::DoubleClicked);
    setWordWrap(false);
    setTabKeyNavigation(true);
    setAlternatingRowColors(false);
    verticalHeader()->hide();
    // Fixed sizes: a page of 255 fields is shown without measuring each of its rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
}

bool GridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (index.isValid() && index.column() != GridModel::Description) {
        const QModelIndex description = index.siblingAtColumn(GridModel::Description);
        // Qt also calls edit() for events that start no edit, such as a plain mouse press. Those
        // must not move the current cell to the description.
        if (trigger == AllEditTriggers || (editTriggers() & trigger)) {
            // Where the key was pressed, the row's description is edited.
            setCurrentIndex(description);
            m_delegate->selectNextEditorsText(trigger == AnyKeyPressed);
            return QTableView::edit(description, trigger, event);
        }
        return QTableView::edit(index, trigger, event);
    }
    // A typed character replaces the text; the edit key or a double click opens it with the cursor
    // at its end.
    m_delegate->selectNextEditorsText(trigger == AnyKeyPressed);
    return QTableView::edit(index, trigger, event);
}

QModelIndex GridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    if (model() != nullptr && current.isValid() && (action == MoveNext || action == MovePrevious)) {
        const int row = current.row() + (action == MoveNext ? 1 : -1);
        // Tab on the last row and Shift+Tab on the first stay where they are instead of wrapping
        // round.
        if (row < 0 || row >= model()->rowCount())
            return current;
        return model()->index(row, GridModel::Description);
    }
    return QTableView::moveCursor(action, modifiers);
}

void GridView::keyPressEvent(QKeyEvent* event)
{
    // With an editor open these keys belong to the edit: undo, for one, would otherwise change the
    // text behind the cell being typed.
    if (state() != EditingState) {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            emit leaveRequested();
            return;
        }
        // Enter on the keypad carries KeypadModifier, which is masked out so that it counts as
        // unmodified. Return with Ctrl or Shift goes to the base class.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            !(event->modifiers() & ~Qt::KeypadModifier)) {
            emit walkRequested();
            return;
        }
        if (event->matches(QKeySequence::Undo)) {
            emit undoRequested();
            return;
        }
        if (event->matches(QKeySequence::Redo)) {
            emit redoRequested();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

} // namespace tabledoc::ui

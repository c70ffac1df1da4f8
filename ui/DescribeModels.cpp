/*
 * Feeds two views: a grid with the cells of one page and a list with a row for each page of an
 * index. The grid model holds its own copy of the page and leaves it alone on an edit: setData()
 * passes the text to a callback, and the result comes back through refresh() or setPage(). Grid
 * rows 0 and 1 are the page's alias and description, so field n sits at row n + 2. The list model
 * holds only a row count and reads the index by reference, so the index must outlive it and its
 * changes must be reported through resetPages() or replaced().
 */
#include "DescribeModels.h"

#include "CellText.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QString>

namespace tabledoc::ui {

namespace {

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Pale enough that the text stays easy to read, and apart from the selection's colour.
const QColor EmptyCell(0xFF, 0xF1, 0xC4);
const QColor MarkupCell(0xE4, 0xEA, 0xF4);

} // namespace

GridModel::GridModel(Commit commit, QObject* parent)
    : QAbstractTableModel(parent), m_commit(std::move(commit))
{
}

// The reset makes the views drop their current cell and selection, which is why new content for
// the same page goes through refresh() instead.
void GridModel::setPage(std::optional<doc::ReadPage> page, bool broken)
{
    beginResetModel();
    m_page = std::move(page);
    m_broken = broken;
    // Marks are matched to fields by position, so those of the former page would land on the wrong
    // fields.
    m_marks.clear();
    endResetModel();
}

void GridModel::setMarks(std::vector<std::string> marks)
{
    m_marks = std::move(marks);
    // The alias and description rows have no marks, so the range starts at row 2. Without fields
    // rowCount() is 2, or 0 without a page, and there is no such row to report.
    if (rowCount() > 2)
        emit dataChanged(index(2, Marks), index(rowCount() - 1, Marks));
}

bool GridModel::hasMarks() const
{
    // A list of empty strings counts as no marks, so the size of the list does not answer the
    // question.
    for (const std::string& mark : m_marks)
        if (!mark.empty())
            return true;
    return false;
}

void GridModel::refresh(doc::ReadPage page)
{
    // Another number of fields means another number of rows, which dataChanged cannot express, so
    // the model is reset as a whole.
    if (!m_page || m_page->fields.size() != page.fields.size()) {
        setPage(std::move(page), false);
        return;
    }
    // The swap comes before the signals, because the views ask for the new cells as soon as
    // dataChanged reaches them.
    std::swap(*m_page, page);
    // page now holds the cells as they were.
    const int rows = rowCount();
    const auto changed = [&](int row) {
        if (row == 0)
            return page.alias != m_page->alias;
        if (row == 1)
            return page.description != m_page->description;
        // Row 5 compares field 3 of both pages. The sizes were found equal above, so the position
        // is valid in either.
        const auto& before = page.fields[static_cast<std::size_t>(row - 2)];
        const auto& after = m_page->fields[static_cast<std::size_t>(row - 2)];
        return before.description != after.description || before.name != after.name ||
               before.type != after.type || before.size != after.size ||
               before.decimals != after.decimals || before.order != after.order;
    };
    for (int row = 0; row < rows; ++row)
        if (changed(row))
            emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

// Needs a page and a row below rowCount(), neither of which is checked here; data() tests for the
// page first. The reference holds until the page is replaced.
const std::string& GridModel::raw(int row) const
{
    if (row == 0)
        return m_page->alias;
    if (row == 1)
        return m_page->description;
    return m_page->fields[static_cast<std::size_t>(row - 2)].description;
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_page)
        return 0;
    // A page of 10 fields has 12 rows.
    return static_cast<int>(m_page->fields.size()) + 2;
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The page's own headings.
    switch (section) {
    case Order:
        return QStringLiteral("Order");
    case Name:
        return QStringLiteral("Field name");
    case Marks:
        return QStringLiteral("Keys");
    case Type:
        return QStringLiteral("Data type");
    case Size:
        return QStringLiteral("Size");
    case Decimals:
        return QStringLiteral("Decimals");
    case Description:
        return QStringLiteral("Description");
    default:
        return {};
    }
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_page)
        return {};
    if (index.column() != Description)
        return fieldData(index.row(), index.column(), role);
    return descriptionData(index.row(), role);
}

QVariant GridModel::fieldData(int row, int column, int role) const
{
    const bool summary = row < 2;
    if (role == Qt::DisplayRole) {
        // The first two rows have no field behind them. They must be answered before the
        // subtraction below, where row 1 would become a huge unsigned position.
        if (summary)
            return column == Name
                       ? (row == 0 ? QStringLiteral("Alias") : QStringLiteral("Description"))
                       : QVariant();
        const doc::ReadField& field = m_page->fields[static_cast<std::size_t>(row - 2)];
        switch (column) {
        case Order:
            return fromUtf8(field.order);
        case Name:
            return fromUtf8(field.name);
        case Marks: {
            const auto at = static_cast<std::size_t>(row - 2);
            // There may be fewer marks than fields, as between setPage() and setMarks(), so the
            // position is checked and a missing mark shows as empty.
            return at < m_marks.size() ? fromUtf8(m_marks[at]) : QString();
        }
        case Type:
            return fromUtf8(field.type);
        case Size:
            return fromUtf8(field.size);
        case Decimals:
            return fromUtf8(field.decimals);
        default:
            return {};
        }
    }
    if (role == Qt::FontRole && summary && column == Name) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role == Qt::TextAlignmentRole && (column == Size || column == Decimals))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant GridModel::descriptionData(int row, int role) const
{
    // Each role is worked out from the raw cell and nothing is kept, so the text, colour and font
    // cannot disagree after a refresh.
    const std::string& cell = raw(row);
    switch (role) {
    case Qt::DisplayRole: {
        // One line in the grid: each line end shows as a mark.
        QString shown = fromUtf8(doc::showCell(cell).text);
        shown.replace(QLatin1Char('\n'), QStringLiteral(" \u21B5 "));
        return shown;
    }
    case Qt::EditRole:
        // The editor needs the real line ends. Given the text of DisplayRole, it would commit the
        // line end marks as part of the description.
        return fromUtf8(doc::showCell(cell).text);
    case MarkupRole:
        return doc::showCell(cell).markup;
    case DescribedRole:
        return doc::describedCell(cell);
    case Qt::BackgroundRole:
        // This test comes first, so a cell that is both undescribed and markup takes the colour of
        // an undescribed one.
        if (!doc::describedCell(cell))
            return QBrush(EmptyCell);
        if (doc::showCell(cell).markup)
            return QBrush(MarkupCell);
        return {};
    case Qt::FontRole:
        if (doc::showCell(cell).markup)
            return QFontDatabase::systemFont(QFontDatabase::FixedFont);
        return {};
    case Qt::ToolTipRole:
        if (m_broken)
            return {};
        if (!doc::describedCell(cell))
            return QStringLiteral("Still to describe: type here");
        if (doc::showCell(cell).markup)
            return QStringLiteral("This cell holds markup: it is shown and edited as it stands "
                                  "in the page.\n\n") +
                   fromUtf8(doc::showCell(cell).text);
        return fromUtf8(doc::showCell(cell).text);
    default:
        return {};
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Without this flag the views open no editor. setData() repeats the test for callers that do
    // not go through a view.
    if (index.column() == Description && !m_broken)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() != Description || m_broken ||
        !m_page)
        return false;
    // No dataChanged is sent from here: the stored page is still the old one until the text has
    // been read again.
    return m_commit(index.row(), value.toString());
}

// m_rows starts at 0, so pages already in the index do not show until resetPages() is called.
PageListModel::PageListModel(const doc::DescribeIndex& index,
                             std::function<int(std::size_t)> lineOf, QObject* parent)
    : QAbstractTableModel(parent), m_index(index), m_lineOf(std::move(lineOf))
{
}

void PageListModel::resetPages()
{
    beginResetModel();
    m_rows = static_cast<int>(m_index.pageCount());
    endResetModel();
}

void PageListModel::replaced(const doc::PagesReplaced& pages)
{
    const int first = static_cast<int>(pages.first);
    const int oldCount = static_cast<int>(pages.oldCount);
    const int newCount = static_cast<int>(pages.newCount);
    // As many pages as before need only a repaint, and the selection stays. With both counts 0 the
    // range would end before it starts, so nothing is sent.
    if (oldCount == newCount) {
        if (newCount > 0)
            emit dataChanged(index(first, 0), index(first + newCount - 1, ColumnCount - 1));
        return;
    }
    // Rows before first are as they were and the rows after the replaced ones only moved, so
    // the views keep their place; the index already holds the new pages.
    if (oldCount > 0) {
        // With first = 3, oldCount = 2 and newCount = 3, rows 3 to 4 are removed and rows 3 to 5
        // inserted, which leaves one row more than before.
        beginRemoveRows({}, first, first + oldCount - 1);
        // Qt expects rowCount() to change by just the removed rows between begin and end. Taken
        // from the index, which is already up to date, it would include the insertion too early.
        m_rows -= oldCount;
        endRemoveRows();
    }
    if (newCount > 0) {
        beginInsertRows({}, first, first + newCount - 1);
        m_rows += newCount;
        endInsertRows();
    }
}

QString PageListModel::faultText(std::size_t page) const
{
    const doc::IndexedPage& indexed = m_index.page(page);
    QString text = QStringLiteral("Cannot be read: ") + fromUtf8(indexed.fault);
    if (indexed.faultLine != 0)
        text += QStringLiteral(" (line %1)")
                    .arg(m_lineOf(indexed.start) + static_cast<int>(indexed.faultLine) - 1);
    return text;
}

int PageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int PageListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PageListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == Table ? QStringLiteral("Table") : QStringLiteral("Described");
}

QVariant PageListModel::data(const QModelIndex& index, int role) const
{
    // Between an update of the index and the rows told of it, no view asks; a row past the
    // index's end would be one of those.
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= m_index.pageCount())
        return {};
    const std::size_t row = static_cast<std::size_t>(index.row());
    const doc::IndexedPage& page = m_index.page(row);
    const QString path = page.path.empty() ? QStringLiteral("(a page without its table's name)")
                                           : fromUtf8(page.path);
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == Table)
            return path;
        if (page.broken)
            return faultText(row);
        return QStringLiteral("%1 / %2").arg(page.described).arg(page.cells.size());
    case Qt::ToolTipRole:
        return page.broken ? path + QStringLiteral("\n") + faultText(row) : path;
    case Qt::ForegroundRole:
        if (page.broken)
            return QBrush(QColor(0xB0, 0x10, 0x10));
        return {};
    default:
        return {};
    }
}

} // namespace tabledoc::ui

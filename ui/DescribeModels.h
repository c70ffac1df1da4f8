// What the Describe panel's views show: the grid of the page at the text's cursor, and the list
// of the document's pages.
#pragma once

#include "DescribeIndex.h"
#include "Dictionary.h"

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tabledoc::ui {

/// The cells of one page, a row each: the summary's Alias and Description, then the fields.
/// Row r is the page's cell r of the index. Only the Description column is edited; what is
/// written goes to the text through commit, never into the model itself.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        Order,
        Name,
        /// Key and index marks beside the field, once the engine reports them; hidden and
        /// empty until then.
        Marks,
        Type,
        Size,
        Decimals,
        Description,
        ColumnCount,
    };
    /// The role of whether a Description cell holds markup.
    static constexpr int MarkupRole = Qt::UserRole + 1;
    /// The role of whether a Description cell is described.
    static constexpr int DescribedRole = Qt::UserRole + 2;

    using Commit = std::function<bool(int row, const QString& text)>;

    explicit GridModel(Commit commit, QObject* parent = nullptr);

    /// Shows page, read in full; nullopt for none, or for a broken page, which is read only.
    void setPage(std::optional<doc::ReadPage> page, bool broken);
    /// The same page read again: only the rows whose cells changed are told.
    void refresh(doc::ReadPage page);
    bool hasPage() const { return m_page.has_value(); }
    bool broken() const { return m_broken; }
    /// A cell's text exactly as the page has it.
    const std::string& raw(int row) const;
    /// The Keys cell of each field row, in their order, as the engine's facts of the page's
    /// table give them; none for a page whose table cannot be read.
    void setMarks(std::vector<std::string> marks);
    /// Whether any field has a mark.
    bool hasMarks() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    /// What a cell of a field's own columns (or the Alias and Description rows') shows.
    QVariant fieldData(int row, int column, int role) const;
    /// What a Description cell shows.
    QVariant descriptionData(int row, int role) const;

    Commit m_commit;
    std::optional<doc::ReadPage> m_page;
    bool m_broken = false;
    std::vector<std::string> m_marks;
};

/// Every page of the document, a row each: its table's path, and its cells described of all,
/// or why it cannot be read and on which line.
class PageListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        Table,
        Described,
        ColumnCount,
    };

    /// lineOf gives the line, from 1, of a position in the text.
    PageListModel(const doc::DescribeIndex& index, std::function<int(std::size_t)> lineOf,
                  QObject* parent = nullptr);

    /// After the index was read again whole.
    void resetPages();
    /// After an update of the index replaced pages.
    void replaced(const doc::PagesReplaced& pages);

    /// A broken page's fault in words, with the line of the text to fix.
    QString faultText(std::size_t page) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const doc::DescribeIndex& m_index;
    std::function<int(std::size_t)> m_lineOf;
    /// The rows as last told to the views, which lag the index inside an update.
    int m_rows = 0;
};

} // namespace tabledoc::ui

// The Describe panel beside the edit area: the document's pages in a list, and the page at the
// text's cursor as a grid of its cells to describe or as a browser shows it. The text stays the
// document: what is typed into the grid is written into the text, one step to undo a cell.
#pragma once

#include "DescribeIndex.h"
#include "EditDocument.h"

#include <QString>
#include <QWidget>
#include <cstddef>
#include <string>

class QLabel;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QTimer;
class QTreeView;

namespace tabledoc::ui {

class GridModel;
class GridView;
class PageListModel;
class PagePreview;

/// The edit area's text as the index reads it: a copy kept up to date change by change, since
/// the edit area gives a stretch of its text only at a cost for each of its lines.
class EditText : public doc::PositionedText
{
public:
    explicit EditText(QPlainTextEdit& edit);
    std::size_t size() const override;
    std::string slice(std::size_t from, std::size_t to) const override;

    /// A change the edit area told of, with the counts made to agree with its size.
    struct Change
    {
        std::size_t position = 0;
        std::size_t removed = 0;
        std::size_t added = 0;
    };
    /// Takes in the change at position; the copy is made afresh when it is most of the text.
    Change changed(int position, int removed, int added);
    /// Takes the whole text afresh; whether it was out of step.
    bool resync();

private:
    /// The copy's unit at position.
    char16_t at(std::size_t position) const
    {
        return m_units[position < m_gapStart ? position : position + (m_gapEnd - m_gapStart)];
    }
    void assign(const QString& text);
    void moveGap(std::size_t position, std::size_t room);

    QPlainTextEdit& m_edit;
    /// The text as the edit area holds it, each line end a paragraph separator, with a gap
    /// where the last change was: typing moves only what lies between two changes.
    std::u16string m_units;
    std::size_t m_gapStart = 0;
    std::size_t m_gapEnd = 0;
};

class DescribePanel : public QWidget
{
    Q_OBJECT

public:
    /// The narrowest the panel is made, and its width until the user makes it another.
    static constexpr int MinimumWidth = 280;
    static constexpr int DefaultWidth = 520;
    static constexpr int MaximumStoredWidth = 2400;

    DescribePanel(QPlainTextEdit& edit, QWidget* parent);
    ~DescribePanel() override;

    const doc::DescribeIndex& index() const { return m_index; }
    /// The page the grid shows, DescribeIndex::NoPage for none.
    std::size_t shownPage() const { return m_shown; }
    GridView* grid() const { return m_grid; }
    GridModel* gridModel() const { return m_model; }
    QTreeView* pageList() const { return m_list; }
    QTabWidget* tabs() const { return m_tabs; }
    PagePreview* preview() const { return m_preview; }
    /// The coverage of the document, for the window's status bar.
    QLabel* coverageLabel() const { return m_coverage; }

    /// Whether the panel was shown when the program last ran.
    bool shownLastTime() const { return m_shownLastTime; }
    /// Shows or hides the panel, and keeps that for the next run.
    void setPanelShown(bool shown);
    /// Makes the panel width pixels wide, within what the window leaves, and keeps it.
    void setPanelWidth(int width);

    /// Brings the list, the grid and the preview in line with the text now; otherwise the
    /// event loop does it after each change of the text or of its cursor.
    void sync();
    /// Ctrl+E: into the grid at the first empty cell of the page at the cursor, or back to
    /// the text.
    void toggleFocus();
    void enterGrid();
    /// Return: the next empty cell of the document, after the grid's current one.
    void walk();
    /// Writes text, as typed, into the cell of the grid's row: one step to undo in the text.
    bool commit(int row, const QString& text);

signals:
    /// A word for the window's status bar.
    void message(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    /// Escape in the page list gives the text back the keyboard.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    /// The steps of build: the list of pages, the tabs with the grid and the preview, and
    /// what ties them to the text.
    void buildPageList(QWidget* parent);
    void buildTabs(QWidget* parent);
    void buildGrid();
    void connectViews();
    void textChanged(int position, int removed, int added) noexcept;
    void scheduleSync();
    void resetIndex();
    void showPage(std::size_t page);
    void followCursor();
    void goToCell(doc::CellRef cell);
    void goToPage(std::size_t page);
    void setGridRow(int row);
    void updateCoverage();
    void updatePreview();
    void schedulePreview(int delay);
    void saveSettings() const;
    void loadSettings();
    template <class Body>
    void guarded(Body&& body) noexcept;

    QPlainTextEdit& m_edit;
    EditText m_text;
    doc::DescribeIndex m_index;
    std::size_t m_shown = doc::DescribeIndex::NoPage;
    /// The shown page was read again since the grid showed it.
    bool m_shownDirty = true;
    /// A failure left the index behind the text: it is read again whole.
    bool m_readAgain = false;
    /// Set while the panel itself moves the views' current rows, which the user's moves follow.
    bool m_syncing = false;

    QTreeView* m_list = nullptr;
    PageListModel* m_listModel = nullptr;
    QTabWidget* m_tabs = nullptr;
    QWidget* m_gridTab = nullptr;
    QLabel* m_note = nullptr;
    GridView* m_grid = nullptr;
    GridModel* m_model = nullptr;
    PagePreview* m_preview = nullptr;
    QLabel* m_coverage = nullptr;
    QTimer* m_syncTimer = nullptr;
    QTimer* m_previewTimer = nullptr;
    std::size_t m_previewPage = doc::DescribeIndex::NoPage;
    bool m_previewDirty = true;

    bool m_shownLastTime = false;
    int m_width = DefaultWidth;
};

} // namespace tabledoc::ui

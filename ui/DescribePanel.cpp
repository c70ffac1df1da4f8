/*
 * Keeps a side panel and a text editor in step, both ways. A change of the text updates a gap
 * buffer copy of it, then the page index that reads through that copy, then the page list; a
 * zero-delay timer then runs sync(), which shows the page at the text's cursor in the grid and,
 * when its tab is open, the preview. An edit in the grid is written into the editor's document and
 * returns by the same change signal. m_syncing marks selection changes made by the panel itself,
 * so that they do not move the text's cursor.
 */
#include "DescribePanel.h"

#include "CellText.h"
#include "DescribeGrid.h"
#include "DescribeModels.h"
#include "KeyMarks.h"
#include "PagePreview.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace tabledoc::ui {

namespace {

// The window's own settings beside the work area's: whether the panel is shown, and its width.
QString settingsFile()
{
    // GenericConfigLocation is shared by all applications and holds no name of its own, so the
    // folder is given here.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tabledoc/window.ini");
}

const QString ShownKey = QStringLiteral("DescribePanel/shown");
const QString WidthKey = QStringLiteral("DescribePanel/width");

// A typing burst or a run of edits redraws the preview once it pauses.
constexpr int PreviewDelay = 150;

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The panel's left edge, dragged to make it wider or narrower.
class SideHandle : public QWidget
{
public:
    explicit SideHandle(DescribePanel& panel) : QWidget(&panel), m_panel(panel)
    {
        setObjectName(QStringLiteral("DescribeHandle"));
        setCursor(Qt::SplitHCursor);
        setFixedWidth(5);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_dragging = true;
        // Global coordinates are needed because the handle moves as the panel's width changes; a
        // position relative to it would shift with every step.
        m_from = event->globalPosition().toPoint().x();
        // The width is kept from the start of the drag, so steps do not add up rounding or
        // clamping. From x = 900 to 860 with a width of 400 asks for 400 + 900 - 860 = 440.
        m_width = m_panel.width();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // The panel's right edge stays; its left follows the mouse.
        if (m_dragging)
            m_panel.setPanelWidth(m_width + m_from - event->globalPosition().toPoint().x());
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_dragging = false; }

private:
    DescribePanel& m_panel;
    bool m_dragging = false;
    int m_from = 0;
    int m_width = 0;
};

} // namespace

EditText::EditText(QPlainTextEdit& edit) : m_edit(edit)
{
    // The raw text has one UTF-16 unit for each position of the document, so cursor positions can
    // be used on this copy as they are.
    assign(edit.document()->toRawText());
}

void EditText::assign(const QString& text)
{
    m_units.assign(reinterpret_cast<const char16_t*>(text.constData()),
                   static_cast<std::size_t>(text.size()));
    // The gap starts out empty at the end of the text. The first insertion makes room through
    // moveGap().
    m_gapStart = m_gapEnd = m_units.size();
}

std::size_t EditText::size() const
{
    // The gap's units are no text: 5000 units with a gap of 4096 make a size of 904.
    return m_units.size() - (m_gapEnd - m_gapStart);
}

// Puts the gap at a position of the text with at least room units in it. Growing comes first, so
// that the moves below work with the final borders.
void EditText::moveGap(std::size_t position, std::size_t room)
{
    if (m_gapEnd - m_gapStart < room) {
        // Room for this change and for a good deal of typing after it.
        const std::size_t more = room + 4096 + size() / 64;
        // The new units go in at the gap's end, so the text on both sides keeps its order. For
        // 64000 units and room for 1, more is 1 + 4096 + 1000 = 5097; the share of the size makes
        // regrowth rarer in long texts.
        m_units.insert(m_gapEnd, more, u'\0');
        m_gapEnd += more;
    }
    if (position < m_gapStart) {
        const std::size_t count = m_gapStart - position;
        // The units between position and the gap go to the gap's far end. With the gap after
        // "abcd" and position 1, "bcd" moves behind it and both borders drop by 3. The ranges
        // overlap when the gap is shorter than that, so the copy runs from the back.
        std::copy_backward(m_units.begin() + static_cast<std::ptrdiff_t>(position),
                           m_units.begin() + static_cast<std::ptrdiff_t>(m_gapStart),
                           m_units.begin() + static_cast<std::ptrdiff_t>(m_gapEnd));
        m_gapStart -= count;
        m_gapEnd -= count;
    } else if (position > m_gapStart) {
        const std::size_t count = position - m_gapStart;
        // The destination lies before the source here, so a copy from the front is the right one
        // for overlapping ranges.
        std::copy(m_units.begin() + static_cast<std::ptrdiff_t>(m_gapEnd),
                  m_units.begin() + static_cast<std::ptrdiff_t>(m_gapEnd + count),
                  m_units.begin() + static_cast<std::ptrdiff_t>(m_gapStart));
        m_gapStart += count;
        m_gapEnd += count;
    }
}

std::string EditText::slice(std::size_t from, std::size_t to) const
{
    // Positions past the end are cut down to it, and a to below from gives an empty string, since
    // from is the lower bound of the clamp.
    from = std::min(from, size());
    to = std::clamp(to, from, size());
    // As EditDocument::text() gives it, in one pass: a page is tens of kilobytes, and reading
    // it is most of what showing it in the grid costs. No unit takes more than three bytes.
    std::string text(3 * (to - from), '\0');
    char* out = text.data();
    for (std::size_t position = from; position < to; ++position) {
        const char32_t unit = at(position);
        if (unit < 0x80) {
            *out++ = static_cast<char>(unit);
        } else if (unit == QChar::ParagraphSeparator || unit == QChar::LineSeparator) {
            *out++ = '\r';
            *out++ = '\n';
        } else if (unit < 0x800) {
            *out++ = static_cast<char>(0xC0 | (unit >> 6));
            *out++ = static_cast<char>(0x80 | (unit & 0x3F));
        } else if (unit >= 0xD800 && unit < 0xDC00 && position + 1 < to &&
                   at(position + 1) >= 0xDC00 && at(position + 1) < 0xE000) {
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Its four bytes
            // fit in the six reserved for two units.
            const char32_t code = 0x10000 + ((unit - 0xD800) << 10) + (at(position + 1) - 0xDC00);
            // The second half is used up and must not be read again as a unit of its own. A pair
            // that to cuts in two does not get here: its first half counts as a lone surrogate.
            ++position;
            *out++ = static_cast<char>(0xF0 | (code >> 18));
            *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (code & 0x3F));
        } else {
            // A lone surrogate is written as the replacement character, as toUtf8() does.
            const char32_t code = unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit;
            *out++ = static_cast<char>(0xE0 | (code >> 12));
            *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    // Cuts off the part of the reserve that was not written.
    text.resize(static_cast<std::size_t>(out - text.data()));
    return text;
}

// Brings the copy up to date with one contentsChange signal and returns the change with its
// numbers corrected, which is what the index has to be told.
EditText::Change EditText::changed(int position, int removed, int added)
{
    QTextDocument& document = *m_edit.document();
    // The copy still has its old length here while the document already has the new one. The
    // corrections below rest on comparing the two.
    const std::size_t old = size();
    // characterCount() includes the final paragraph separator, which the raw text leaves out.
    const auto now = static_cast<std::size_t>(document.characterCount() - 1);
    // The edit area counts the end of its text into a change that replaced all of it.
    Change change{std::min({static_cast<std::size_t>(std::max(position, 0)), old, now}), 0, 0};
    // A signal of position 0, removed 11 and added 5, for a text that went from 10 units to 4, is
    // cut down to 0, 10 and 4.
    change.removed =
        std::min(static_cast<std::size_t>(std::max(removed, 0)), old - change.position);
    change.added = std::min(static_cast<std::size_t>(std::max(added, 0)), now - change.position);
    // The old length less removed plus added must give the new length. If it does not, removed is
    // worked out from added: with 100 units before, 103 now and 5 added, it becomes 2. Where that
    // would be negative or reach past the old text, added is worked out instead.
    if (old - change.removed + change.added != now) {
        if (old + change.added >= now && old + change.added - now <= old - change.position)
            change.removed = old + change.added - now;
        else
            change.added = now - (old - change.removed);
    }
    // When more than half of the text is new, the whole of it is read again. The change is still
    // returned, since the index needs it either way.
    if (change.added > now / 2) {
        assign(document.toRawText());
        return change;
    }
    QTextCursor cursor(&document);
    cursor.setPosition(static_cast<int>(change.position));
    cursor.setPosition(static_cast<int>(change.position + change.added), QTextCursor::KeepAnchor);
    // selectedText() gives paragraph ends as U+2029, as toRawText() does, so the copy stays
    // uniform.
    const QString text = cursor.selectedText();
    moveGap(change.position, static_cast<std::size_t>(text.size()));
    // Removed units are not erased: they lie just behind the gap, and widening it over them takes
    // them out of the text. This works only once moveGap() has put the gap at the change.
    m_gapEnd += change.removed;
    // moveGap() has made sure that the gap holds this many units.
    std::copy_n(reinterpret_cast<const char16_t*>(text.constData()), text.size(),
                m_units.begin() + static_cast<std::ptrdiff_t>(m_gapStart));
    m_gapStart += static_cast<std::size_t>(text.size());
    return change;
}

bool EditText::resync()
{
    const QString now = m_edit.document()->toRawText();
    const std::size_t units = static_cast<std::size_t>(now.size());
    // Different lengths settle the matter at once, and otherwise the loop stops at the first
    // difference. A copy that agrees is left alone, gap included.
    bool same = units == size();
    for (std::size_t i = 0; same && i < units; ++i)
        same = at(i) == now[static_cast<qsizetype>(i)].unicode();
    if (!same)
        assign(now);
    return !same;
}

DescribePanel::DescribePanel(QPlainTextEdit& edit, QWidget* parent)
    : QWidget(parent), m_edit(edit), m_text(edit)
{
    setObjectName(QStringLiteral("DescribePanel"));
    // build() has to come first, since resetIndex() uses the list model and the coverage label it
    // makes. loadSettings() sets m_width before it is applied.
    build();
    loadSettings();
    setFixedWidth(m_width);
    resetIndex();
}

DescribePanel::~DescribePanel() = default;

void DescribePanel::build()
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new SideHandle(*this));
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("DescribeSplitter"));
    splitter->setChildrenCollapsible(false);
    row->addWidget(splitter, 1);

    buildPageList(splitter);
    buildTabs(splitter);
    splitter->addWidget(m_list);
    splitter->addWidget(m_tabs);
    // Spare height is shared out one part to the page list and four to the tabs.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 4);

    m_coverage = new QLabel(this);
    m_coverage->setObjectName(QStringLiteral("Coverage"));

    m_syncTimer = new QTimer(this);
    m_syncTimer->setSingleShot(true);
    // With an interval of 0 the timer fires once control is back in the event loop, so the text
    // and cursor signals of one edit lead to a single sync().
    m_syncTimer->setInterval(0);
    connect(m_syncTimer, &QTimer::timeout, this, [this] { guarded([this] { sync(); }); });
    m_previewTimer = new QTimer(this);
    m_previewTimer->setSingleShot(true);
    connect(m_previewTimer, &QTimer::timeout, this,
            [this] { guarded([this] { updatePreview(); }); });

    // The views have selection models only after their models are set, so the connections come
    // last.
    connectViews();
}

void DescribePanel::buildPageList(QWidget* parent)
{
    m_list = new QTreeView(parent);
    m_list->setObjectName(QStringLiteral("PageList"));
    m_listModel = new PageListModel(
        m_index,
        [this](std::size_t position) {
            // Each line of a plain text edit is a block, and blocks are numbered from 0.
            return m_edit.document()->findBlock(static_cast<int>(position)).blockNumber() + 1;
        },
        this);
    m_list->setModel(m_listModel);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setItemsExpandable(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(PageListModel::Table, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(PageListModel::Described, QHeaderView::Interactive);
    m_list->header()->resizeSection(PageListModel::Described, 90);
}

void DescribePanel::buildTabs(QWidget* parent)
{
    m_tabs = new QTabWidget(parent);
    m_tabs->setObjectName(QStringLiteral("DescribeTabs"));
    m_tabs->setDocumentMode(true);
    m_gridTab = new QWidget(m_tabs);
    m_gridTab->setObjectName(QStringLiteral("GridTab"));
    auto* column = new QVBoxLayout(m_gridTab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_note = new QLabel(m_gridTab);
    m_note->setObjectName(QStringLiteral("PageNote"));
    m_note->setWordWrap(true);
    m_note->setMargin(6);
    m_note->setTextFormat(Qt::PlainText);
    column->addWidget(m_note);
    buildGrid();
    column->addWidget(m_grid, 1);
    m_tabs->addTab(m_gridTab, QStringLiteral("&Grid"));
    m_preview = new PagePreview(m_tabs);
    m_tabs->addTab(m_preview, QStringLiteral("&Preview"));
}

void DescribePanel::buildGrid()
{
    m_grid = new GridView(m_gridTab);
    m_model = new GridModel(
        [this](int gridRow, const QString& typed) {
            // Called from inside the grid's editor: nothing may be thrown back into it.
            bool written = false;
            // guarded() returns nothing, so the result travels through written. It stays false if
            // commit() throws, and the model then reports the edit as refused.
            guarded([&] { written = commit(gridRow, typed); });
            return written;
        },
        this);
    m_grid->setModel(m_model);
    m_grid->setColumnHidden(GridModel::Marks, true);
    const QFontMetrics metrics = m_grid->fontMetrics();
    const int digits = metrics.horizontalAdvance(QStringLiteral("00000")) + 12;
    m_grid->setColumnWidth(GridModel::Order, digits);
    m_grid->setColumnWidth(GridModel::Name,
                           metrics.horizontalAdvance(QStringLiteral("MMMMMMMMMM")));
    m_grid->setColumnWidth(GridModel::Type,
                           metrics.horizontalAdvance(QStringLiteral("Character")) + 12);
    m_grid->setColumnWidth(GridModel::Size, digits);
    m_grid->setColumnWidth(GridModel::Decimals,
                           metrics.horizontalAdvance(QStringLiteral("Decimals")) + 12);
}

void DescribePanel::connectViews()
{
    QTextDocument* document = m_edit.document();
    // The slot has to run within the signal: the counts are checked against the document's present
    // length, which a later edit would change.
    connect(document, &QTextDocument::contentsChange, this, &DescribePanel::textChanged);
    connect(&m_edit, &QPlainTextEdit::cursorPositionChanged, this, &DescribePanel::scheduleSync);

    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Only a row chosen by the user moves the text's cursor, not one set by
                // showPage().
                if (!m_syncing && current.isValid())
                    guarded([&] { goToPage(static_cast<std::size_t>(current.row())); });
            });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // The order of the tests matters: the index may be asked for the page only once
                // m_shown is known to name one.
                if (m_syncing || !current.isValid() || m_shown == doc::DescribeIndex::NoPage ||
                    m_index.page(m_shown).broken)
                    return;
                // The text's cursor goes with the grid, so that both show the same cell.
                guarded([&] {
                    QTextCursor cursor = m_edit.textCursor();
                    cursor.setPosition(static_cast<int>(
                        m_index.cellStart({m_shown, static_cast<std::size_t>(current.row())})));
                    // This schedules a sync(), but followCursor() leaves the row alone while the
                    // grid has the focus, so grid and text do not chase each other.
                    m_edit.setTextCursor(cursor);
                    m_edit.ensureCursorVisible();
                });
            });
    // After the editor has closed, so that nothing the walk changes pulls it away under itself.
    connect(
        m_grid->cellDelegate(), &CellDelegate::committedWithReturn, this,
        [this] { guarded([this] { walk(); }); }, Qt::QueuedConnection);
    connect(m_grid, &GridView::walkRequested, this, [this] { guarded([this] { walk(); }); });
    connect(m_grid, &GridView::leaveRequested, this,
            [this] { m_edit.setFocus(Qt::ShortcutFocusReason); });
    connect(m_grid, &GridView::undoRequested, &m_edit, &QPlainTextEdit::undo);
    connect(m_grid, &GridView::redoRequested, &m_edit, &QPlainTextEdit::redo);
    // The preview is not drawn while its tab is out of sight, so switching to it has to catch up
    // at once.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { schedulePreview(0); });
    m_list->installEventFilter(this);
}

// Runs a body and lets no exception out of it, because Qt does not support exceptions passing
// through its signal delivery. After a failure m_readAgain makes the next sync() rebuild the copy
// and the index from the document.
template <class Body>
void DescribePanel::guarded(Body&& body) noexcept
{
    try {
        body();
    } catch (const std::exception& failure) {
        // The text is untouched by a failure to show it; the panel starts over from the text.
        emit message(QStringLiteral("The Describe panel could not follow the text: ") +
                     QString::fromUtf8(failure.what()));
        m_readAgain = true;
    } catch (...) {
        m_readAgain = true;
    }
}

void DescribePanel::loadSettings()
{
    const QSettings settings(settingsFile(), QSettings::IniFormat);
    m_shownLastTime = settings.value(ShownKey, false).toBool();
    bool ok = false;
    // For a value that is no number toInt() gives 0 and sets ok to false; the default width is
    // taken then.
    const int width = settings.value(WidthKey, DefaultWidth).toInt(&ok);
    // Within reason whatever the file says: the window must still have room for its text.
    m_width = ok ? std::clamp(width, MinimumWidth, MaximumStoredWidth) : DefaultWidth;
}

void DescribePanel::saveSettings() const
{
    QDir().mkpath(QFileInfo(settingsFile()).path());
    QSettings settings(settingsFile(), QSettings::IniFormat);
    // isHidden() tells whether the panel itself was hidden. It still counts as shown while the
    // window around it is not on screen, which isVisible() would deny.
    settings.setValue(ShownKey, !isHidden());
    settings.setValue(WidthKey, m_width);
    settings.sync();
}

void DescribePanel::setPanelShown(bool shown)
{
    // The focus is moved while the panel is still there, or Qt would choose the next widget for it
    // by itself.
    if (!shown && isAncestorOf(QApplication::focusWidget()))
        m_edit.setFocus(Qt::OtherFocusReason);
    // The change of visibility must come before saveSettings(), which reads it back through
    // isHidden().
    setVisible(shown);
    m_shownLastTime = shown;
    saveSettings();
}

void DescribePanel::setPanelWidth(int width)
{
    // The edit area keeps room enough to be read.
    int room = parentWidget() != nullptr ? parentWidget()->width() - 200 : width;
    // In a parent 1000 wide the panel may take up to 800. In a very narrow one the limit is raised
    // to MinimumWidth, since clamp requires a lower bound that is not above the upper one.
    room = std::max(room, MinimumWidth);
    width = std::clamp(width, MinimumWidth, room);
    // A drag calls this on each mouse move; an unchanged width returns before the settings file is
    // written.
    if (width == m_width)
        return;
    m_width = width;
    setFixedWidth(width);
    saveSettings();
}

void DescribePanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The index follows the text while the panel is hidden but the grid does not, so the shown
    // page may be out of date by now.
    m_shownDirty = true;
    scheduleSync();
}

void DescribePanel::resetIndex()
{
    m_index.reset(m_text);
    m_listModel->resetPages();
    // After a reset the same page number may stand for another page, so equal numbers must not
    // pass for unchanged content.
    m_shownDirty = true;
    m_previewDirty = true;
    updateCoverage();
}

void DescribePanel::textChanged(int position, int removed, int added) noexcept
{
    guarded([&] {
        const EditText::Change change = m_text.changed(position, removed, added);
        // The corrected change is passed on, not the signal's own numbers, so that copy and index
        // agree on what was replaced.
        const doc::PagesReplaced replaced =
            m_index.update(m_text, change.position, change.removed, change.added);
        m_listModel->replaced(replaced);
        if (m_shown != doc::DescribeIndex::NoPage) {
            // A page behind the replaced ones keeps its content and only its number moves. With
            // first = 2, oldCount = 1 and newCount = 3, page 5 becomes page 7.
            if (m_shown >= replaced.first + replaced.oldCount) {
                m_shown = m_shown + replaced.newCount - replaced.oldCount;
            } else if (m_shown >= replaced.first) {
                // A page within the replaced range keeps its number for now and is read again.
                // sync() decides by the cursor which page is shown.
                m_shownDirty = true;
                m_previewDirty = true;
            }
        }
        // The preview can lag behind on another page than the grid's, so its number is moved by
        // the same rule on its own.
        if (m_previewPage != doc::DescribeIndex::NoPage) {
            if (m_previewPage >= replaced.first + replaced.oldCount)
                m_previewPage = m_previewPage + replaced.newCount - replaced.oldCount;
            else if (m_previewPage >= replaced.first)
                m_previewDirty = true;
        }
        updateCoverage();
        // The grid is left to sync(), which the timer runs after the edit that sent this signal is
        // over.
        scheduleSync();
    });
}

void DescribePanel::scheduleSync()
{
    m_syncTimer->start();
}

void DescribePanel::sync()
{
    // sync() is also called directly, by goToCell() and walk() among others. Stopping the timer
    // spares a second run for the same change.
    m_syncTimer->stop();
    // Whatever change of the text the index was not told of is read afresh.
    if (m_readAgain ||
        m_text.size() != static_cast<std::size_t>(m_edit.document()->characterCount() - 1)) {
        // The flag is cleared before the work, so that a failure caught by guarded() can set it
        // again for another try.
        m_readAgain = false;
        m_text.resync();
        resetIndex();
    }
    // The index is up to date by now even for a hidden panel; the grid waits for showEvent().
    if (isHidden())
        return;
    const std::size_t page =
        m_index.pageAt(static_cast<std::size_t>(std::max(m_edit.textCursor().position(), 0)));
    if (page != m_shown || m_shownDirty) {
        // A readable page that stays the shown one is refreshed in place, which keeps the grid's
        // row as long as the number of fields is the same. Another page, or one that is or was
        // broken, goes through showPage() and its reset.
        if (page == m_shown && page != doc::DescribeIndex::NoPage && !m_index.page(page).broken &&
            m_model->hasPage() && !m_model->broken()) {
            m_shownDirty = false;
            if (std::optional<doc::ReadPage> read = m_index.read(m_text, page))
                m_model->refresh(std::move(*read));
        } else {
            showPage(page);
        }
    }
    followCursor();
    // Another page is previewed at once, while changed content of the same page waits for a pause
    // in the typing.
    if (m_previewDirty || m_previewPage != m_shown)
        schedulePreview(m_previewPage != m_shown ? 0 : PreviewDelay);
}

void DescribePanel::showPage(std::size_t page)
{
    m_shown = page;
    m_shownDirty = false;
    const bool none = page == doc::DescribeIndex::NoPage;
    const bool broken = !none && m_index.page(page).broken;
    if (none || broken) {
        // The model gets the broken flag without any cells: the grid is empty then, and the note
        // says what is wrong.
        m_model->setPage(std::nullopt, broken);
    } else {
        std::optional<doc::ReadPage> read = m_index.read(m_text, page);
        std::vector<std::string> marks;
        if (read) {
            // The engine's facts of the page's table, read once while the page is shown.
            std::vector<std::string> names;
            for (const doc::ReadField& field : read->fields)
                names.push_back(field.name);
            // The path and names are used here, before the page is moved into the model.
            marks = core::keyMarksOf(read->path, names);
        }
        m_model->setPage(std::move(read), false);
        // This has to follow setPage(), which clears the marks.
        m_model->setMarks(std::move(marks));
    }
    m_grid->setColumnHidden(GridModel::Marks, !m_model->hasMarks());
    if (none) {
        m_note->setText(QStringLiteral("The text holds no page of a table yet: Open one, or Load "
                                       "a dictionary."));
        m_note->setStyleSheet({});
    } else if (broken) {
        m_note->setText(m_listModel->faultText(page) +
                        QStringLiteral(". Mend the page in the text; until then its cells are "
                                       "read only here."));
        m_note->setStyleSheet(QStringLiteral("color: #B01010;"));
    }
    m_note->setVisible(none || broken);
    // Setting the row sends currentRowChanged, and without the flag goToPage() would take the
    // text's cursor to the start of the page the user is typing in.
    m_syncing = true;
    if (none)
        m_list->setCurrentIndex({});
    else
        m_list->setCurrentIndex(m_listModel->index(static_cast<int>(page), 0));
    m_syncing = false;
}

void DescribePanel::followCursor()
{
    // While the user works in the grid its row must not move. An open editor takes the focus away
    // from the grid itself, so editing() is asked as well.
    if (m_shown == doc::DescribeIndex::NoPage || !m_model->hasPage() || m_grid->hasFocus() ||
        m_grid->editing())
        return;
    const std::optional<std::size_t> cell = m_index.cellAt(
        m_shown, static_cast<std::size_t>(std::max(m_edit.textCursor().position(), 0)));
    // Where cellAt() finds no cell for the cursor, the alias row is chosen.
    setGridRow(cell ? static_cast<int>(*cell) : 0);
}

void DescribePanel::setGridRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The flag keeps the row change from sending the text's cursor to the start of the cell, away
    // from where the user is typing.
    m_syncing = true;
    const QModelIndex cell = m_model->index(row, GridModel::Description);
    m_grid->setCurrentIndex(cell);
    m_grid->scrollTo(cell);
    m_syncing = false;
}

void DescribePanel::goToCell(doc::CellRef cell)
{
    QTextCursor cursor = m_edit.textCursor();
    cursor.setPosition(static_cast<int>(m_index.cellStart(cell)));
    m_edit.setTextCursor(cursor);
    m_edit.ensureCursorVisible();
    // The cell may be on another page, whose rows the grid has only after sync(). The row is then
    // set outright, because followCursor() does nothing while the grid has the focus.
    sync();
    setGridRow(static_cast<int>(cell.cell));
}

void DescribePanel::goToPage(std::size_t page)
{
    if (page >= m_index.pageCount())
        return;
    EditDocument(m_edit).reveal(static_cast<int>(m_index.page(page).start));
    sync();
}

void DescribePanel::toggleFocus()
{
    if (isAncestorOf(QApplication::focusWidget())) {
        m_edit.setFocus(Qt::ShortcutFocusReason);
        return;
    }
    enterGrid();
}

void DescribePanel::enterGrid()
{
    // A cursor move may still be waiting for the timer, and m_shown would then name the former
    // page.
    sync();
    m_tabs->setCurrentWidget(m_gridTab);
    if (m_shown != doc::DescribeIndex::NoPage && !m_index.page(m_shown).broken) {
        // A blank cell of the page is preferred. Without one the grid keeps its current row, and
        // row 0 is taken only if it has none.
        if (const std::optional<doc::CellRef> blank = m_index.firstBlank(m_shown))
            goToCell(*blank);
        else if (!m_grid->currentIndex().isValid())
            setGridRow(0);
    }
    m_grid->setFocus(Qt::ShortcutFocusReason);
}

void DescribePanel::walk()
{
    sync();
    if (m_index.pageCount() == 0) {
        QApplication::beep();
        return;
    }
    // Page 0 exists here, since an index without pages has returned above.
    const std::size_t page = m_shown == doc::DescribeIndex::NoPage ? 0 : m_shown;
    const QModelIndex current = m_grid->currentIndex();
    std::optional<doc::CellRef> next;
    // With a current row the search goes on from that cell. Without one the page's first blank is
    // taken, and only if it has none does nextBlank() search on from its cell 0.
    if (current.isValid() && m_model->hasPage())
        next = m_index.nextBlank({page, static_cast<std::size_t>(current.row())});
    else if (next = m_index.firstBlank(page); !next)
        next = m_index.nextBlank({page, 0});
    if (!next) {
        QApplication::beep();
        emit message(QStringLiteral("Every cell of the document is described."));
        return;
    }
    goToCell(*next);
    m_grid->setFocus(Qt::OtherFocusReason);
}

bool DescribePanel::eventFilter(QObject* watched, QEvent* event)
{
    // Escape in the page list gives the text the keyboard, as leaveRequested does for the grid.
    // Returning true keeps the key from the list itself.
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        m_edit.setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Writes the typed text into the document; the grid is not touched and learns of it through
// textChanged(). False means that there is no such cell to edit, while true also covers an edit
// that had nothing to write.
bool DescribePanel::commit(int row, const QString& text)
{
    if (m_shown == doc::DescribeIndex::NoPage || row < 0)
        return false;
    const doc::IndexedPage& page = m_index.page(m_shown);
    if (page.broken || static_cast<std::size_t>(row) >= page.cells.size())
        return false;
    const doc::CellRef cell{m_shown, static_cast<std::size_t>(row)};
    // The cell as the text holds it now, whatever the grid still shows.
    const doc::ShownCell shown =
        doc::showCell(m_text.slice(m_index.cellStart(cell), m_index.cellEnd(cell)));
    const QByteArray typed = text.toUtf8();
    const std::string_view typedText(typed.constData(), static_cast<std::size_t>(typed.size()));
    // Unchanged, the cell keeps its bytes, even where they are not as the grid would write them.
    if (typedText == shown.text)
        return true;
    const std::optional<doc::CellEdit> edit =
        m_index.edit(m_text, cell, doc::typedCell(typedText, shown.markup));
    // Without an edit the document stays as it is, and the call still counts as a success.
    if (!edit)
        return true;
    // A cursor of its own does the work, so that what the user has selected in the text is not
    // what gets replaced.
    QTextCursor cursor(m_edit.document());
    cursor.setPosition(static_cast<int>(edit->from));
    cursor.setPosition(static_cast<int>(edit->to), QTextCursor::KeepAnchor);
    // The insertion removes the selected range and puts the new text in its place; the block makes
    // both one step of undo.
    cursor.beginEditBlock();
    cursor.insertText(fromUtf8(edit->text));
    // The change signal updates the index before commit() returns, so page and cell may no longer
    // fit the text after this.
    cursor.endEditBlock();
    return true;
}

void DescribePanel::updateCoverage()
{
    const doc::Coverage& coverage = m_index.coverage();
    // Broken pages are counted apart, so a text that holds nothing else still gets its report.
    if (coverage.pages == 0 && coverage.broken == 0) {
        m_coverage->clear();
        return;
    }
    // The division rounds down: 199 of 200 cells give 99%, and 100% appears only when all are
    // described. Without cells 0 is used, as there is nothing to divide by.
    const std::size_t percent = coverage.cells == 0 ? 0 : coverage.described * 100 / coverage.cells;
    QString text = (coverage.pages == 1 ? QStringLiteral("1 table")
                                        : QStringLiteral("%1 tables").arg(coverage.pages)) +
                   QStringLiteral(", %1 of %2 cells described (%3%)")
                       .arg(coverage.described)
                       .arg(coverage.cells)
                       .arg(percent);
    if (coverage.broken != 0)
        text += coverage.broken == 1
                    ? QStringLiteral("; 1 page cannot be read")
                    : QStringLiteral("; %1 pages cannot be read").arg(coverage.broken);
    m_coverage->setText(text);
}

void DescribePanel::schedulePreview(int delay)
{
    // Nothing is lost by returning here: m_previewDirty and m_previewPage still tell that the
    // preview is behind when its tab is opened.
    if (isHidden() || m_tabs->currentWidget() != m_preview)
        return;
    if (delay == 0) {
        // An update still waiting for its delay is covered by the one made now.
        m_previewTimer->stop();
        updatePreview();
        return;
    }
    m_previewTimer->start(delay);
}

void DescribePanel::updatePreview()
{
    // Tested again because the tab or the panel may have been switched away while the timer ran.
    if (isHidden() || m_tabs->currentWidget() != m_preview)
        return;
    // The comparison has to come before m_previewPage is overwritten on the next line.
    const bool samePage = m_previewPage == m_shown;
    m_previewPage = m_shown;
    m_previewDirty = false;
    if (m_shown == doc::DescribeIndex::NoPage) {
        m_preview->clear();
        return;
    }
    const doc::IndexedPage& page = m_index.page(m_shown);
    // Start and length count UTF-16 units of the text, as slice() expects, not bytes of its
    // result.
    m_preview->showPage(fromUtf8(m_text.slice(page.start, page.start + page.length)), samePage);
}

} // namespace tabledoc::ui

#include "Unit1.h"

#include "DataSource.h"
#include "DescribePanel.h"
#include "Dictionary.h"
#include "DictionaryFile.h"
#include "DictionaryTables.h"
#include "DocumentRun.h"
#include "EditDocument.h"
#include "ErrorReport.h"
#include "FileNames.h"
#include "FileStatus.h"
#include "FindBar.h"
#include "Page.h"
#include "Pictures.h"
#include "SafeSave.h"
#include "TextPositions.h"
#include "WorkArea.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tabledoc::ui {

namespace {

const char* const Caption =
    "Wizard for documentation of tables - Version: 1.0 - tabledoc, by its developers";
const char* const CannotContinue = "It is not possible to continue. verify!";
const char* const NameInUse = "A file already exists with that name.";

bool installed(const QString& family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

QFont formFont()
{
    const QString designed = QStringLiteral("MS Sans Serif");
    QFont font = installed(designed) ? QFont(designed)
                                     : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    return font;
}

QFont editFont()
{
    const QString designed = QStringLiteral("Courier New");
    QFont font =
        installed(designed) ? QFont(designed) : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Without a desktop theme the system's fixed font is just the general one. Measured, since
    // some monospaced faces do not declare themselves fixed-pitch.
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(QLatin1Char('i')) != metrics.horizontalAdvance(QLatin1Char('W')))
        font = QFont(QStringLiteral("monospace"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(EditPointSize);
    return font;
}

QFrame* makePanel(const char* name, int bevel, QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(bevel);
    return panel;
}

QPushButton* makeButton(const char* name, const char* caption, Picture picture, const QRect& place,
                        QWidget* parent)
{
    auto* button = new QPushButton(QLatin1String(caption), parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(buttonPicture(picture));
    button->setIconSize(QSize(16, 16));
    button->setGeometry(place);
    return button;
}

// Qt's own dialog, built only where the platform offers no dialog of the desktop's, has
// these views.
QList<QAbstractItemView*> fileViews(QFileDialog& dialog)
{
    QList<QAbstractItemView*> views;
    for (const char* name : {"listView", "treeView"})
        if (auto* view = dialog.findChild<QAbstractItemView*>(QLatin1String(name)))
            views.append(view);
    return views;
}

// Large enough that the name, size, type and date columns can all be read.
QSize readableDialogSize(const QWidget* parent)
{
    QSize size(900, 560);
    if (const QScreen* screen = parent->screen()) {
        const QSize room = screen->availableGeometry().size() * 9 / 10;
        size = size.boundedTo(room);
    }
    return size;
}

// One kept instance for each: the desktop's own dialog where the platform has one (a portal
// or a platform theme), else Qt's, and either way the choices carry over between showings.
QFileDialog* makeFileDialog(const char* name, QFileDialog::AcceptMode mode,
                            const QStringList& filters, const char* suffix, QWidget* parent)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(QLatin1String(name));
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.first());
    dialog->setDefaultSuffix(QLatin1String(suffix));
    dialog->resize(readableDialogSize(parent));
    return dialog;
}

// Several tables at once. Qt's dialog keeps accepting a typed name that names no file, whose
// failure the Open command reports itself; only its views learn to select several. A
// desktop's dialog chooses several only when asked for existing files.
void chooseSeveral(QFileDialog& dialog)
{
    const QList<QAbstractItemView*> views = fileViews(dialog);
    if (views.isEmpty()) {
        dialog.setFileMode(QFileDialog::ExistingFiles);
        return;
    }
    for (QAbstractItemView* view : views)
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

QString escapedForCaption(QString name)
{
    // "[*]" is the caption's mark of unsaved changes; doubled it stands for itself.
    return name.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}

// What a failed table's reason reads as in the error box's details: the engine names the
// file itself, mostly.
QString failureLine(const std::string& path, const std::string& reason)
{
    if (reason.starts_with(path))
        return displayName(reason);
    return displayName(path) + QStringLiteral(": ") + displayName(reason);
}

// What an update leaves as it stands because it could not read it, as the heading of its
// summary says it; empty when every page was read.
QString notUpdatedText(const doc::UpdatePlan& plan)
{
    QString text;
    if (const std::size_t broken = plan.brokenPages; broken != 0)
        text = broken == 1
                   ? QStringLiteral("A page could not be read, so it is not brought up to date.")
                   : QStringLiteral("%1 pages could not be read, so they are not brought up to "
                                    "date.")
                         .arg(broken);
    if (const std::size_t tables = plan.count(doc::PageUpdate::State::Unreadable); tables != 0) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += tables == 1 ? QStringLiteral("The table of a page could not be read, so that page "
                                             "is not brought up to date.")
                            : QStringLiteral("The tables of %1 pages could not be read, so those "
                                             "pages are not brought up to date.")
                                  .arg(tables);
    }
    return text;
}

// Nothing but white space: what a save would write holds nothing of a dictionary.
bool isBlank(const QByteArray& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    });
}

bool isEmptyFile(const std::string& path)
{
    std::error_code failed;
    const std::uintmax_t size = std::filesystem::file_size(path, failed);
    // A file whose size cannot be told is taken to hold something.
    return !failed && size == 0;
}

std::vector<std::string> droppedPaths(const QMimeData* mime)
{
    std::vector<std::string> paths;
    if (mime == nullptr || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls()) {
        std::string path = localFileBytes(url);
        if (!path.empty())
            paths.push_back(std::move(path));
    }
    return paths;
}

// Names the run's progress to the questions asked while it lasts.
class ProgressScope
{
public:
    ProgressScope(Progress*& slot, Progress* progress) : m_slot(slot) { m_slot = progress; }
    ~ProgressScope() { m_slot = nullptr; }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    Progress*& m_slot;
};

class BusyScope
{
public:
    explicit BusyScope(bool& busy) : m_busy(busy) { m_busy = true; }
    ~BusyScope() { m_busy = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& m_busy;
};

} // namespace

TForm1::TForm1(QWidget* parent) : TForm1(std::make_unique<ModalDialogs>(), parent) {}

TForm1::TForm1(std::unique_ptr<Dialogs> dialogs, QWidget* parent)
    : QMainWindow(parent), m_dialogs(std::move(dialogs))
{
    build();
}

TForm1::TForm1(std::unique_ptr<Dialogs> dialogs, data::CursorFactory factory, QWidget* parent)
    : QMainWindow(parent), Table1(std::move(factory)), m_dialogs(std::move(dialogs))
{
    build();
}

TForm1::~TForm1() = default;

void TForm1::build()
{
    // Before any file dialog exists, since each reads Qt's settings when it is made.
    keepNoDialogHistory();
    buildForm();
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildCommandBar(central);
    buildEditArea(central);
    column->addWidget(Panel1);
    column->addWidget(Panel2, 1);
    setCentralWidget(central);
    // Never narrower than the button bar, so the work-area box, its button and the
    // dictionary's buttons after it stay whole.
    central->setMinimumSize(BitBtn8->geometry().right() + 1 + sbSalvar->geometry().left() -
                                eDir->geometry().right(),
                            Panel1->height() + 120);

    buildComponents();
    m_document = std::make_unique<EditDocument>(*RichEdit1);
    m_passwords.setAsk([this](const std::string& path, int attempt) {
        QWidget* over = m_runProgress ? m_runProgress->showForQuestion() : nullptr;
        return m_dialogs->askPassword(over ? over : this, displayName(path), attempt);
    });
    Table1.setPasswords(&m_passwords);

    buildTabOrder();
    connectCommands();
    buildShortcuts();
    takeDropsEverywhere();

    updateCaption();
    setWindowState(Qt::WindowMaximized);
    FormCreate();
}

void TForm1::buildForm()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowIcon(programIcon());
    setFont(formFont());
    QPalette faces = palette();
    faces.setColor(QPalette::Window, faces.color(QPalette::Button));
    setPalette(faces);
    move(8, 112);
    resize(790, 430);
}

void TForm1::buildCommandBar(QWidget* central)
{
    Panel1 = makePanel("Panel1", 1, central);
    Panel1->setFixedHeight(41);
    BitBtn1 = makeButton("BitBtn1", "&Open", Picture::Open, QRect(12, 8, 75, 25), Panel1);
    BitBtn2 = makeButton("BitBtn2", "&Clear", Picture::Clear, QRect(92, 8, 75, 25), Panel1);
    BitBtn4 = makeButton("BitBtn4", "&Save", Picture::Save, QRect(173, 8, 75, 25), Panel1);
    BitBtn5 = makeButton("BitBtn5", "E&xit", Picture::Exit, QRect(252, 8, 75, 25), Panel1);

    Label1 = new QLabel(QStringLiteral("Work area"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Grows to the right when the fallback font is wider than the designed one; nothing is there.
    const int labelWidth = std::max(50, Label1->fontMetrics().horizontalAdvance(Label1->text()));
    Label1->setGeometry(344, 2, labelWidth, 13);

    eDir = new QLineEdit(Panel1);
    eDir->setObjectName(QStringLiteral("eDir"));
    eDir->setGeometry(344, 16, 321, 21);

    sbSalvar = new QToolButton(Panel1);
    sbSalvar->setObjectName(QStringLiteral("sbSalvar"));
    sbSalvar->setGeometry(668, 16, 23, 22);
    sbSalvar->setToolTip(QStringLiteral("Save work area"));
    sbSalvar->setIcon(buttonPicture(Picture::SaveWorkArea));
    sbSalvar->setIconSize(QSize(16, 16));
    sbSalvar->setAutoRaise(true);
    // Reached with Tab from eDir, pressed with Space, so the store needs no mouse.
    sbSalvar->setFocusPolicy(Qt::TabFocus);

    BitBtn6 = makeButton("BitBtn6", "&Load", Picture::Load, QRect(704, 8, 75, 25), Panel1);
    BitBtn7 = makeButton("BitBtn7", "&Update", Picture::Update, QRect(784, 8, 75, 25), Panel1);
    BitBtn8 = makeButton("BitBtn8", "&Describe", Picture::Describe, QRect(864, 8, 75, 25), Panel1);
    BitBtn8->setCheckable(true);
}

void TForm1::buildEditArea(QWidget* central)
{
    Panel2 = makePanel("Panel2", 5, central);
    auto* inside = new QVBoxLayout(Panel2);
    inside->setContentsMargins(0, 0, 0, 0);
    RichEdit1 = new QPlainTextEdit(Panel2);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setFont(editFont());
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setTabChangesFocus(true);
    // The Describe panel stands beside the text, inside the same bevel, so nothing above moves.
    auto* beside = new QHBoxLayout;
    beside->setContentsMargins(0, 0, 0, 0);
    beside->setSpacing(0);
    beside->addWidget(RichEdit1, 1);
    m_describe = new DescribePanel(*RichEdit1, Panel2);
    m_describe->hide();
    beside->addWidget(m_describe);
    inside->addLayout(beside, 1);
    m_findBar = new FindBar(*RichEdit1, Panel2);
    inside->addWidget(m_findBar);
}

// The form's components that are no widgets in it: the data source and the file dialogs.
void TForm1::buildComponents()
{
    DataSource1 = new TDataSource(&Table1, this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));

    OpenDialog1 = makeFileDialog(
        "OpenDialog1", QFileDialog::AcceptOpen,
        // The patterns name both cases: tables copied to Linux often have lower-case names.
        {QStringLiteral("dBase (*.[Dd][Bb][Ff])"), QStringLiteral("Paradox (*.[Dd][Bb])"),
         QStringLiteral("All (*)")},
        "dbf", this);
    chooseSeveral(*OpenDialog1);
    // The caption as designed; the patterns show every page the default extension can make.
    SaveDialog1 = makeFileDialog(
        "SaveDialog1", QFileDialog::AcceptSave,
        {QStringLiteral("Hyper Text Markup Language (*.HTML) (*.[Hh][Tt][Mm][Ll] *.[Hh][Tt][Mm])"),
         QStringLiteral("All (*)")},
        "HTM", this);
    // The commands decide which existing files are replaced, and ask themselves.
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);
    LoadDialog1 = makeFileDialog(
        "LoadDialog1", QFileDialog::AcceptOpen,
        {QStringLiteral("Hyper Text Markup Language (*.HTML) (*.[Hh][Tt][Mm][Ll] *.[Hh][Tt][Mm])"),
         QStringLiteral("All (*)")},
        "HTM", this);
    LoadDialog1->setFileMode(QFileDialog::ExistingFile);
}

void TForm1::buildTabOrder()
{
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, BitBtn4);
    setTabOrder(BitBtn4, BitBtn5);
    setTabOrder(BitBtn5, eDir);
    setTabOrder(eDir, sbSalvar);
    setTabOrder(sbSalvar, BitBtn6);
    setTabOrder(BitBtn6, BitBtn7);
    setTabOrder(BitBtn7, BitBtn8);
    setTabOrder(BitBtn8, RichEdit1);
    BitBtn1->setFocus();
}

void TForm1::connectCommands()
{
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm1::BitBtn5Click);
    connect(sbSalvar, &QToolButton::clicked, this, &TForm1::sbSalvarClick);
    connect(BitBtn6, &QPushButton::clicked, this, &TForm1::BitBtn6Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TForm1::BitBtn7Click);
    connect(BitBtn8, &QPushButton::toggled, this,
            [this](bool shown) { guarded([&] { m_describe->setPanelShown(shown); }); });
    statusBar()->addPermanentWidget(m_describe->coverageLabel());
    connect(m_describe, &DescribePanel::message, this,
            [this](const QString& text) { statusBar()->showMessage(text, 5000); });
    BitBtn8->setChecked(m_describe->shownLastTime());
    connect(eDir, &QLineEdit::returnPressed, this, &TForm1::sbSalvarClick);
    connect(RichEdit1->document(), &QTextDocument::modificationChanged, this,
            &QWidget::setWindowModified);
    connect(RichEdit1->document(), &QTextDocument::contentsChanged, this,
            [this] { m_blankCellsKnown = false; });
}

void TForm1::takeDropsEverywhere()
{
    // Files dropped anywhere are documented; the widgets that take drops of text would paste
    // their addresses instead.
    setAcceptDrops(true);
    for (QWidget* widget : centralWidget()->findChildren<QWidget*>())
        if (widget->acceptDrops())
            widget->installEventFilter(this);
    RichEdit1->viewport()->installEventFilter(this);
}

void TForm1::buildShortcuts()
{
    const auto add = [this](const char* name, const QList<QKeySequence>& keys, auto handler) {
        auto* action = new QAction(this);
        action->setObjectName(QLatin1String(name));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, handler);
    };
    add("OpenShortcut", {QKeySequence(Qt::CTRL | Qt::Key_O)}, &TForm1::BitBtn1Click);
    add("SaveShortcut", {QKeySequence(Qt::CTRL | Qt::Key_S)}, &TForm1::BitBtn4Click);
    add("ExitShortcut", {QKeySequence(Qt::CTRL | Qt::Key_Q)}, &TForm1::BitBtn5Click);
    add("FindShortcut", {QKeySequence(Qt::CTRL | Qt::Key_F)},
        [this] { guarded([this] { m_findBar->open(); }); });
    // Ctrl+= too: on most keyboards plus needs Shift.
    add("ZoomInShortcut",
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        [this] { guarded([this] { zoomEdit(1); }); });
    add("ZoomOutShortcut", {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        [this] { guarded([this] { zoomEdit(-1); }); });
    add("ZoomResetShortcut", {QKeySequence(Qt::CTRL | Qt::Key_0)},
        [this] { guarded([this] { resetEditZoom(); }); });
    add("NextBlankCellShortcut", {QKeySequence(Qt::Key_F3)},
        [this] { guarded([this] { goToBlankCell(true); }); });
    add("PreviousBlankCellShortcut", {QKeySequence(Qt::SHIFT | Qt::Key_F3)},
        [this] { guarded([this] { goToBlankCell(false); }); });
    add("DescribeShortcut", {QKeySequence(Qt::Key_F4)}, [this] { BitBtn8->toggle(); });
    add("GridShortcut", {QKeySequence(Qt::CTRL | Qt::Key_E)}, [this] {
        guarded([this] {
            BitBtn8->setChecked(true);
            m_describe->toggleFocus();
        });
    });
}

void TForm1::zoomEdit(int steps)
{
    QFont font = RichEdit1->font();
    font.setPointSize(std::clamp(font.pointSize() + steps, MinEditPointSize, MaxEditPointSize));
    RichEdit1->setFont(font);
}

void TForm1::resetEditZoom()
{
    QFont font = RichEdit1->font();
    font.setPointSize(EditPointSize);
    RichEdit1->setFont(font);
}

void TForm1::updateCaption()
{
    QString caption = QLatin1String(Caption);
    if (!m_documentFile.empty())
        caption += QStringLiteral(" - ") + escapedForCaption(displayFileName(m_documentFile));
    setWindowTitle(caption + QStringLiteral("[*]"));
    setWindowModified(RichEdit1->document()->isModified());
}

template <class Body>
bool TForm1::guarded(Body&& body) noexcept
{
    try {
        body();
        return true;
    } catch (const std::exception& failure) {
        report(displayName(failure.what()));
    } catch (...) {
        report(QStringLiteral("An unknown failure stopped the command"));
    }
    return false;
}

void TForm1::report(const QString& what) noexcept
{
    try {
        m_dialogs->showReport(this, reportText(what));
    } catch (...) {
        // Nothing is left to tell the user with; the window goes on.
    }
}

void TForm1::FormCreate()
{
    guarded([this] { readWorkArea(true); });
}

void TForm1::readWorkArea(bool atStart)
{
    try {
        const std::optional<std::vector<std::string>> lines = files::readWorkArea(WorkAreaFile);
        m_workAreaTrouble.clear();
        if (!lines)
            return;
        m_workArea.clear();
        for (const std::string& line : *lines)
            m_workArea.append(QString::fromStdString(line));
        const QString folder = m_workArea.value(0);
        if (atStart)
            eDir->setText(folder);
        else if (!folder.isEmpty())
            OpenDialog1->setDirectory(folder);
    } catch (const files::FileError& failure) {
        // Told once; after that the Open command simply starts in the current folder.
        const QString trouble = displayName(failure.what());
        if (trouble != m_workAreaTrouble) {
            m_workAreaTrouble = trouble;
            report(trouble);
        }
        if (!atStart)
            OpenDialog1->setDirectory(QDir::currentPath());
    }
}

void TForm1::sbSalvarClick()
{
    guarded([this] {
        m_workArea = QStringList{eDir->text()};
        files::writeWorkArea(WorkAreaFile, m_workArea.first().toStdString());
    });
}

void TForm1::BitBtn1Click()
{
    guarded([this] {
        if (m_busy)
            return;
        const BusyScope busy(m_busy);
        readWorkArea(false);
        if (!m_openFileName.isEmpty())
            OpenDialog1->selectFile(m_openFileName);
        // A desktop's dialog starts from the filter it is given, not from the one last chosen.
        OpenDialog1->selectNameFilter(OpenDialog1->selectedNameFilter());
        const std::optional<QStringList> chosen = m_dialogs->chooseFiles(*OpenDialog1);
        if (!chosen || chosen->isEmpty())
            return;
        m_openFileName = QFileInfo(chosen->first()).fileName();
        std::vector<RunItem> items;
        for (const QString& path : *chosen)
            items.push_back({RunItem::Kind::Table, fileNameBytes(path), {}});
        documentTables(items, Origin::OpenDialog);
        offerSave();
    });
}

void TForm1::openAtStart(const QStringList& files)
{
    std::vector<std::string> paths;
    for (const QString& file : files) {
        std::filesystem::path path = fileNameBytes(file);
        // The page names its table by the full path, as when it is chosen in the dialog.
        if (path.is_relative())
            path = (std::filesystem::current_path() / path).lexically_normal();
        paths.push_back(path.string());
    }
    if (paths.empty())
        return;
    // Over the shown window, with the event loop running for the dialogs that follow.
    QTimer::singleShot(0, this, [this, paths] { guarded([&] { openPaths(paths); }); });
}

std::vector<TForm1::RunItem> TForm1::itemsOf(const std::vector<std::string>& paths) const
{
    std::vector<RunItem> items;
    for (std::string path : paths) {
        if (!system::isFolder(path)) {
            items.push_back(
                {isPageName(path) ? RunItem::Kind::Page : RunItem::Kind::Table, path, {}});
            continue;
        }
        // As the folder's failures name it.
        while (path.size() > 1 && path.ends_with('/'))
            path.pop_back();
        items.push_back({RunItem::Kind::Folder, path, {}});
    }
    return items;
}

void TForm1::openPaths(const std::vector<std::string>& paths)
{
    // A run already going (its progress lets events in) is not interrupted by another.
    if (m_busy)
        return;
    const BusyScope busy(m_busy);
    std::vector<RunItem> items = itemsOf(paths);
    if (items.empty())
        return;
    const bool withPage = std::any_of(items.begin(), items.end(), [](const RunItem& item) {
        return item.kind == RunItem::Kind::Page;
    });
    if (!loadPages(items) || items.empty())
        return;
    const std::size_t tables = documentTables(items, Origin::DropOrStart);
    // A dictionary loaded is its own file already; the save follows only what was documented.
    if (tables != 0 || !withPage)
        offerSave();
}

bool TForm1::loadPages(std::vector<RunItem>& items)
{
    // The first saved dictionary named takes the text's place; the tables named with it are
    // documented after it, as they come.
    const auto page = std::find_if(items.begin(), items.end(), [](const RunItem& item) {
        return item.kind == RunItem::Kind::Page;
    });
    if (page == items.end())
        return true;
    for (auto other = std::next(page); other != items.end(); ++other)
        if (other->kind == RunItem::Kind::Page) {
            other->kind = RunItem::Kind::Failed;
            other->reason = "only one saved dictionary is loaded at a time";
        }
    if (!saveBeforeLoad())
        return false;
    try {
        loadDictionary(page->path);
        items.erase(page);
    } catch (const std::exception& failure) {
        page->kind = RunItem::Kind::Failed;
        page->reason = failure.what();
    }
    return true;
}

bool TForm1::saveBeforeLoad()
{
    if (!RichEdit1->document()->isModified())
        return true;
    switch (m_dialogs->askSaveBeforeLoad(this)) {
    case SaveChoice::Save:
        return saveCommand();
    case SaveChoice::Discard:
        return true;
    case SaveChoice::Cancel:
        break;
    }
    return false;
}

void TForm1::loadDictionary(const std::string& path)
{
    std::string bytes;
    try {
        bytes = core::readDictionaryBytes(path);
    } catch (const core::DictionaryFileError& failure) {
        throw std::runtime_error(path + ": " + failure.what());
    }
    // Read as the update reads it: UTF-8 as it is, only the bytes that are not read as the old
    // tool's Windows-1252, and the lines that held them named.
    const doc::DecodedText decoded = doc::decodeText(std::move(bytes));
    const std::string& text = decoded.text;
    // As setPlainText does, without its extra round of the widget: the text replaced with
    // nothing to undo, the undo history gone with the text it was about.
    QTextDocument& document = *RichEdit1->document();
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    cursor.insertText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    document.setUndoRedoEnabled(true);
    document.setModified(false);
    // Save offers this file, and replaces it without asking.
    m_saveFileName = displayName(path);
    setDocumentFile(path);
    RichEdit1->moveCursor(QTextCursor::Start);
    RichEdit1->setFocus(Qt::OtherFocusReason);
    if (decoded.notUtf8LineCount != 0)
        m_dialogs->showInformation(
            this, displayName(path) + QStringLiteral(": ") +
                      QString::fromStdString(
                          doc::lineList(decoded.notUtf8Lines, decoded.notUtf8LineCount) +
                          (decoded.notUtf8LineCount == 1 ? " holds" : " hold") +
                          " bytes that are not UTF-8, read as Windows-1252; Save writes them "
                          "in UTF-8."));
}

void TForm1::BitBtn6Click()
{
    guarded([this] {
        if (m_busy)
            return;
        const BusyScope busy(m_busy);
        if (!saveBeforeLoad())
            return;
        if (!m_loadFileName.isEmpty())
            LoadDialog1->selectFile(m_loadFileName);
        LoadDialog1->selectNameFilter(LoadDialog1->selectedNameFilter());
        const std::optional<QString> chosen = m_dialogs->chooseFile(*LoadDialog1);
        if (!chosen)
            return;
        m_loadFileName = QFileInfo(*chosen).fileName();
        loadDictionary(fileNameBytes(*chosen));
    });
}

void TForm1::BitBtn7Click()
{
    guarded([this] {
        if (m_busy)
            return;
        const BusyScope busy(m_busy);
        const QByteArray text = m_document->text();
        const doc::Dictionary dictionary = doc::readDictionary(
            std::string(text.constData(), static_cast<std::size_t>(text.size())));
        // A page that cannot be read is still there to be told of.
        if (dictionary.pageCount() == 0 && dictionary.brokenPages == 0) {
            m_dialogs->showError(this,
                                 QStringLiteral("The text holds no page of a table to update."));
            return;
        }
        // The tables' own descriptions are offered for the cells still empty.
        std::optional<doc::UpdatePlan> plan = planUpdate(dictionary, core::ImportDescriptions::Yes);
        if (plan && !plan->imported.empty() &&
            !m_dialogs->offerImport(this, static_cast<int>(plan->imported.size()),
                                    QString::fromStdString(doc::importSummary(plan->imported))))
            plan = planUpdate(dictionary, core::ImportDescriptions::No);
        if (plan && confirmUpdate(*plan))
            applyUpdate(text, *plan);
    });
}

std::optional<doc::UpdatePlan> TForm1::planUpdate(const doc::Dictionary& dictionary,
                                                  core::ImportDescriptions import)
{
    const std::size_t pages = dictionary.pageCount();
    std::unique_ptr<Progress> progress;
    if (pages > 1)
        progress = m_dialogs->startProgress(this, static_cast<int>(pages));
    const ProgressScope asking(m_runProgress, progress.get());
    core::TableReading tables{Table1};
    tables.starting = [&progress](std::size_t done, const std::string& path) {
        return !progress || progress->advance(static_cast<int>(done), displayName(path));
    };
    // The page shows the name as text; the file may have it in other bytes.
    tables.fileName = [](const std::string& shown) {
        return fileNameBytes(QString::fromStdString(shown));
    };
    // Relative paths are taken from the folder of the file the text was loaded from or saved
    // to; the tables of those folders without a page are given one, and the pages of tables
    // that moved follow them, as the command line's update does.
    tables.dictionaryFile = m_documentFile;
    return core::planDictionaryUpdate(dictionary, tables, import);
}

bool TForm1::confirmUpdate(const doc::UpdatePlan& plan)
{
    const QString summary = QString::fromStdString(doc::updateSummary(plan));
    const QString notUpdated = notUpdatedText(plan);
    if (!plan.changes()) {
        m_dialogs->confirmUpdate(
            this,
            notUpdated.isEmpty() ? QStringLiteral("The dictionary is up to date: nothing changes.")
                                 : notUpdated + QStringLiteral(" Nothing changes."),
            summary, false);
        return false;
    }
    const std::size_t rebuilt = plan.count(doc::PageUpdate::State::Rebuilt);
    const std::size_t added = plan.count(doc::PageUpdate::State::Added);
    const std::size_t dropped = plan.droppedDescriptions();
    QString question;
    if (rebuilt != 0)
        question =
            rebuilt == 1
                ? QStringLiteral("The update rebuilds one page from its table")
                : QStringLiteral("The update rebuilds %1 pages from their tables").arg(rebuilt);
    if (added != 0) {
        const QString adds =
            added == 1 ? QStringLiteral("adds a page for a table that had none")
                       : QStringLiteral("adds pages for %1 tables that had none").arg(added);
        question += question.isEmpty() ? QStringLiteral("The update ") + adds
                                       : QStringLiteral(" and ") + adds;
    }
    question += QStringLiteral(", as shown below.");
    if (dropped != 0)
        question += dropped == 1 ? QStringLiteral(" It drops the description of a removed "
                                                  "field, shown in full below.")
                                 : QStringLiteral(" It drops the descriptions of %1 removed "
                                                  "fields, each shown in full below.")
                                       .arg(dropped);
    if (!notUpdated.isEmpty())
        question += QLatin1Char(' ') + notUpdated;
    question += QStringLiteral(" Apply it?");
    if (!m_dialogs->confirmUpdate(this, question, summary, true))
        return false;
    return dropped == 0 || m_dialogs->askDropDescriptions(this, static_cast<int>(dropped));
}

void TForm1::applyUpdate(const QByteArray& text, const doc::UpdatePlan& plan)
{
    // Cells filled on pages that stay otherwise move every page after them: the whole text
    // is set, as one step to undo.
    if (!plan.imported.empty()) {
        QTextCursor whole(RichEdit1->document());
        whole.beginEditBlock();
        whole.select(QTextCursor::Document);
        whole.insertText(QString::fromStdString(plan.text));
        whole.endEditBlock();
        return;
    }
    const std::string_view before(text.constData(), static_cast<std::size_t>(text.size()));
    std::vector<const doc::PageUpdate*> rebuilt;
    std::vector<std::size_t> bounds;
    // A page's last line end stays: the line after the page keeps its own paragraph.
    const auto lineEnded = [](std::string_view page) { return page.ends_with("\r\n") ? 2 : 0; };
    std::vector<std::size_t> keptEnds;
    for (const doc::PageUpdate& page : plan.pages)
        if (page.state == doc::PageUpdate::State::Rebuilt ||
            page.state == doc::PageUpdate::State::Added) {
            const std::size_t kept = std::min<std::size_t>(
                lineEnded(before.substr(page.offset, page.length)),
                lineEnded(std::string_view(plan.text).substr(page.newOffset, page.newLength)));
            rebuilt.push_back(&page);
            keptEnds.push_back(kept);
            bounds.push_back(page.offset);
            bounds.push_back(page.offset + page.length - kept);
        }
    const std::vector<int> positions = editPositions(before, bounds);
    // Only the rebuilt pages are replaced and the new ones put in, from the last, so that the
    // positions before each still hold; all of it is one step to undo.
    QTextCursor cursor(RichEdit1->document());
    cursor.beginEditBlock();
    for (std::size_t i = rebuilt.size(); i-- > 0;) {
        cursor.setPosition(positions[2 * i]);
        cursor.setPosition(positions[2 * i + 1], QTextCursor::KeepAnchor);
        cursor.insertText(
            QString::fromUtf8(plan.text.data() + rebuilt[i]->newOffset,
                              static_cast<qsizetype>(rebuilt[i]->newLength - keptEnds[i])));
    }
    cursor.endEditBlock();
    if (m_document->text() == QByteArray::fromStdString(plan.text))
        return;
    // Never seen; should the edit area have read a line end otherwise, the whole text is set,
    // still as one step.
    RichEdit1->undo();
    QTextCursor whole(RichEdit1->document());
    whole.beginEditBlock();
    whole.select(QTextCursor::Document);
    whole.insertText(QString::fromStdString(plan.text));
    whole.endEditBlock();
}

void TForm1::goToBlankCell(bool forward)
{
    if (!m_blankCellsKnown) {
        const QByteArray text = m_document->text();
        const doc::Dictionary dictionary = doc::readDictionary(
            std::string(text.constData(), static_cast<std::size_t>(text.size())));
        m_blankCells = editPositions(dictionary.text, doc::blankCells(dictionary));
        m_blankCellsKnown = true;
    }
    if (m_blankCells.empty()) {
        QApplication::beep();
        return;
    }
    const int here = RichEdit1->textCursor().position();
    int target = 0;
    if (forward) {
        const auto next = std::upper_bound(m_blankCells.begin(), m_blankCells.end(), here);
        target = next == m_blankCells.end() ? m_blankCells.front() : *next;
    } else {
        const auto at = std::lower_bound(m_blankCells.begin(), m_blankCells.end(), here);
        target = at == m_blankCells.begin() ? m_blankCells.back() : *std::prev(at);
    }
    QTextCursor cursor = RichEdit1->textCursor();
    cursor.setPosition(target);
    RichEdit1->setTextCursor(cursor);
    RichEdit1->ensureCursorVisible();
    RichEdit1->setFocus(Qt::ShortcutFocusReason);
}

std::size_t TForm1::documentTables(const std::vector<RunItem>& items, Origin origin)
{
    // A folder's tables, as the run's walk of it will meet them.
    std::vector<std::string> folders;
    std::size_t total = 0;
    for (const RunItem& item : items) {
        if (item.kind == RunItem::Kind::Folder)
            folders.push_back(item.path);
        else if (item.kind == RunItem::Kind::Table)
            ++total;
    }
    total += core::countTables(folders, false);
    std::unique_ptr<Progress> progress;
    if (total > 1)
        progress = m_dialogs->startProgress(this, static_cast<int>(total));
    RunReport report;
    const int start = m_document->nextLinePosition();
    bool appended = false;
    {
        const ProgressScope asking(m_runProgress, progress.get());
        // All the run's pages are one step to undo.
        const doc::AppendScope appending(*m_document);
        core::DocumentCallbacks callbacks = runCallbacks(progress.get(), report);
        callbacks.documented = [&](const std::string&, const doc::Page& page) {
            doc::appendPage(*m_document, page);
            appended = true;
        };
        core::DocumentRun run(Table1, false, core::Facts::Skip, std::move(callbacks));
        for (const RunItem& item : items) {
            if (item.kind == RunItem::Kind::Folder)
                run.documentFolder(item.path);
            else if (item.kind == RunItem::Kind::Table)
                run.documentTable(item.path);
            else
                report.failures.emplace_back(item.path, item.reason);
        }
    }
    progress.reset();
    if (appended)
        m_document->reveal(start);
    // The one table of an Open keeps its designed message, the engine's words unshown.
    showRunReport(report, origin != Origin::OpenDialog || items.size() > 1);
    return total;
}

core::DocumentCallbacks TForm1::runCallbacks(Progress* progress, RunReport& report)
{
    core::DocumentCallbacks callbacks;
    callbacks.starting = [progress](std::size_t done, const std::string& path) {
        return !progress || progress->advance(static_cast<int>(done), displayName(path));
    };
    callbacks.failed = [&report](const core::TableFailure& failure) {
        report.failures.emplace_back(failure.path, failure.reason);
    };
    callbacks.emptyFolder = [&report](const std::string& folder, bool) {
        report.failures.emplace_back(folder, std::string(core::NoTableInFolder));
    };
    callbacks.left = [&report](const std::string& path) { report.left.push_back(path); };
    return callbacks;
}

void TForm1::showRunReport(const RunReport& report, bool withDetails)
{
    if (report.failures.empty() && report.left.empty())
        return;
    QStringList details;
    if (withDetails)
        for (const auto& [path, reason] : report.failures)
            details.append(failureLine(path, reason));
    QString summary;
    if (!report.left.empty()) {
        summary = report.left.size() == 1
                      ? QStringLiteral("Cancelled: 1 table was left undocumented.")
                      : QStringLiteral("Cancelled: %1 tables were left undocumented.")
                            .arg(report.left.size());
        for (const std::string& path : report.left)
            details.append(displayName(path) + QStringLiteral(": left undocumented"));
    }
    m_dialogs->showError(this, QLatin1String(CannotContinue), details.join(QLatin1Char('\n')),
                         summary);
}

std::optional<std::string> TForm1::chooseSaveTarget()
{
    if (!m_saveFileName.isEmpty())
        SaveDialog1->selectFile(m_saveFileName);
    SaveDialog1->selectNameFilter(SaveDialog1->selectedNameFilter());
    const std::optional<QString> target = m_dialogs->chooseFile(*SaveDialog1);
    if (!target)
        return std::nullopt;
    m_saveFileName = *target;
    return fileNameBytes(*target);
}

void TForm1::offerSave()
{
    const std::optional<std::string> target = chooseSaveTarget();
    if (!target)
        return;
    if (files::writeNew(*target, m_document->text().toStdString()) == files::NewFile::Exists) {
        m_dialogs->showError(this, QLatin1String(NameInUse));
        return;
    }
    markSaved(*target);
}

bool TForm1::saveCommand()
{
    for (;;) {
        const std::optional<std::string> target = chooseSaveTarget();
        if (!target)
            return false;
        const files::TargetInfo found = files::inspectTarget(*target);
        const bool ownFile = m_documentStamp && system::identityOf(*target) == m_documentStamp;
        const QByteArray text = m_document->text();
        // No: the dialog comes back for another name, as the platform's own dialog does. What
        // may not be replaced at all is refused by the write, without a question.
        if (found.kind == files::Target::RegularFile) {
            // Even the document's own file: a Clear before the save would otherwise empty it.
            if (isBlank(text) && !isEmptyFile(found.file)) {
                if (!m_dialogs->askReplaceWithEmpty(this, displayName(*target)))
                    continue;
            } else if (!ownFile && !m_dialogs->askReplace(this, displayName(*target))) {
                continue;
            }
        }
        files::writeReplacing(*target, text.toStdString());
        markSaved(*target);
        return true;
    }
}

void TForm1::markSaved(const std::string& path)
{
    setDocumentFile(path);
    RichEdit1->document()->setModified(false);
}

void TForm1::setDocumentFile(const std::string& path)
{
    m_documentFile = path;
    m_documentStamp = system::identityOf(path);
    updateCaption();
}

void TForm1::BitBtn2Click()
{
    guarded([this] {
        m_document->clear();
        // So that Ctrl+Z brings the text back at once.
        RichEdit1->setFocus(Qt::OtherFocusReason);
    });
}

void TForm1::BitBtn4Click()
{
    guarded([this] {
        if (m_busy)
            return;
        const BusyScope busy(m_busy);
        saveCommand();
    });
}

void TForm1::BitBtn5Click()
{
    guarded([this] { close(); });
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    guarded([event] {
        if (droppedPaths(event->mimeData()).empty())
            event->ignore();
        else
            event->acceptProposedAction();
    });
}

void TForm1::dragMoveEvent(QDragMoveEvent* event)
{
    guarded([event] {
        if (droppedPaths(event->mimeData()).empty())
            event->ignore();
        else
            event->acceptProposedAction();
    });
}

void TForm1::dropEvent(QDropEvent* event)
{
    guarded([this, event] {
        std::vector<std::string> paths = droppedPaths(event->mimeData());
        if (paths.empty()) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        // After the drop has ended, so the program the files came from is not kept waiting.
        QTimer::singleShot(
            0, this, [this, paths = std::move(paths)] { guarded([&] { openPaths(paths); }); });
    });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    bool handled = false;
    guarded([&] {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return;
        const auto* drop = static_cast<QDropEvent*>(event);
        // Text dragged inside the edit area stays the edit area's; anything with addresses
        // is the window's, so no address is ever pasted.
        if (drop->mimeData() == nullptr || !drop->mimeData()->hasUrls())
            return;
        handled = true;
        if (type == QEvent::Drop)
            dropEvent(static_cast<QDropEvent*>(event));
        else if (type == QEvent::DragEnter)
            dragEnterEvent(static_cast<QDragEnterEvent*>(event));
        else
            dragMoveEvent(static_cast<QDragMoveEvent*>(event));
    });
    return handled || QMainWindow::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    bool mayClose = false;
    guarded([&] {
        // Not in the middle of a run; its own dialogs are still open.
        if (m_busy)
            return;
        if (!RichEdit1->document()->isModified()) {
            mayClose = true;
            return;
        }
        switch (m_dialogs->askSaveChanges(this)) {
        case SaveChoice::Save: {
            const BusyScope busy(m_busy);
            mayClose = saveCommand();
            break;
        }
        case SaveChoice::Discard:
            mayClose = true;
            break;
        case SaveChoice::Cancel:
            break;
        }
    });
    event->setAccepted(mayClose);
}

} // namespace tabledoc::ui

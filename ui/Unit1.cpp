#include "Unit1.h"

#include "DataSource.h"
#include "Documenting.h"
#include "EditDocument.h"
#include "ErrorReport.h"
#include "FileStore.h"
#include "Page.h"
#include "Pictures.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <string>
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
    font.setPointSize(8);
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

QFileDialog* makeFileDialog(const char* name, QFileDialog::AcceptMode mode,
                            const QStringList& filters, const char* suffix, QWidget* parent)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(QLatin1String(name));
    // One kept instance, not the desktop's own dialog, so choices carry over between showings.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.first());
    dialog->setDefaultSuffix(QLatin1String(suffix));
    return dialog;
}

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
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QLatin1String(Caption));
    setWindowIcon(programIcon());
    setFont(formFont());
    QPalette faces = palette();
    faces.setColor(QPalette::Window, faces.color(QPalette::Button));
    setPalette(faces);
    move(8, 112);
    resize(790, 430);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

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
    // A speed button never takes the focus.
    sbSalvar->setFocusPolicy(Qt::NoFocus);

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
    inside->addWidget(RichEdit1);

    column->addWidget(Panel1);
    column->addWidget(Panel2, 1);
    setCentralWidget(central);

    DataSource1 = new TDataSource(&Table1, this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));

    OpenDialog1 = makeFileDialog(
        "OpenDialog1", QFileDialog::AcceptOpen,
        // The patterns name both cases: tables copied to Linux often have lower-case names.
        {QStringLiteral("dBase (*.[Dd][Bb][Ff])"), QStringLiteral("Paradox (*.[Dd][Bb])"),
         QStringLiteral("All (*)")},
        "dbf", this);
    SaveDialog1 =
        makeFileDialog("SaveDialog1", QFileDialog::AcceptSave,
                       {QStringLiteral("Hyper Text Markup Language (*.HTML) (*.[Hh][Tt][Mm][Ll])"),
                        QStringLiteral("All (*)")},
                       "HTM", this);
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);

    m_document = std::make_unique<EditDocument>(*RichEdit1);
    m_passwords.setAsk([this](const std::string& path, int attempt) {
        return m_dialogs->askPassword(this, QFile::decodeName(QByteArray::fromStdString(path)),
                                      attempt);
    });
    Table1.setPasswords(&m_passwords);

    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, BitBtn4);
    setTabOrder(BitBtn4, BitBtn5);
    setTabOrder(BitBtn5, eDir);
    setTabOrder(eDir, RichEdit1);
    BitBtn1->setFocus();

    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm1::BitBtn5Click);
    connect(sbSalvar, &QToolButton::clicked, this, &TForm1::sbSalvarClick);

    setWindowState(Qt::WindowMaximized);
    FormCreate();
}

template <class Body>
bool TForm1::guarded(Body&& body) noexcept
{
    try {
        body();
        return true;
    } catch (const std::exception& failure) {
        report(QString::fromUtf8(failure.what()));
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
    guarded([this] {
        m_workArea.clear();
        if (!QFileInfo::exists(QLatin1String(WorkAreaFile)))
            return;
        m_workArea = readLines(QLatin1String(WorkAreaFile));
        eDir->setText(m_workArea.value(0));
    });
}

void TForm1::sbSalvarClick()
{
    guarded([this] {
        m_workArea = QStringList{eDir->text()};
        QByteArray text;
        for (const QString& line : std::as_const(m_workArea))
            text += line.toUtf8() + "\r\n";
        writeReplacing(QLatin1String(WorkAreaFile), text);
    });
}

void TForm1::BitBtn1Click()
{
    guarded([this] {
        if (QFileInfo::exists(QLatin1String(WorkAreaFile))) {
            m_workArea = readLines(QLatin1String(WorkAreaFile));
            const QString folder = m_workArea.value(0);
            if (!folder.isEmpty())
                OpenDialog1->setDirectory(folder);
        }
        if (!m_openFileName.isEmpty())
            OpenDialog1->selectFile(m_openFileName);
        const std::optional<QString> path = m_dialogs->chooseFile(*OpenDialog1);
        if (!path)
            return;
        m_openFileName = QFileInfo(*path).fileName();
        documentTable(*path);
        offerSave();
    });
}

void TForm1::documentTable(const QString& path)
{
    const core::Documented documented =
        core::documentTableFile(Table1, QFile::encodeName(path).toStdString());
    if (!documented.ok()) {
        m_dialogs->showError(this, QLatin1String(CannotContinue));
        return;
    }
    doc::appendPage(*m_document, *documented.page);
}

void TForm1::offerSave()
{
    if (!m_saveFileName.isEmpty())
        SaveDialog1->selectFile(m_saveFileName);
    const std::optional<QString> target = m_dialogs->chooseFile(*SaveDialog1);
    if (!target)
        return;
    m_saveFileName = *target;
    if (writeNew(*target, m_document->text()) == NewFile::Exists) {
        m_dialogs->showError(this, QLatin1String(NameInUse));
        return;
    }
    markSaved();
}

bool TForm1::saveCommand()
{
    if (!m_saveFileName.isEmpty())
        SaveDialog1->selectFile(m_saveFileName);
    const std::optional<QString> target = m_dialogs->chooseFile(*SaveDialog1);
    if (!target)
        return false;
    m_saveFileName = *target;
    writeReplacing(*target, m_document->text());
    markSaved();
    return true;
}

void TForm1::markSaved()
{
    RichEdit1->document()->setModified(false);
}

void TForm1::BitBtn2Click()
{
    guarded([this] { m_document->clear(); });
}

void TForm1::BitBtn4Click()
{
    guarded([this] { saveCommand(); });
}

void TForm1::BitBtn5Click()
{
    guarded([this] { close(); });
}

void TForm1::closeEvent(QCloseEvent* event)
{
    bool mayClose = false;
    guarded([&] {
        if (!RichEdit1->document()->isModified()) {
            mayClose = true;
            return;
        }
        switch (m_dialogs->askSaveChanges(this)) {
        case SaveChoice::Save:
            mayClose = saveCommand();
            break;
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

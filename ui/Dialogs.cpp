/*
 * Builds the program's message boxes and dialogs, runs them modally and turns what the user did
 * into plain values. The make functions configure a box and hand it back without running it. The
 * ModalDialogs methods run the box with exec, which blocks until it is closed, and map its result
 * to a bool, a SaveChoice or an optional. Backing out of a question gives the answer that changes
 * nothing: false, Cancel or an empty optional. File choices take a longer path, since the names
 * may be read from the dialog's name box instead of its selection. Progress is the one dialog that
 * stays up while the caller works, and it is driven by repeated calls to advance.
 */
#include "Dialogs.h"

#include "ErrorReport.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace tabledoc::ui {

namespace {

// Plain text is set because Qt otherwise guesses the format, and a message holding something like
// <b> could be taken for markup and lose those characters.
std::unique_ptr<QMessageBox> makeBox(QWidget* parent, QMessageBox::Icon icon,
                                     const QString& caption, const QString& text)
{
    auto box = std::make_unique<QMessageBox>(icon, caption, text, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    return box;
}

// Closes a dialog's completion list, which would otherwise stay on the screen when Return
// accepted the name while it showed, and swallow the next key. Its prefix goes too: a folder
// that finishes loading later would bring the list back for the closed dialog.
void closeCompletions(QFileDialog& dialog)
{
    // The search goes through all descendants, so the completer is found however deep the name box
    // sits. A dialog without one gives an empty list and nothing happens.
    for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
        completer->setCompletionPrefix(QString());
        completer->popup()->hide();
    }
}

// The progress dialog, shown on demand as its own timer shows it.
class RunProgressDialog : public QProgressDialog
{
public:
    using QProgressDialog::forceShow;
    using QProgressDialog::QProgressDialog;
};

// Qt's own dialog selects in its list each typed name that the filter shows, and then gives
// the selection alone: a typed name the filter hides was lost. Its name box holds every name
// chosen, typed or selected in the list, so the names are read from there, as the dialog
// reads typed names: one name, or several in double quotes, each in the folder shown unless
// it names its own, the default suffix added to a name without one.
std::optional<QStringList> namesInNameBox(const QFileDialog& dialog)
{
    // The lookup goes by the object name Qt gives the box in its own dialog. Without such a box,
    // or with nothing in it, the empty optional sends chooseFiles back to the dialog's selection.
    const auto* nameBox = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (nameBox == nullptr || nameBox->text().isEmpty())
        return std::nullopt;
    const QString text = nameBox->text();
    QStringList typed;
    // Without a quote the whole text is one name, spaces included: my table.txt stays a single
    // file.
    if (!text.contains(QLatin1Char('"'))) {
        typed.append(text);
    } else {
        // Splitting at the quotes puts the quoted parts at the odd indexes: "a.txt" "b.txt" gives
        // an empty part, a.txt, a space, b.txt and an empty part, so 1 and 3 are the names. What
        // stands outside the quotes is dropped, and a last quote left open still gives its name.
        const QStringList tokens = text.split(QLatin1Char('"'));
        for (qsizetype i = 1; i < tokens.size(); i += 2)
            if (!tokens[i].isEmpty())
                typed.append(tokens[i]);
    }
    const QDir folder = dialog.directory();
    QStringList names;
    for (QString name : typed) {
        // Only the user's own home is expanded: ~/a.txt becomes the home path followed by /a.txt,
        // while ~name/a.txt is left as typed and taken as relative to the folder.
        if (name == QLatin1String("~") || name.startsWith(QLatin1String("~/")))
            name.replace(0, 1, QDir::homePath());
        // A relative name is joined to the folder shown; an absolute one comes back as it is.
        QString path = folder.absoluteFilePath(name);
        const QString suffix = dialog.defaultSuffix();
        // Only the last part of the path is searched for a dot, so with the suffix txt, v1.2/notes
        // becomes v1.2/notes.txt, while notes.md and .notes stay as they are. An existing folder
        // gets no suffix, as that would name something else.
        if (!suffix.isEmpty() && !QFileInfo(path).fileName().contains(QLatin1Char('.')) &&
            !QFileInfo(path).isDir())
            path += QLatin1Char('.') + suffix;
        names.append(path);
    }
    // Text of nothing but quotes, such as "", ends here with no names; callers rely on never
    // getting an empty list.
    if (names.isEmpty())
        return std::nullopt;
    return names;
}

// Owns the progress dialog of one run. The dialog also has a Qt parent that may delete it first,
// so it is held in a QPointer, which turns null then, and the methods check it before use.
class DialogProgress : public Progress
{
public:
    DialogProgress(QWidget* parent, int total) : m_total(total)
    {
        m_dialog = new RunProgressDialog(parent);
        m_dialog->setObjectName(QStringLiteral("Progress"));
        m_dialog->setWindowTitle(QString::fromLatin1(ApplicationTitle));
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setRange(0, total);
        m_dialog->setMinimumDuration(ProgressDelayMs);
        // Left on, these two would reset and hide the dialog as soon as the value reached total.
        // It stays instead until this object is destroyed.
        m_dialog->setAutoReset(false);
        m_dialog->setAutoClose(false);
        // Starts the clock; the dialog shows itself once the run has lasted long enough.
        m_dialog->setValue(0);
    }
    // If the parent has already deleted the dialog, the pointer is null and the delete does
    // nothing.
    ~DialogProgress() override { delete m_dialog.data(); }
    DialogProgress(const DialogProgress&) = delete;
    DialogProgress& operator=(const DialogProgress&) = delete;

    // Takes the number of tables finished, so done 0 with a total of 5 reads "table 1 of 5". False
    // asks the caller to stop, either because the user cancelled or because the dialog is gone.
    bool advance(int done, const QString& current) override
    {
        if (!m_dialog)
            return false;
        // The path is filled in last: each arg replaces the lowest place marker left, so a path
        // containing %1 would be altered by any arg that came after it.
        m_dialog->setLabelText(QStringLiteral("Documenting table %1 of %2:\n%3")
                                   .arg(done + 1)
                                   .arg(m_total)
                                   .arg(QDir::toNativeSeparators(current)));
        // A modal progress dialog lets the user's Cancel in here.
        m_dialog->setValue(done);
        // Read after setValue, so a Cancel handled during that call already counts for this step.
        return !m_dialog->wasCanceled();
    }

    // The dialog returned stays owned by this object. A question made its child must be finished
    // before this object is destroyed, since deleting a parent deletes its children. Null means
    // the question has no parent to wait for.
    QWidget* showForQuestion() override
    {
        if (!m_dialog)
            return nullptr;
        // A question beside it would be blocked by it once its timer showed it: as the
        // question's parent it waits behind the question instead, and shows where the run is.
        m_dialog->forceShow();
        return m_dialog;
    }

private:
    int m_total;
    QPointer<RunProgressDialog> m_dialog;
};

// Every result other than Save and Discard counts as Cancel, so a box closed without a clear
// answer never discards the text.
SaveChoice saveChoiceOf(int button)
{
    switch (button) {
    case QMessageBox::Save:
        return SaveChoice::Save;
    case QMessageBox::Discard:
        return SaveChoice::Discard;
    default:
        return SaveChoice::Cancel;
    }
}

} // namespace

// An empty summary or empty details are left out, so the box then shows only the text and OK, with
// no button for details.
std::unique_ptr<QMessageBox> makeErrorBox(QWidget* parent, const QString& text,
                                          const QString& details, const QString& summary)
{
    auto box = makeBox(parent, QMessageBox::Critical, QStringLiteral("Error"), text);
    if (!summary.isEmpty())
        box->setInformativeText(summary);
    if (!details.isEmpty())
        box->setDetailedText(details);
    return box;
}

std::unique_ptr<QMessageBox> makeReportBox(QWidget* parent, const QString& text)
{
    return makeBox(parent, QMessageBox::Critical, QString::fromLatin1(ApplicationTitle), text);
}

std::unique_ptr<QMessageBox> makeInformationBox(QWidget* parent, const QString& text)
{
    return makeBox(parent, QMessageBox::Information, QString::fromLatin1(ApplicationTitle), text);
}

// Return saves and Escape cancels. The three buttons are the ones saveChoiceOf tells apart, so a
// button added here needs a case there, or it would count as Cancel.
std::unique_ptr<QMessageBox> makeSaveChangesBox(QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Warning, QString::fromLatin1(ApplicationTitle),
        QStringLiteral("The text has changed since it was last saved."),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box->setInformativeText(QStringLiteral("Do you want to save it before closing?"));
    box->setDefaultButton(QMessageBox::Save);
    box->setEscapeButton(QMessageBox::Cancel);
    return box;
}

// Only the second sentence is replaced. The buttons, the default and the meaning of Escape come
// from makeSaveChangesBox, so a change there reaches this box too.
std::unique_ptr<QMessageBox> makeSaveBeforeLoadBox(QWidget* parent)
{
    auto box = makeSaveChangesBox(parent);
    box->setInformativeText(
        QStringLiteral("Do you want to save it before the dictionary takes its place?"));
    return box;
}

// With canApply the dialog offers Apply and Cancel; without it, it is only a summary to read, with
// Close, and no button accepts it.
std::unique_ptr<QDialog> makeUpdateDialog(QWidget* parent, const QString& question,
                                          const QString& summary, bool canApply)
{
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setObjectName(QStringLiteral("UpdateDialog"));
    dialog->setWindowTitle(QStringLiteral("Update"));
    auto* column = new QVBoxLayout(dialog.get());
    auto* label = new QLabel(question, dialog.get());
    label->setObjectName(QStringLiteral("UpdateQuestion"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    column->addWidget(label);
    // Plain text, whole and selectable: a removed description can be copied from here.
    auto* text = new QPlainTextEdit(dialog.get());
    text->setObjectName(QStringLiteral("UpdateSummary"));
    text->setReadOnly(true);
    // Long lines scroll sideways instead of wrapping, which together with the fixed-width font
    // keeps text aligned by spaces in its columns.
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setPlainText(summary);
    // Must come after setReadOnly, which sets these flags itself and would take selection by
    // keyboard away again.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(text, 1);
    auto* buttons = new QDialogButtonBox(dialog.get());
    buttons->setObjectName(QStringLiteral("UpdateButtons"));
    if (canApply) {
        buttons->addButton(QDialogButtonBox::Apply);
        QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
        // Return on the freshly opened dialog therefore cancels; applying takes a deliberate
        // choice.
        cancel->setDefault(true);
        // Apply has a role of its own in the button box and does not emit accepted, so its click
        // has to be tied to accept directly.
        QObject::connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked,
                         dialog.get(), &QDialog::accept);
    } else {
        buttons->addButton(QDialogButtonBox::Close);
    }
    // Serves both forms of the dialog, since Cancel and Close alike make the button box emit
    // rejected.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    column->addWidget(buttons);
    dialog->resize(760, 520);
    return dialog;
}

// A count of 1 has its own sentence; any other goes into the plural one. Both Return and Escape
// answer No, because Yes loses descriptions.
std::unique_ptr<QMessageBox> makeDropDescriptionsBox(QWidget* parent, int count)
{
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Warning, QString::fromLatin1(ApplicationTitle),
        count == 1
            ? QStringLiteral("The update drops the description of a removed field.")
            : QStringLiteral("The update drops the descriptions of %1 removed fields.").arg(count),
        QMessageBox::Yes | QMessageBox::No, parent);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(QStringLiteral(
        "The summary holds each of them in full, to be copied. Drop them and update?"));
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    return box;
}

// Yes is the default here, unlike in the boxes that ask about losing something, as only empty
// cells are filled. Escape still means No.
std::unique_ptr<QMessageBox> makeImportBox(QWidget* parent, int count, const QString& cells)
{
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Question, QString::fromLatin1(ApplicationTitle),
        count == 1 ? QStringLiteral("An empty cell can be filled from the description the "
                                    "table's own files keep.")
                   : QStringLiteral("%1 empty cells can be filled from the descriptions the "
                                    "tables' own files keep.")
                         .arg(count),
        QMessageBox::Yes | QMessageBox::No, parent);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(QStringLiteral(
        "Each is listed in the details; no cell with a word in it is changed. Fill them with "
        "the update?"));
    box->setDetailedText(cells);
    box->setDefaultButton(QMessageBox::Yes);
    box->setEscapeButton(QMessageBox::No);
    return box;
}

// Only the file name is shown, without its folder. If no Qt translation is loaded, translate gives
// back the English text passed in, so the box works either way.
std::unique_ptr<QMessageBox> makeReplaceBox(QWidget* parent, const QString& path)
{
    // The file dialog's own words and buttons, so the question reads as the platform's.
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Warning, QCoreApplication::translate("QFileDialog", "Save As"),
        QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
            .arg(QFileInfo(path).fileName()),
        QMessageBox::Yes | QMessageBox::No, parent);
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    return box;
}

std::unique_ptr<QMessageBox> makeReplaceWithEmptyBox(QWidget* parent, const QString& path)
{
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Warning, QString::fromLatin1(ApplicationTitle),
        QStringLiteral("The text is empty, and %1 is not.").arg(QFileInfo(path).fileName()),
        QMessageBox::Yes | QMessageBox::No, parent);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(
        QStringLiteral("Saving would leave the file empty. Replace it with the empty text?"));
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    return box;
}

std::unique_ptr<Progress> makeProgress(QWidget* parent, int total)
{
    return std::make_unique<DialogProgress>(parent, total);
}

// The path holds for the whole process and is looked up when a QSettings object is made, so this
// has to run before the first file dialog is created.
void keepNoDialogHistory()
{
    // Nothing can be created below a device, so the settings Qt's file dialogs keep (the
    // folders visited, the sizes of their columns) are neither read nor written; the program
    // has no settings of its own there.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
}

// Attempts count from 1: the first shows only the prompt, and from 2 on the line about the wrong
// password stands above it.
std::unique_ptr<QInputDialog> makePasswordDialog(QWidget* parent, const QString& tablePath,
                                                 int attempt)
{
    auto dialog = std::make_unique<QInputDialog>(parent);
    dialog->setWindowTitle(QStringLiteral("Enter password"));
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setTextEchoMode(QLineEdit::Password);
    const QString table = QDir::toNativeSeparators(QFileInfo(tablePath).fileName());
    QString label = QStringLiteral("Password of the table %1:").arg(table);
    if (attempt > 1)
        label.prepend(QStringLiteral("That password does not open the table.\n"));
    dialog->setLabelText(label);
    return dialog;
}

// Taking the first name needs no check, because chooseFiles returns either nothing or a list with
// at least one name. Further names are dropped.
std::optional<QString> ModalDialogs::chooseFile(QFileDialog& dialog)
{
    const std::optional<QStringList> files = chooseFiles(dialog);
    if (!files)
        return std::nullopt;
    return files->first();
}

std::optional<QStringList> ModalDialogs::chooseFiles(QFileDialog& dialog)
{
    const int result = dialog.exec();
    // Done before the result is looked at, so the list is closed after a cancelled dialog as well.
    closeCompletions(dialog);
    if (result != QDialog::Accepted)
        return std::nullopt;
    // Where the dialog itself checks that the files exist, its selection stands.
    if (dialog.acceptMode() == QFileDialog::AcceptOpen && dialog.fileMode() == QFileDialog::AnyFile)
        if (std::optional<QStringList> typed = namesInNameBox(dialog))
            return typed;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return files;
}

void ModalDialogs::showError(QWidget* parent, const QString& text, const QString& details,
                             const QString& summary)
{
    // The temporary pointer lasts to the end of the statement, so the box lives until exec has
    // returned and is then destroyed.
    makeErrorBox(parent, text, details, summary)->exec();
}

void ModalDialogs::showReport(QWidget* parent, const QString& text)
{
    makeReportBox(parent, text)->exec();
}

void ModalDialogs::showInformation(QWidget* parent, const QString& text)
{
    makeInformationBox(parent, text)->exec();
}

// An empty optional means the user cancelled. Accepting with nothing typed gives an empty string
// instead, so callers must keep the two apart.
std::optional<std::string> ModalDialogs::askPassword(QWidget* parent, const QString& tablePath,
                                                     int attempt)
{
    auto dialog = makePasswordDialog(parent, tablePath, attempt);
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    // The conversion gives UTF-8, so a letter outside ASCII takes more than one byte: é becomes
    // two.
    std::string password = dialog->textValue().toStdString();
    // Not kept anywhere once it has been handed on.
    dialog->setTextValue(QString());
    return password;
}

SaveChoice ModalDialogs::askSaveChanges(QWidget* parent)
{
    return saveChoiceOf(makeSaveChangesBox(parent)->exec());
}

SaveChoice ModalDialogs::askSaveBeforeLoad(QWidget* parent)
{
    return saveChoiceOf(makeSaveBeforeLoadBox(parent)->exec());
}

// The dialog is run even when canApply is false, so the user can still read the summary, but the
// answer is then false however it was closed.
bool ModalDialogs::confirmUpdate(QWidget* parent, const QString& question, const QString& summary,
                                 bool canApply)
{
    return makeUpdateDialog(parent, question, summary, canApply)->exec() == QDialog::Accepted &&
           canApply;
}

// Only an explicit Yes gives true; the box's Escape button is No, so dismissing it keeps the
// descriptions.
bool ModalDialogs::askDropDescriptions(QWidget* parent, int count)
{
    return makeDropDescriptionsBox(parent, count)->exec() == QMessageBox::Yes;
}

bool ModalDialogs::offerImport(QWidget* parent, int count, const QString& cells)
{
    return makeImportBox(parent, count, cells)->exec() == QMessageBox::Yes;
}

bool ModalDialogs::askReplace(QWidget* parent, const QString& path)
{
    return makeReplaceBox(parent, path)->exec() == QMessageBox::Yes;
}

bool ModalDialogs::askReplaceWithEmpty(QWidget* parent, const QString& path)
{
    return makeReplaceWithEmptyBox(parent, path)->exec() == QMessageBox::Yes;
}

std::unique_ptr<Progress> ModalDialogs::startProgress(QWidget* parent, int total)
{
    return makeProgress(parent, total);
}

} // namespace tabledoc::ui

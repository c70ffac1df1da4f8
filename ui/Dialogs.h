// Every modal question and message of the window, behind one interface, so that tests can
// answer them without a dialog ever blocking.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

class QDialog;
class QFileDialog;
class QInputDialog;
class QMessageBox;
class QProgressDialog;
class QWidget;

namespace tabledoc::ui {

enum class SaveChoice
{
    Save,
    Discard,
    Cancel,
};

/// A run of several tables as the user follows it: shown only once it has lasted about half a
/// second, with a Cancel button.
class Progress
{
public:
    virtual ~Progress() = default;
    /// done of the run's tables are documented and current comes next; false once the user
    /// has cancelled.
    virtual bool advance(int done, const QString& current) = 0;
    /// For a question the run waits on (a table's password): the window the question is to
    /// belong to, shown now, so that the question stands over it and takes the input while
    /// the progress waits behind it. Nothing where the progress has no window.
    virtual QWidget* showForQuestion() = 0;
};

class Dialogs
{
public:
    virtual ~Dialogs() = default;

    /// Shows dialog, which the caller has prepared; the chosen file's full path, or nothing
    /// when the user cancels.
    virtual std::optional<QString> chooseFile(QFileDialog& dialog) = 0;
    /// The same for a dialog that may give several files, in the order the dialog gives them.
    virtual std::optional<QStringList> chooseFiles(QFileDialog& dialog) = 0;
    /// The error message box: caption "Error", an error icon, text and OK; summary, when not
    /// empty, below the text; details, when not empty, behind the box's details button.
    virtual void showError(QWidget* parent, const QString& text, const QString& details = QString(),
                           const QString& summary = QString()) = 0;
    /// The general error report, with text already worded by reportText().
    virtual void showReport(QWidget* parent, const QString& text) = 0;
    /// A notice of something done as asked that the user should know of, not an error:
    /// caption "tabledoc", an information icon, text and OK.
    virtual void showInformation(QWidget* parent, const QString& text) = 0;
    /// Asks for the password of the table at tablePath; nothing when the user cancels.
    /// attempt counts from 1; every later attempt follows a wrong password.
    virtual std::optional<std::string> askPassword(QWidget* parent, const QString& tablePath,
                                                   int attempt) = 0;
    /// Asks whether the changed text is saved before the window closes.
    virtual SaveChoice askSaveChanges(QWidget* parent) = 0;
    /// The same question before a saved dictionary replaces the changed text.
    virtual SaveChoice askSaveBeforeLoad(QWidget* parent) = 0;
    /// The file dialog's own question before an existing file is replaced; true for Yes.
    virtual bool askReplace(QWidget* parent, const QString& path) = 0;
    /// Asked before an empty text replaces the file at path, which holds something; true for
    /// Yes, No the default.
    virtual bool askReplaceWithEmpty(QWidget* parent, const QString& path) = 0;
    /// The progress of a run of total tables, closed when the object goes.
    virtual std::unique_ptr<Progress> startProgress(QWidget* parent, int total) = 0;
    /// What an update will change, before anything does: question above the summary, which
    /// can be read whole, selected and copied. canApply: with Apply and Cancel, and true for
    /// Apply; else there is nothing to apply, and only Close.
    virtual bool confirmUpdate(QWidget* parent, const QString& question, const QString& summary,
                               bool canApply) = 0;
    /// Asked after Apply when the update drops count descriptions of removed fields; true for
    /// Yes.
    virtual bool askDropDescriptions(QWidget* parent, int count) = 0;
    /// Asked before the update's summary when count empty cells can be filled from the
    /// descriptions the tables' own files keep, listed in cells; true for Yes (fill them).
    virtual bool offerImport(QWidget* parent, int count, const QString& cells) = 0;
};

/// The real dialogs, shown modally.
class ModalDialogs : public Dialogs
{
public:
    std::optional<QString> chooseFile(QFileDialog& dialog) override;
    std::optional<QStringList> chooseFiles(QFileDialog& dialog) override;
    void showError(QWidget* parent, const QString& text, const QString& details,
                   const QString& summary) override;
    void showReport(QWidget* parent, const QString& text) override;
    void showInformation(QWidget* parent, const QString& text) override;
    std::optional<std::string> askPassword(QWidget* parent, const QString& tablePath,
                                           int attempt) override;
    SaveChoice askSaveChanges(QWidget* parent) override;
    SaveChoice askSaveBeforeLoad(QWidget* parent) override;
    bool askReplace(QWidget* parent, const QString& path) override;
    bool askReplaceWithEmpty(QWidget* parent, const QString& path) override;
    std::unique_ptr<Progress> startProgress(QWidget* parent, int total) override;
    bool confirmUpdate(QWidget* parent, const QString& question, const QString& summary,
                       bool canApply) override;
    bool askDropDescriptions(QWidget* parent, int count) override;
    bool offerImport(QWidget* parent, int count, const QString& cells) override;
};

/// The boxes that ModalDialogs shows, made ready but not shown.
std::unique_ptr<QMessageBox> makeErrorBox(QWidget* parent, const QString& text,
                                          const QString& details = QString(),
                                          const QString& summary = QString());
std::unique_ptr<QMessageBox> makeReportBox(QWidget* parent, const QString& text);
std::unique_ptr<QMessageBox> makeInformationBox(QWidget* parent, const QString& text);
std::unique_ptr<QMessageBox> makeSaveChangesBox(QWidget* parent);
std::unique_ptr<QMessageBox> makeSaveBeforeLoadBox(QWidget* parent);
/// The update's summary dialog, "UpdateDialog": the question, the summary in a read-only text
/// box ("UpdateSummary") and its buttons.
std::unique_ptr<QDialog> makeUpdateDialog(QWidget* parent, const QString& question,
                                          const QString& summary, bool canApply);
std::unique_ptr<QMessageBox> makeDropDescriptionsBox(QWidget* parent, int count);
std::unique_ptr<QMessageBox> makeImportBox(QWidget* parent, int count, const QString& cells);
std::unique_ptr<QMessageBox> makeReplaceBox(QWidget* parent, const QString& path);
std::unique_ptr<QMessageBox> makeReplaceWithEmptyBox(QWidget* parent, const QString& path);
std::unique_ptr<QInputDialog> makePasswordDialog(QWidget* parent, const QString& tablePath,
                                                 int attempt);
/// The progress that ModalDialogs starts: a window-modal progress dialog, a child of parent.
std::unique_ptr<Progress> makeProgress(QWidget* parent, int total);

/// How long a run goes before its progress shows, in milliseconds.
inline constexpr int ProgressDelayMs = 500;

/// Makes the file dialogs keep no history between runs: Qt stores the folders visited in its
/// own settings file unless that file cannot be written.
void keepNoDialogHistory();

} // namespace tabledoc::ui

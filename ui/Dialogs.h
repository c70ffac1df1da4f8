// Every modal question and message of the window, behind one interface, so that tests can
// answer them without a dialog ever blocking.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>

class QFileDialog;
class QInputDialog;
class QMessageBox;
class QWidget;

namespace tabledoc::ui {

enum class SaveChoice
{
    Save,
    Discard,
    Cancel,
};

class Dialogs
{
public:
    virtual ~Dialogs() = default;

    /// Shows dialog, which the caller has prepared; the chosen file's full path, or nothing
    /// when the user cancels.
    virtual std::optional<QString> chooseFile(QFileDialog& dialog) = 0;
    /// The error message box: caption "Error", an error icon, text and OK.
    virtual void showError(QWidget* parent, const QString& text) = 0;
    /// The general error report, with text already worded by reportText().
    virtual void showReport(QWidget* parent, const QString& text) = 0;
    /// Asks for the password of the table at tablePath; nothing when the user cancels.
    /// attempt counts from 1; every later attempt follows a wrong password.
    virtual std::optional<std::string> askPassword(QWidget* parent, const QString& tablePath,
                                                   int attempt) = 0;
    /// Asks whether the changed text is saved before the window closes.
    virtual SaveChoice askSaveChanges(QWidget* parent) = 0;
};

/// The real dialogs, shown modally.
class ModalDialogs : public Dialogs
{
public:
    std::optional<QString> chooseFile(QFileDialog& dialog) override;
    void showError(QWidget* parent, const QString& text) override;
    void showReport(QWidget* parent, const QString& text) override;
    std::optional<std::string> askPassword(QWidget* parent, const QString& tablePath,
                                           int attempt) override;
    SaveChoice askSaveChanges(QWidget* parent) override;
};

/// The boxes that ModalDialogs shows, made ready but not shown.
std::unique_ptr<QMessageBox> makeErrorBox(QWidget* parent, const QString& text);
std::unique_ptr<QMessageBox> makeReportBox(QWidget* parent, const QString& text);
std::unique_ptr<QMessageBox> makeSaveChangesBox(QWidget* parent);
std::unique_ptr<QInputDialog> makePasswordDialog(QWidget* parent, const QString& tablePath,
                                                 int attempt);

} // namespace tabledoc::ui

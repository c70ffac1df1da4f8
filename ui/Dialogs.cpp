#include "Dialogs.h"

#include "ErrorReport.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace tabledoc::ui {

namespace {

std::unique_ptr<QMessageBox> makeBox(QWidget* parent, QMessageBox::Icon icon,
                                     const QString& caption, const QString& text)
{
    auto box = std::make_unique<QMessageBox>(icon, caption, text, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    return box;
}

} // namespace

std::unique_ptr<QMessageBox> makeErrorBox(QWidget* parent, const QString& text)
{
    return makeBox(parent, QMessageBox::Critical, QStringLiteral("Error"), text);
}

std::unique_ptr<QMessageBox> makeReportBox(QWidget* parent, const QString& text)
{
    return makeBox(parent, QMessageBox::Critical, QString::fromLatin1(ApplicationTitle), text);
}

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

std::optional<QString> ModalDialogs::chooseFile(QFileDialog& dialog)
{
    const int result = dialog.exec();
    // A completion list still open when Return accepted the name would stay on the screen
    // and swallow the next key.
    for (QCompleter* completer : dialog.findChildren<QCompleter*>())
        completer->popup()->hide();
    if (result != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return files.first();
}

void ModalDialogs::showError(QWidget* parent, const QString& text)
{
    makeErrorBox(parent, text)->exec();
}

void ModalDialogs::showReport(QWidget* parent, const QString& text)
{
    makeReportBox(parent, text)->exec();
}

std::optional<std::string> ModalDialogs::askPassword(QWidget* parent, const QString& tablePath,
                                                     int attempt)
{
    auto dialog = makePasswordDialog(parent, tablePath, attempt);
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    std::string password = dialog->textValue().toStdString();
    // Not kept anywhere once it has been handed on.
    dialog->setTextValue(QString());
    return password;
}

SaveChoice ModalDialogs::askSaveChanges(QWidget* parent)
{
    switch (makeSaveChangesBox(parent)->exec()) {
    case QMessageBox::Save:
        return SaveChoice::Save;
    case QMessageBox::Discard:
        return SaveChoice::Discard;
    default:
        return SaveChoice::Cancel;
    }
}

} // namespace tabledoc::ui

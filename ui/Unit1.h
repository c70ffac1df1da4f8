// The program's only window: the command bar, the work-area box and the edit area that holds
// the document.
#pragma once

#include "Cursor.h"
#include "Dialogs.h"
#include "Passwords.h"
#include "TTable.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>

class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace tabledoc::ui {

class EditDocument;
class TDataSource;

/// The settings file of the work area, named without a folder: it lives in the current
/// directory of the moment.
inline constexpr const char* WorkAreaFile = "InitDir.INI";

class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    /// The window with the real dialogs, reading real table files.
    explicit TForm1(QWidget* parent = nullptr);
    /// The window with the given dialogs, reading real table files.
    explicit TForm1(std::unique_ptr<Dialogs> dialogs, QWidget* parent = nullptr);
    /// The window with the given dialogs, opening tables through factory.
    TForm1(std::unique_ptr<Dialogs> dialogs, data::CursorFactory factory,
           QWidget* parent = nullptr);
    ~TForm1() override;

    QFrame* Panel1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QPushButton* BitBtn5 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* eDir = nullptr;
    QToolButton* sbSalvar = nullptr;
    QFrame* Panel2 = nullptr;
    QPlainTextEdit* RichEdit1 = nullptr;
    data::TTable Table1;
    TDataSource* DataSource1 = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;

    /// Loads the work area into eDir; runs once, at the end of construction.
    void FormCreate();
    /// Open: documents a chosen table into the document, then offers to save it.
    void BitBtn1Click();
    /// Clear: empties the document, undoably.
    void BitBtn2Click();
    /// Save: writes the document to a chosen file, replacing it.
    void BitBtn4Click();
    /// Exit: closes the window.
    void BitBtn5Click();
    /// Stores eDir's text as the work area.
    void sbSalvarClick();

protected:
    /// The one place where closing is decided, whichever way the window is closed.
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    template <class Body>
    bool guarded(Body&& body) noexcept;
    void report(const QString& what) noexcept;

    void documentTable(const QString& path);
    void offerSave();
    bool saveCommand();
    void markSaved();

    std::unique_ptr<Dialogs> m_dialogs;
    /// Remembers, for this run, which protected tables were unlocked; never their passwords.
    data::PasswordKeeper m_passwords;
    std::unique_ptr<EditDocument> m_document;
    /// The work-area line list: the buffer through which the settings file is read and written.
    QStringList m_workArea;
    QString m_openFileName;
    QString m_saveFileName;
};

} // namespace tabledoc::ui

// The program's only window: the command bar, the work-area box and the edit area that holds
// the document.
#pragma once

#include "Dialogs.h"
#include "DictionaryTables.h"
#include "DictionaryUpdate.h"
#include "DocumentRun.h"
#include "FileNames.h"
#include "FileStatus.h"
#include "Passwords.h"
#include "TTable.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace tabledoc::ui {

class DescribePanel;
class EditDocument;
class FindBar;
class TDataSource;

/// The settings file of the work area, named without a folder: it lives in the current
/// directory of the moment.
inline constexpr const char* WorkAreaFile = "InitDir.INI";

/// The point size of the edit area's text as designed, and how far the zoom goes either way.
inline constexpr int EditPointSize = 8;
inline constexpr int MinEditPointSize = 4;
inline constexpr int MaxEditPointSize = 48;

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
    QPushButton* BitBtn6 = nullptr;
    QPushButton* BitBtn7 = nullptr;
    /// Shows and hides the Describe panel beside the edit area (F4).
    QPushButton* BitBtn8 = nullptr;
    QFrame* Panel2 = nullptr;
    QPlainTextEdit* RichEdit1 = nullptr;
    data::TTable Table1;
    TDataSource* DataSource1 = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;
    /// The open dialog of Load, for HTML files.
    QFileDialog* LoadDialog1 = nullptr;

    /// Loads the work area into eDir; runs once, at the end of construction.
    void FormCreate();
    /// Open: documents the chosen tables into the document, then offers to save it.
    void BitBtn1Click();
    /// Clear: empties the document, undoably, and gives the edit area the keyboard.
    void BitBtn2Click();
    /// Save: writes the document to a chosen file; only the document's own file is replaced
    /// without a question.
    void BitBtn4Click();
    /// Exit: closes the window.
    void BitBtn5Click();
    /// Stores eDir's text as the work area.
    void sbSalvarClick();
    /// Load: after the question about changed text, replaces the text with a saved
    /// dictionary's, exactly, unchanged in the window's eyes; Save then offers that file.
    void BitBtn6Click();
    /// Update: rebuilds each page whose table changed from the table, keeping every cell
    /// written, after showing what will change; one step to undo.
    void BitBtn7Click();

    /// The grid, the page list and the preview beside the edit area.
    DescribePanel* describePanel() const { return m_describe; }

    /// Documents the tables named at start, as a drop does: a folder gives the tables directly
    /// inside it. Runs once the event loop does, over the shown window.
    void openAtStart(const QStringList& files);

    /// The document's own file, which Save replaces without a question: the one last saved
    /// (or, once pages can be loaded, loaded). Its bytes; empty before the first save.
    const std::string& documentFile() const { return m_documentFile; }
    /// Makes path the document's own file and names it in the caption; for the commands that
    /// load a document from a file.
    void setDocumentFile(const std::string& path);

protected:
    /// The one place where closing is decided, whichever way the window is closed.
    void closeEvent(QCloseEvent* event) override;
    /// Files and folders dropped anywhere on the window are documented, never pasted.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// One of the paths a run was given: a table, a folder, a saved page, or what could not be
    /// used.
    struct RunItem
    {
        enum class Kind
        {
            Table,  ///< documented as a table, whatever it is
            Folder, ///< the tables directly inside it
            Page,
            Failed,
        };
        Kind kind;
        std::string path;
        std::string reason;
    };
    /// Where a run came from: the Open dialog's single table keeps its designed message.
    enum class Origin
    {
        OpenDialog,
        DropOrStart,
    };

    void build();
    /// The steps of build, in its order.
    void buildForm();
    void buildCommandBar(QWidget* central);
    void buildEditArea(QWidget* central);
    void buildComponents();
    void buildTabOrder();
    void connectCommands();
    void buildShortcuts();
    void takeDropsEverywhere();
    template <class Body>
    bool guarded(Body&& body) noexcept;
    void report(const QString& what) noexcept;

    void readWorkArea(bool atStart);
    std::vector<RunItem> itemsOf(const std::vector<std::string>& paths) const;
    void openPaths(const std::vector<std::string>& paths);
    /// What a run could not document: each failure's path and reason, and the tables a
    /// Cancel left.
    struct RunReport
    {
        std::vector<std::pair<std::string, std::string>> failures;
        std::vector<std::string> left;
    };
    /// Documents the items into the document; how many tables they named or held.
    std::size_t documentTables(const std::vector<RunItem>& items, Origin origin);
    static core::DocumentCallbacks runCallbacks(Progress* progress, RunReport& report);
    void showRunReport(const RunReport& report, bool withDetails);
    bool loadPages(std::vector<RunItem>& items);
    bool saveBeforeLoad();
    void loadDictionary(const std::string& path);
    /// The update of the text's pages from their tables; nothing when the progress was
    /// cancelled.
    std::optional<doc::UpdatePlan> planUpdate(const doc::Dictionary& dictionary,
                                              core::ImportDescriptions import);
    /// Shows what the update changes; whether the user wants it applied.
    bool confirmUpdate(const doc::UpdatePlan& plan);
    void applyUpdate(const QByteArray& text, const doc::UpdatePlan& plan);
    void goToBlankCell(bool forward);
    void offerSave();
    std::optional<std::string> chooseSaveTarget();
    bool saveCommand();
    void markSaved(const std::string& path);
    void updateCaption();
    void zoomEdit(int steps);
    void resetEditZoom();

    std::unique_ptr<Dialogs> m_dialogs;
    /// Remembers, for this run, which protected tables were unlocked; never their passwords.
    data::PasswordKeeper m_passwords;
    std::unique_ptr<EditDocument> m_document;
    FindBar* m_findBar = nullptr;
    DescribePanel* m_describe = nullptr;
    /// The work-area line list: the buffer through which the settings file is read and written.
    QStringList m_workArea;
    /// The trouble with the work-area file last reported, so that it is reported once.
    QString m_workAreaTrouble;
    QString m_openFileName;
    QString m_saveFileName;
    QString m_loadFileName;
    /// Where the blank cells to fill in stand, while the text is as it was when they were found.
    std::vector<int> m_blankCells;
    bool m_blankCellsKnown = false;
    std::string m_documentFile;
    /// The file as the last save left it: another file there since, or the same file written
    /// by someone else, is no longer the document's own.
    std::optional<system::FileIdentity> m_documentStamp;
    /// The progress of the run going on, over which its questions are asked.
    Progress* m_runProgress = nullptr;
    /// Set while a command runs, so that nothing queued meanwhile starts another inside it.
    bool m_busy = false;
};

} // namespace tabledoc::ui

// The window for many tables: several chosen in the Open dialog, tables and folders dropped
// or named at start, the progress of a long run and its Cancel, one failure message for the
// run, and table files whose names are not UTF-8.
#include "Dialogs.h"
#include "FileContents.h"
#include "Page.h"
#include "TablePage.h"
#include "Tests.h"
#include "WindowTesting.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QTest>
#include <QUrl>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace tabledoc;
using namespace tabledoc::ui::test;

// TABLEDOC_FIXTURES has to be defined by the build as a quoted string, since it is joined here to
// the literal after it. The tests copy these real table files into the test's own folder and have
// the window read the copies.
const QString PeopleFixture = QStringLiteral(TABLEDOC_FIXTURES "/olemb__dbfread/people.dbf");
const QString ParadoxFixture = QStringLiteral(TABLEDOC_FIXTURES "/grigoryvp__pyparadox/test.db");

// The page the engine and the page model make of the real table file at path (its bytes).
QByteArray realPage(const std::string& path)
{
    // A new keeper for each call, so no password remembered from another table can change the
    // page.
    data::PasswordKeeper passwords;
    const core::Documented documented = core::documentTableFile(path, passwords);
    // A failure comes back as its reason in angle brackets instead of a page, so the caller's
    // comparison fails with the reason in view. A test that needs a real page checks for "<html>"
    // at the start.
    if (!documented.ok())
        return "<" + QByteArray::fromStdString(documented.error) + ">";
    return QByteArray::fromStdString(doc::renderPage(*documented.page));
}

// Writes the file at from under the exact bytes of to, replacing what is there. The folder must
// exist already, since opening with O_CREAT makes only the file. Ordinarily a failed check here
// marks the test as failed but leaves only this helper, and the caller goes on.
void copyBytes(const QString& from, const std::string& to)
{
    const QByteArray bytes = contents(from);
    // Through the system call, since the name's bytes need not be UTF-8.
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())),
             static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// Removes what it is given when it goes: QTemporaryDir cannot, since it reads the names as
// text.
struct RemovedAfter
{
    // Runs on every way out of the test, a failed check included, and so before cleanup() takes
    // the window down. A path that was noted but not yet made is no error to remove_all.
    ~RemovedAfter()
    {
        for (const std::string& path : paths)
            std::filesystem::remove_all(path);
    }
    // Kept as std::string because a filesystem path takes such bytes unchanged on this platform,
    // while a QString would already have decoded them.
    std::vector<std::string> paths;
};

// Each test follows one pattern: build the form over a table source, queue the answers its dialogs
// will give, act on the window, then compare the text and what the dialogs recorded. Answers must
// be queued before the action, because the dialogs are answered while it runs.
class TestManyTables : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before, and cleanup after, each test function and each row of its data, so
    // state that must not pass from row to row belongs in this pair.
    void init() { m_window.setUp(); }
    void cleanup() { m_window.tearDown(); }

    void openSeveralTablesAsOneStep_data()
    {
        // The column's name and type must match the QFETCH in the test exactly, or the row stops
        // there.
        QTest::addColumn<QStringList>("chosen");
        QTest::newRow("two tables") << QStringList{"CUSTOMER.DBF", "ORDERS.DB"};
        // ORDERS comes before CUSTOMER here, so a run that sorted its tables by name would fail
        // this row.
        QTest::newRow("in the order given") << QStringList{"ORDERS.DB", "CUSTOMER.DBF"};
        // A duplicate is not dropped: the same table is documented twice, one page after the
        // other.
        QTest::newRow("one twice") << QStringList{"CUSTOMER.DBF", "CUSTOMER.DBF"};
    }
    void openSeveralTablesAsOneStep()
    {
        QFETCH(QStringList, chosen);
        m_window.makeForm(tables());
        const QByteArray before = "my notes\r\n";
        m_window.edit()->setPlainText(QString::fromUtf8(before));
        QStringList paths;
        // Built up as the run does it: each expectedPage call takes the text so far and gives the
        // text with one more page. For two tables that is the notes, then the notes with the first
        // page, then both pages.
        QByteArray expected = before;
        for (const QString& name : chosen) {
            paths.append(m_window.path(name));
            expected = expectedPage(expected, paths.last(),
                                    name == "ORDERS.DB" ? orderTable() : customerTable());
        }
        const QString saved = m_window.path("both.HTM");
        // One answer holding all the paths, since the Open dialog is shown once.
        m_window.dialogs->openAnswers = {paths};
        m_window.dialogs->saveAnswers = {saved};
        m_window.form->BitBtn1Click();

        QCOMPARE(m_window.text(), expected);
        QCOMPARE(contents(saved), expected);
        QVERIFY(m_window.dialogs->messages().isEmpty());
        // One save offer for the run, and one step to take it all back.
        QCOMPARE(m_window.dialogs->showings.size(), 2u);
        m_window.edit()->undo();
        QCOMPARE(m_window.text(), before);
    }

    void failuresAreToldOnceWithTheirReasons()
    {
        m_window.makeForm(tables());
        // Good and bad names alternate, so a failure has a table after it. tables() knows neither
        // notes.txt nor gone.dbf, so the second and fourth fail.
        const QStringList chosen{m_window.path("CUSTOMER.DBF"), m_window.path("notes.txt"),
                                 m_window.path("ORDERS.DB"), m_window.path("gone.dbf")};
        m_window.dialogs->openAnswers = {chosen};
        // No value stands for a dialog that is dismissed: the offer is still counted as a showing,
        // but no file is named.
        m_window.dialogs->saveAnswers = {std::nullopt};
        m_window.form->BitBtn1Click();

        const QByteArray first = expectedPage({}, chosen[0], customerTable());
        // The second page follows the first directly: the failure between them neither ends the
        // run nor leaves anything in the text.
        QCOMPARE(m_window.text(), expectedPage(first, chosen[2], orderTable()));
        QCOMPARE(m_window.dialogs->errors, QStringList{CannotContinue});
        // A list of one string: both reasons share a single message, one to a line, in the order
        // the tables were chosen.
        QCOMPARE(m_window.dialogs->errorDetails,
                 QStringList{chosen[1] + " is not a table\n" + chosen[3] + " is not a table"});
        // The save offer follows, once.
        QCOMPARE(m_window.dialogs->showings.size(), 2u);
    }

    void oneTableChosenKeepsItsDesignedMessage()
    {
        m_window.makeForm(tables());
        m_window.dialogs->openAnswers = {m_window.path("notes.txt")};
        m_window.dialogs->saveAnswers = {std::nullopt};
        m_window.form->BitBtn1Click();
        QCOMPARE(m_window.dialogs->errors, QStringList{CannotContinue});
        // One message whose detail is empty, which is not the same as no message. Only a choice of
        // several tables names the file and the reason.
        QCOMPARE(m_window.dialogs->errorDetails, QStringList{QString()});
        QVERIFY(m_window.dialogs->progresses.empty());
    }

    void theRealOpenDialogSelectsSeveral()
    {
        QDir folder(m_window.folder());
        for (const char* name : {"a.dbf", "b.dbf", "c.dbf"})
            put(folder.filePath(name), "x");
        m_window.makeForm();
        auto* dialog = m_window.form->findChild<QFileDialog*>("OpenDialog1");
        dialog->setDirectory(folder.path());
        // These are the inner parts of Qt's own dialog. A native platform dialog has no such
        // children, so the check below would fail there.
        auto* model = dialog->findChild<QFileSystemModel*>();
        auto* view = dialog->findChild<QAbstractItemView*>("listView");
        QVERIFY(model && view);
        // The file system model fills in the background, so the rows must be waited for before any
        // is selected.
        QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 3);
        for (int row = 0; row < 3; ++row) {
            const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
            // Leaves out the middle file, so the selection is two separate rows rather than one
            // range. Select without Clear adds each row to those already chosen.
            if (index.data().toString() != "b.dbf")
                view->selectionModel()->select(index, QItemSelectionModel::Select |
                                                          QItemSelectionModel::Rows);
        }
        QStringList chosen = dialog->selectedFiles();
        // The dialog's order is not what is tested, so the names are sorted before the comparison.
        chosen.sort();
        QCOMPARE(chosen, (QStringList{folder.filePath("a.dbf"), folder.filePath("c.dbf")}));
    }

    void progressAndCancelKeepThePagesMade()
    {
        std::map<std::string, data::MemoryTable> known;
        QStringList chosen;
        for (int i = 0; i < 5; ++i) {
            chosen.append(m_window.path(QStringLiteral("T%1.DBF").arg(i)));
            // Even numbers get the customer table and odd ones the order table, so T0 and T1 have
            // different pages and a swap would show.
            known.emplace(chosen.last().toStdString(), i % 2 ? orderTable() : customerTable());
        }
        m_window.makeForm(tablesByPath(known));
        // Cancel is answered at the report that says two tables are done, which is the third
        // report, made before T2 is started.
        m_window.dialogs->cancelAt = 2;
        m_window.dialogs->openAnswers = {chosen};
        m_window.dialogs->saveAnswers = {std::nullopt};
        m_window.form->BitBtn1Click();

        QCOMPARE(m_window.dialogs->progresses.size(), 1u);
        const ProgressRecord& progress = *m_window.dialogs->progresses[0];
        QCOMPARE(progress.total, 5);
        // Progress is reported before each table with the number already finished: 0 before T0, 1
        // before T1, 2 before T2. Cancel at the last one means T2 is not made, and T3 and T4 are
        // not reported.
        QCOMPARE(progress.done, (std::vector<int>{0, 1, 2}));
        QCOMPARE(progress.current, chosen.mid(0, 3));
        QVERIFY(progress.closed);
        // The two pages made before Cancel stay; the save offer still follows.
        const QByteArray first = expectedPage({}, chosen[0], customerTable());
        QCOMPARE(m_window.text(), expectedPage(first, chosen[1], orderTable()));
        QCOMPARE(m_window.dialogs->showings.size(), 2u);
        // The one report says how many tables Cancel left, and which.
        QCOMPARE(m_window.dialogs->errors, QStringList{CannotContinue});
        // Five chosen less two made leaves three. The table named when Cancel came, T2, counts
        // among those left.
        QCOMPARE(m_window.dialogs->errorSummaries,
                 QStringList{"Cancelled: 3 tables were left undocumented."});
        QCOMPARE(m_window.dialogs->errorDetails,
                 QStringList{chosen[2] + ": left undocumented\n" + chosen[3] +
                             ": left undocumented\n" + chosen[4] + ": left undocumented"});
    }

    void aCancelledPasswordSkipsOnlyItsTable()
    {
        const QString locked = m_window.path("LOCKED.DB");
        const QStringList chosen{m_window.path("CUSTOMER.DBF"), locked, m_window.path("notes.txt"),
                                 m_window.path("ORDERS.DB")};
        const data::CursorFactory known = tables();
        // The source captures this function's locals by reference, so the form may call it only
        // while the test is running.
        m_window.makeForm([&](const std::string& path, data::PasswordKeeper* ask) {
            // Only the locked path asks for a password, because the path is compared first. With
            // the question cancelled, the exception is what the run must turn into a reason for
            // this table alone.
            if (path == locked.toStdString() && !data::unlockedWith(ask, path, "secret"))
                throw data::EngineError(data::Status::PasswordCancelled,
                                        path + ": no valid password was given");
            // tables() has no entry for LOCKED.DB, so once unlocked it would be served as the
            // customer table.
            return known(path == locked.toStdString() ? m_window.path("CUSTOMER.DBF").toStdString()
                                                      : path,
                         ask);
        });
        m_window.dialogs->passwords = {std::nullopt};
        m_window.dialogs->openAnswers = {chosen};
        m_window.dialogs->saveAnswers = {std::nullopt};
        m_window.form->BitBtn1Click();

        // Asked over the run's progress, which waits behind the question.
        QCOMPARE(m_window.dialogs->passwordAttempts, std::vector<int>{1});
        QCOMPARE(m_window.dialogs->progresses.size(), 1u);
        QCOMPARE(m_window.dialogs->progresses[0]->questions, 1);
        const QByteArray first = expectedPage({}, chosen[0], customerTable());
        QCOMPARE(m_window.text(), expectedPage(first, chosen[3], orderTable()));
        QCOMPARE(m_window.dialogs->errors, QStringList{CannotContinue});
        QCOMPARE(m_window.dialogs->errorDetails,
                 QStringList{locked + ": no valid password was given\n" + chosen[2] +
                             " is not a table"});
        // The summary stays empty because the run itself was not cancelled, only one question in
        // it. Compare the cancelled run above, which says how many tables were left.
        QCOMPARE(m_window.dialogs->errorSummaries, QStringList{QString()});
    }

    void theRealProgress()
    {
        m_window.makeForm();
        const std::unique_ptr<ui::Progress> progress = ui::makeProgress(m_window.form.get(), 3);
        auto* dialog = m_window.form->findChild<QProgressDialog*>("Progress");
        QVERIFY(dialog);
        QCOMPARE(dialog->minimumDuration(), ui::ProgressDelayMs);
        // Window modal blocks the form the dialog belongs to while the run goes on, but not
        // unrelated windows.
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QCOMPARE(dialog->maximum(), 3);
        QVERIFY(progress->advance(0, "/t/A.DBF"));
        QVERIFY(dialog->labelText().contains("A.DBF"));
        // Not shown at once: a short run shows nothing.
        QVERIFY(!dialog->isVisible());
        QVERIFY(progress->advance(1, "/t/B.DBF"));
        // advance() answers whether to go on: true for the first two reports, and false once the
        // dialog has been cancelled.
        dialog->cancel();
        QVERIFY(!progress->advance(2, "/t/C.DBF"));
    }

    void droppedTablesAndFoldersAreDocumented_data()
    {
        QTest::addColumn<QString>("onto");
        QTest::newRow("the edit area") << "RichEdit1";
        QTest::newRow("the work-area box") << "eDir";
        QTest::newRow("the button bar") << "Panel1";
    }
    void droppedTablesAndFoldersAreDocumented()
    {
        QFETCH(QString, onto);
        QDir root(m_window.folder());
        QVERIFY(root.mkdir("tables") && root.mkdir("tables/sub"));
        QDir folder(root.filePath("tables"));
        // Name order is byte order: capitals first.
        for (const char* name : {"b.dbf", "A.DB", "notes.txt", "b.dbt", "sub/c.dbf"})
            put(folder.filePath(name), "x");
        // A pipe with a table's ending. Opening one to read would wait for a writer and hang the
        // window, so a folder's listing must pass it over.
        QCOMPARE(::mkfifo(folder.filePath("pipe.dbf").toUtf8().constData(), 0644), 0);
        const QString single = m_window.path("CUSTOMER.DBF");
        // The source knows just the three expected paths, so any other file taken from the folder
        // would fail and show up as a message.
        m_window.makeForm(
            tablesByPath({{single.toStdString(), customerTable()},
                          {folder.filePath("A.DB").toStdString(), orderTable()},
                          {folder.filePath("b.dbf").toStdString(), customerTable()}}));
        m_window.edit()->setPlainText("typed");
        m_window.dialogs->saveAnswers = {std::nullopt};
        auto* target = m_window.form->findChild<QWidget*>(onto);
        if (onto == "RichEdit1")
            target = m_window.edit()->viewport();
        const auto mime =
            filesMime({QUrl::fromLocalFile(single), QUrl::fromLocalFile(folder.path())});
        QVERIFY(dropOnto(target, mime.get()));

        QByteArray expected = expectedPage("typed", single, customerTable());
        expected = expectedPage(expected, folder.filePath("A.DB"), orderTable());
        expected = expectedPage(expected, folder.filePath("b.dbf"), customerTable());
        QTRY_COMPARE(m_window.text(), expected);
        // The box must not take the dropped path as text, even in the row where it is the target.
        QCOMPARE(m_window.form->eDir->text(), QString());
        QVERIFY(m_window.dialogs->messages().isEmpty());
        QTRY_COMPARE(m_window.dialogs->showings.size(), 1u);
        QCOMPARE(m_window.dialogs->showings[0].mode, QFileDialog::AcceptSave);
        QCOMPARE(m_window.dialogs->progresses.size(), 1u);
        // The dropped file and two from the folder: the folder is expanded before the run begins,
        // so the total counts tables and not dropped items.
        QCOMPARE(m_window.dialogs->progresses[0]->total, 3);
        m_window.edit()->undo();
        QCOMPARE(m_window.text(), QByteArray("typed"));
    }

    void dropsThatAreNotFilesAreNotPasted()
    {
        m_window.makeForm();
        m_window.edit()->setPlainText("typed");
        // The address ends like a table's name, so it must be refused for not being a local file
        // and not for its ending.
        const auto web = filesMime({QUrl("https://example.org/CUSTOMER.DBF")});
        QVERIFY(!dropOnto(m_window.edit()->viewport(), web.get()));
        QVERIFY(!dropOnto(m_window.form->eDir, web.get()));
        // Text dragged about stays the edit area's to take.
        QMimeData text;
        text.setText("dragged");
        QVERIFY(dropOnto(m_window.edit()->viewport(), &text));
        // Most of what follows checks that something did not happen, which gives no condition to
        // wait for, so a fixed time lets any delayed work show itself.
        QTest::qWait(50);
        QVERIFY(!m_window.text().contains("example.org"));
        QVERIFY(m_window.text().contains("dragged"));
        QVERIFY(m_window.form->eDir->text().isEmpty());
        QVERIFY(m_window.dialogs->showings.empty());
    }

    void openAtStartDocumentsTheNamedTables()
    {
        QDir root(m_window.folder());
        QVERIFY(root.mkdir("empty"));
        put(root.filePath("old page.html"), "<html>");
        const QString table = m_window.path("CUSTOMER.DBF");
        m_window.makeForm(tablesByPath({{table.toStdString(), customerTable()}}));
        m_window.dialogs->saveAnswers = {m_window.path("start.HTM")};
        // Named as on a command line: relative to the current folder, a folder with a slash.
        m_window.form->openAtStart(
            {table, "empty/", root.filePath("old page.html"), "./CUSTOMER.DBF"});
        // Not inside the call: once the event loop runs, over the shown window.
        QVERIFY(m_window.text().isEmpty());
        // The saved page is loaded, and the tables named with it follow it.
        const QByteArray page = expectedPage("<html>", table, customerTable());
        QTRY_COMPARE(m_window.text(), expectedPage(page, table, customerTable()));
        QTRY_COMPARE(contents(m_window.path("start.HTM")), m_window.text());
        QCOMPARE(m_window.dialogs->errors, QStringList{CannotContinue});
        // The folder was named as "empty/" but is reported by its full path, without the slash.
        QCOMPARE(
            m_window.dialogs->errorDetails,
            QStringList{root.filePath("empty") + ": the folder holds no dBase or Paradox table"});

        // Nothing named, nothing done.
        m_window.form->openAtStart({});
        QTest::qWait(20);
        // Still the one showing from the first call: an empty list brings no save offer.
        QCOMPARE(m_window.dialogs->showings.size(), 1u);
    }

    void namesThatAreNotUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("dropped");
        // The byte C9 followed by a full stop is not valid UTF-8, so decoding puts U+FFFD in its
        // place and the original byte cannot be recovered from the text alone.
        const QString lossy = QStringLiteral("CAF\uFFFD.DBF");
        QTest::newRow("a Latin-1 file name from the dialog")
            << QByteArray("CAF\xC9.DBF") << lossy << true << false;
        // Windows-1252 reads the byte C9 as the letter U+00C9, so a name typed that way must find
        // the same file.
        QTest::newRow("typed as the page shows it")
            << QByteArray("CAF\xC9.DBF") << QStringLiteral("CAF\u00C9.DBF") << true << false;
        // Both the folder and the file have to be matched back to their bytes.
        QTest::newRow("a Latin-1 folder and file")
            << QByteArray("ANT\xC9S/CAF\xC9.DBF") << QStringLiteral("ANT\uFFFDS/") + lossy << true
            << false;
        QTest::newRow("dropped") << QByteArray("ANT\xC9S/CAF\xC9.DBF") << QString() << true << true;
        // The bar separates two files. C9 and CB both decode to U+FFFD, so the given name fits
        // either one, and neither may be opened.
        QTest::newRow("two names that read alike")
            << QByteArray("CAF\xC9.DBF|CAF\xCB.DBF") << lossy << false << false;
    }
    void namesThatAreNotUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, given);
        QFETCH(bool, opens);
        QFETCH(bool, dropped);
        // Paths are put together as bytes from here on, since passing through QString would lose
        // the very bytes under test.
        const std::string root = QFile::encodeName(m_window.folder()).toStdString() + "/";
        RemovedAfter made;
        std::string table;
        for (const QByteArray& name : bytes.split('|')) {
            table = root + name.toStdString();
            // Noted before the file is made, so a failure halfway is still cleared up.
            made.paths.push_back(table);
            if (name.contains('/')) {
                const std::string folder = root + name.left(name.indexOf('/')).toStdString();
                made.paths.push_back(folder);
                QCOMPARE(::mkdir(folder.c_str(), 0755), 0);
            }
            copyBytes(PeopleFixture, table);
        }
        m_window.makeFormReadingFiles();
        m_window.dialogs->saveAnswers = {std::nullopt};
        if (dropped) {
            const auto mime = filesMime({urlOfBytes(table)});
            QVERIFY(dropOnto(m_window.edit()->viewport(), mime.get()));
            // The save offer comes after the pages, so once it has been shown the text can be
            // compared.
            QTRY_COMPARE(m_window.dialogs->showings.size(), 1u);
        } else {
            m_window.dialogs->openAnswers = {m_window.folder() + "/" + given};
            m_window.form->BitBtn1Click();
        }
        if (!opens) {
            QCOMPARE(m_window.dialogs->errors, QStringList{CannotContinue});
            QVERIFY(m_window.text().isEmpty());
            return;
        }
        QVERIFY(m_window.dialogs->messages().isEmpty());
        const QByteArray page = realPage(table);
        // Rules out a failure text from realPage, so that the comparison below is with a real
        // page.
        QVERIFY(page.startsWith("<html>"));
        QCOMPARE(m_window.text(), page);
        // The page names the file as Windows-1252 reads it.
        QVERIFY(m_window.text().contains("CAF\xC3\x89.DBF"));
    }

    void realTablesOfAFolder()
    {
        QDir root(m_window.folder());
        QVERIFY(root.mkdir("real"));
        QVERIFY(QFile::copy(PeopleFixture, root.filePath("real/people.dbf")));
        // The capital T sorts before the small p in byte order, so TEST.DB comes first. An order
        // that ignored case would put people.dbf first.
        QVERIFY(QFile::copy(ParadoxFixture, root.filePath("real/TEST.DB")));
        m_window.makeFormReadingFiles();
        m_window.dialogs->saveAnswers = {std::nullopt};
        m_window.form->openAtStart({root.filePath("real")});
        // The pages simply follow one another, with nothing between them.
        const QByteArray expected = realPage(root.filePath("real/TEST.DB").toStdString()) +
                                    realPage(root.filePath("real/people.dbf").toStdString());
        QTRY_COMPARE(m_window.text(), expected);
        QVERIFY(m_window.dialogs->messages().isEmpty());
    }

private:
    // Keyed by full path, the form in which the window asks for a table. It needs the window's
    // folder, so call it from a test, after init().
    data::CursorFactory tables() const
    {
        return tablesByPath({{m_window.path("CUSTOMER.DBF").toStdString(), customerTable()},
                             {m_window.path("ORDERS.DB").toStdString(), orderTable()}});
    }

    WindowHarness m_window;
};

} // namespace

// The class is hidden in the unnamed namespace, so other files reach it through this function. The
// object has no parent, and the caller must delete it.
QObject* makeManyTablesTest()
{
    return new TestManyTables;
}

#include "test_window_many.moc"

// The window with its real dialogs, answered by keys as a user types them: a protected table
// in a run of several, the password asked again after a wrong one, and names typed into the
// Open dialog whatever its filter shows.
#include "DialogDriver.h"
#include "Dialogs.h"
#include "FileContents.h"
#include "Page.h"
#include "TablePage.h"
#include "Tests.h"
#include "WindowTesting.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTest>
#include <algorithm>

namespace {

using namespace tabledoc;
using namespace tabledoc::ui::test;

const QString Examples = QStringLiteral(TABLEDOC_EXAMPLES);
const QString PeopleFixture = QStringLiteral(TABLEDOC_FIXTURES "/olemb__dbfread/people.dbf");
// The password of the sample SALARIES.DB.
const QString SamplePassword = QStringLiteral("tabledoc");
const QString WrongPassword = QStringLiteral("That password does not open the table.");

// The page the engine and the page model make of the table at path, unlocked with the sample's
// password where it is protected.
QByteArray realPage(const QString& path)
{
    // The callback is asked by attempt number: attempt 1 gets the sample's password, and later
    // attempts get nullopt, which gives up. Without that end, a table with some other password
    // would be offered the same wrong one again and again.
    data::PasswordKeeper passwords([](const std::string&, int attempt) {
        return attempt == 1 ? std::optional(SamplePassword.toStdString()) : std::nullopt;
    });
    const core::Documented documented = core::documentTableFile(path.toStdString(), passwords);
    // A table that cannot be documented yields its error in angle brackets instead of a page, so
    // the caller's comparison shows the reason where the page was expected.
    if (!documented.ok())
        return "<" + QByteArray::fromStdString(documented.error) + ">";
    return QByteArray::fromStdString(doc::renderPage(*documented.page));
}

// Finds the password dialog now on screen, or null while there is none. With an empty saying, a
// first and a repeated question both match; with a text, the label must contain it, which is how a
// step waits for the second question and not the first.
QInputDialog* passwordDialog(const QString& saying = {})
{
    return shownWindow<QInputDialog>([&](QInputDialog* dialog) {
        return dialog->windowTitle() == "Enter password" &&
               (saying.isEmpty() || dialog->labelText().contains(saying));
    });
}

// The window's Open and Save dialogs are of the same class, so only the object name tells which of
// them is showing.
QFileDialog* fileDialog(const char* name)
{
    return shownWindow<QFileDialog>(
        [&](QFileDialog* dialog) { return dialog->objectName() == QLatin1String(name); });
}

// Each test queues in a DialogDriver the steps a user would take, then starts the command, and
// lets the event loop run until the driver is done or has given up. The steps must be queued
// first, because the dialogs come up while the command is still running. A step pairs a finder,
// which returns null until its dialog is ready, with the keys to send to it. The page in the
// window is then compared with what realPage makes of the same tables without any dialogs.
class TestRealDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_window.setUp(); }
    void cleanup() { m_window.tearDown(); }

    void aProtectedTableInARunOfSeveral_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a folder named at start") << "start";
        QTest::newRow("several tables chosen in Open") << "open";
    }
    void aProtectedTableInARunOfSeveral()
    {
        QFETCH(QString, how);
        QDir folder(m_window.folder());
        QVERIFY(folder.mkdir("tables"));
        QVERIFY(folder.cd("tables"));
        // In name order, the protected table is neither the first nor the last.
        QStringList tables;
        // The list built here is also the order in which the pages are expected further down, so a
        // table added to the folder needs its place in it.
        for (const char* name : {"AREACODE.DB", "PERSONS7.DBF", "SALARIES.DB"}) {
            QVERIFY(QFile::copy(Examples + '/' + name, folder.filePath(QLatin1String(name))));
            tables.append(folder.filePath(QLatin1String(name)));
        }
        QVERIFY(QFile::copy(PeopleFixture, folder.filePath("people.dbf")));
        tables.append(folder.filePath("people.dbf"));
        m_window.makeFormWithRealDialogs();
        m_window.showActive();

        DialogDriver user;
        if (how == "open") {
            // Folder and filter are set before the dialog is shown, so the user's part is only the
            // typing. The filter has to let all four copies through, as the step below counts
            // them.
            m_window.form->OpenDialog1->setDirectory(folder.path());
            m_window.form->OpenDialog1->selectNameFilter("All (*)");
            user.then(
                "the open dialog, its list shown",
                [] {
                    // The dialog fills its list some time after it appears, so being visible is
                    // not enough: the step stays unready until the rows under the list's root, the
                    // folder shown, number four. The view is looked up by the object name Qt's own
                    // file dialog gives it.
                    QFileDialog* open = fileDialog("OpenDialog1");
                    auto* list = open ? open->findChild<QAbstractItemView*>("listView") : nullptr;
                    return list && list->model()->rowCount(list->rootIndex()) == 4 ? open : nullptr;
                },
                [](QWidget* open) {
                    // Several names go into the one name field each in double quotes with a space
                    // between, the form in which Qt's file dialog splits them.
                    typeInto(open, R"("AREACODE.DB" "PERSONS7.DBF" "SALARIES.DB" "people.dbf")");
                    press(open, Qt::Key_Return);
                });
        }
        // The run has lasted long enough for its progress to show by the time the password
        // is typed: the password dialog must still take the keys.
        user.then(
            "the password dialog, with the run's progress shown",
            [] {
                // Both windows must be up at once. While the progress is still hidden the finder
                // returns null, even if the password dialog is there, and the driver keeps
                // waiting.
                const bool progress = shownWindow<QProgressDialog>() != nullptr;
                return progress ? passwordDialog() : nullptr;
            },
            [](QWidget* dialog) {
                // The first question names the table and must not yet speak of a wrong password. A
                // failing QVERIFY returns from this lambda only, before any key is sent, and not
                // from the test.
                QVERIFY(static_cast<QInputDialog*>(dialog)->labelText().contains("SALARIES.DB"));
                QVERIFY(!static_cast<QInputDialog*>(dialog)->labelText().contains(WrongPassword));
                typeInto(dialog, "guess");
                press(dialog, Qt::Key_Return);
            });
        // The finder looks for the wrong-password text, so the first dialog, whose label was just
        // checked not to have it, cannot be taken for this one.
        user.then(
            "the password dialog again, saying the password was wrong",
            [] { return passwordDialog(WrongPassword); },
            [](QWidget* dialog) {
                typeInto(dialog, SamplePassword);
                press(dialog, Qt::Key_Return);
            });
        // Escape cancels the save. The text stays in the window, where it is compared below.
        user.then(
            "the save dialog after the run", [] { return fileDialog("SaveDialog1"); },
            [](QWidget* dialog) { press(dialog, Qt::Key_Escape); });

        // Posted through a zero timer, the click runs inside the wait below rather than before it;
        // with the form as context, it is dropped if the form is gone. All steps are queued by
        // now.
        if (how == "open")
            QTimer::singleShot(0, m_window.form.get(), [&] { m_window.form->BitBtn1Click(); });
        else
            m_window.form->openAtStart({folder.path()});
        // Giving up ends the wait as well as finishing does, so the next check can name the step
        // that never came instead of reporting a bare timeout.
        QTRY_VERIFY_WITH_TIMEOUT(user.done() || user.gaveUp(), 30000);
        QVERIFY2(user.done(), qPrintable("waited in vain for " + user.waitingFor()));

        // The pages of a run follow one another with nothing between them, in the order of the
        // list.
        QByteArray expected;
        for (const QString& table : tables)
            expected += realPage(table);
        QCOMPARE(m_window.text(), expected);
        // No failure report was shown: the driver would have been left waiting.
        QCOMPARE(shownWindow<QMessageBox>(), nullptr);
    }

    // The column missing holds the typed name that has no file, or is empty where all exist. In
    // the second row the typed order is the reverse of the name order, so a run that sorted its
    // tables would fail.
    void everyNameTypedInOpenIsOpened_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("missing");
        QTest::newRow("dBase shown, a Paradox table typed too")
            << "dBase" << QStringList{"AREACODE.DB", "PERSONS7.DBF"} << "";
        QTest::newRow("Paradox shown, in the order typed")
            << "Paradox" << QStringList{"PERSONS7.DBF", "AREACODE.DB"} << "";
        QTest::newRow("a typed name that names nothing is reported")
            << "dBase" << QStringList{"PERSONS7.DBF", "gone.DB"} << "gone.DB";
    }
    void everyNameTypedInOpenIsOpened()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, typed);
        QFETCH(QString, missing);
        QDir folder(m_window.folder());
        QVERIFY(folder.mkdir("tables"));
        QVERIFY(folder.cd("tables"));
        for (const char* name : {"AREACODE.DB", "PERSONS7.DBF"})
            QVERIFY(QFile::copy(Examples + '/' + name, folder.filePath(QLatin1String(name))));
        m_window.makeFormWithRealDialogs();
        m_window.showActive();
        QFileDialog& open = *m_window.form->OpenDialog1;
        open.setDirectory(folder.path());
        const QStringList filters = open.nameFilters();
        // A row gives only the beginning of a filter, and the first filter starting with it is
        // used, so the patterns after it need not be repeated here.
        const auto chosen = std::find_if(filters.begin(), filters.end(), [&](const QString& one) {
            return one.startsWith(filter);
        });
        QVERIFY(chosen != filters.end());
        open.selectNameFilter(*chosen);

        DialogDriver user;
        user.then(
            "the open dialog, listing the one table its filter shows",
            [] {
                QFileDialog* shown = fileDialog("OpenDialog1");
                auto* list = shown ? shown->findChild<QAbstractItemView*>("listView") : nullptr;
                // The folder has one table of each kind, so a single row means that the filter has
                // been applied and the list is filled. The other name can then be typed but not
                // picked.
                return list && list->model()->rowCount(list->rootIndex()) == 1 ? shown : nullptr;
            },
            [&](QWidget* shown) {
                // The separator closes one quote and opens the next: AREACODE.DB and PERSONS7.DBF
                // become "AREACODE.DB" "PERSONS7.DBF" once the outer quotes are added.
                typeInto(shown, '"' + typed.join(R"(" ")") + '"');
                press(shown, Qt::Key_Return);
            });
        // Filled by the step below and read after the run, so it is declared outside the lambda
        // that captures it by reference. The report's step is queued only where a name is missing;
        // elsewhere the driver would wait for a box that never comes.
        QString details;
        if (!missing.isEmpty())
            user.then(
                "the failure report", [] { return shownWindow<QMessageBox>(); },
                [&](QWidget* box) {
                    details = static_cast<QMessageBox*>(box)->detailedText();
                    press(box, Qt::Key_Return);
                });
        user.then(
            "the save dialog after documenting", [] { return fileDialog("SaveDialog1"); },
            [](QWidget* dialog) { press(dialog, Qt::Key_Escape); });
        QTimer::singleShot(0, m_window.form.get(), [&] { m_window.form->BitBtn1Click(); });
        QTRY_VERIFY_WITH_TIMEOUT(user.done() || user.gaveUp(), 30000);
        QVERIFY2(user.done(), qPrintable("waited in vain for " + user.waitingFor()));

        // A missing name adds nothing and does not stop the others: with PERSONS7.DBF and gone.DB
        // typed, the page of PERSONS7.DBF alone is expected.
        QByteArray expected;
        for (const QString& name : typed)
            if (name != missing)
                expected += realPage(folder.filePath(name));
        QCOMPARE(m_window.text(), expected);
        if (!missing.isEmpty())
            QVERIFY2(details.startsWith(folder.filePath(missing) + ": "), qPrintable(details));
    }

    // The dialogs are built directly and never shown, and the path need not exist, since only its
    // file name goes into the label. Attempt 1 gives the plain question; attempt 2 puts the
    // wrong-password sentence in front and still names the table.
    void theWrongPasswordIsSaid()
    {
        const auto first = ui::makePasswordDialog(nullptr, "/t/SECRET.DB", 1);
        QCOMPARE(first->windowTitle(), "Enter password");
        QCOMPARE(first->labelText(), "Password of the table SECRET.DB:");
        const auto again = ui::makePasswordDialog(nullptr, "/t/SECRET.DB", 2);
        QCOMPARE(again->windowTitle(), "Enter password");
        QVERIFY(again->labelText().startsWith(WrongPassword));
        QVERIFY(again->labelText().contains("SECRET.DB"));
    }

private:
    WindowHarness m_window;
};

} // namespace

// The class is local to this file, so this function is the way to it from outside. The object has
// no parent and is the caller's to delete.
QObject* makeRealDialogsTest()
{
    return new TestRealDialogs;
}

#include "test_window_real_dialogs.moc"

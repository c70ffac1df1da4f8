// What the window's saves may replace: only the document's own file without a question,
// another file after the file dialog's own question, and never a table, a table's companion,
// or anything that is not a regular file; what they replace keeps its permission bits.
#include "Dialogs.h"
#include "FileContents.h"
#include "Tests.h"
#include "WindowTesting.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <sys/stat.h>

namespace {

using namespace tabledoc;
using namespace tabledoc::ui::test;

const QString PeopleFixture = QStringLiteral(TABLEDOC_FIXTURES "/olemb__dbfread/people.dbf");
const QString ParadoxFixture = QStringLiteral(TABLEDOC_FIXTURES "/grigoryvp__pyparadox/test.db");
const QString MemoFixture = QStringLiteral(TABLEDOC_FIXTURES "/olemb__dbfread/memotest.FPT");
const QString IndexFixture = QStringLiteral(TABLEDOC_KEYED_TABLES "/KEYED.PX");

// The type and permission bits of what stands at path itself. It uses lstat, so a link is reported
// as a link and not as what it leads to; the tests rely on this to see that a link is still there
// after a save. If nothing is there, or the call fails, the result is 0, which no existing file
// has because its type bits are set.
mode_t modeOf(const QString& path)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode;
}

// The dialogs here are scripted: a test fills the answer lists before it clicks a button, and
// afterwards reads which questions, reports and errors were recorded. Answers are taken in order,
// and nullopt stands for a cancelled dialog. What counts in the end is the disk, so the tests
// compare file contents and modes as well as the record. init and cleanup run around every data
// row, so no row sees the files or answers of another.
class TestSaves : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_window.setUp(); }
    void cleanup() { m_window.tearDown(); }

    void anotherFileIsReplacedOnlyAfterTheQuestion_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No, then cancel") << false;
    }
    void anotherFileIsReplacedOnlyAfterTheQuestion()
    {
        QFETCH(bool, yes);
        m_window.makeForm();
        const QString other = m_window.path("other.HTM");
        put(other, "someone else's page");
        m_window.edit()->setPlainText("mine");
        // Setting the whole text leaves a Qt document unmodified, so the flag is raised by hand.
        // Otherwise the check at the end could not tell a cancelled save from a completed one.
        m_window.edit()->document()->setModified(true);
        m_window.dialogs->saveAnswers = {other};
        // After No the save dialog comes back and asks for a second answer; nullopt cancels it
        // there and ends the save.
        if (!yes)
            m_window.dialogs->saveAnswers.push_back(std::nullopt);
        m_window.dialogs->replaceAnswers = {yes};
        m_window.form->BitBtn4Click();

        QCOMPARE(m_window.dialogs->replaceQuestions, QStringList{other});
        QCOMPARE(contents(other), yes ? QByteArray("mine") : QByteArray("someone else's page"));
        // No puts the dialog back, as the platform's own dialog stays open.
        QCOMPARE(m_window.dialogs->showings.size(), yes ? 1u : 2u);
        // A completed save clears the flag; a cancelled one must leave it, or the unsaved text
        // could be lost without a question.
        QCOMPARE(m_window.edit()->document()->isModified(), !yes);
        QVERIFY(m_window.dialogs->messages().isEmpty());
    }

    // After No, the second name is free, so the one replace answer is enough. The document's file
    // becomes the name that was written, not the one first chosen.
    void noThenAnotherName()
    {
        m_window.makeForm();
        const QString other = m_window.path("other.HTM");
        const QString fresh = m_window.path("fresh.HTM");
        put(other, "theirs");
        m_window.edit()->setPlainText("mine");
        m_window.dialogs->saveAnswers = {other, fresh};
        m_window.dialogs->replaceAnswers = {false};
        m_window.form->BitBtn4Click();
        QCOMPARE(contents(other), QByteArray("theirs"));
        QCOMPARE(contents(fresh), QByteArray("mine"));
        QCOMPARE(QString::fromStdString(m_window.form->documentFile()), fresh);
    }

    void theDocumentsOwnFileIsReplacedWithoutAQuestion_data()
    {
        QTest::addColumn<QString>("firstSave");
        QTest::newRow("saved by Save") << "save";
        QTest::newRow("saved by the Open command") << "open";
        QTest::newRow("saved through a link to it") << "link";
    }
    // The first save makes page.HTM the document's own file, by one of two commands; the second
    // save then goes to the same file. No replace answer is prepared, since no question may come.
    void theDocumentsOwnFileIsReplacedWithoutAQuestion()
    {
        QFETCH(QString, firstSave);
        m_window.makeForm();
        const QString page = m_window.path("page.HTM");
        if (firstSave == "open") {
            m_window.dialogs->openAnswers = {m_window.path("CUSTOMER.DBF")};
            m_window.dialogs->saveAnswers = {page};
            m_window.form->BitBtn1Click();
        } else {
            m_window.edit()->setPlainText("first");
            m_window.dialogs->saveAnswers = {page};
            m_window.form->BitBtn4Click();
        }
        QVERIFY(QFileInfo::exists(page));
        // Typed keys change the text and mark it modified, so the second save has something new to
        // write and the comparison below cannot pass on the first save's content.
        QTest::keyClicks(m_window.edit(), "more");
        QString again = page;
        // The link has another name but leads to the same file. The save must recognise the file
        // behind the name, and the new text must arrive in page.HTM.
        if (firstSave == "link") {
            again = m_window.path("link.HTM");
            QVERIFY(QFile::link(page, again));
        }
        m_window.dialogs->saveAnswers = {again};
        m_window.form->BitBtn4Click();
        QVERIFY(m_window.dialogs->replaceQuestions.isEmpty());
        QCOMPARE(contents(page), m_window.text());
        QVERIFY(!m_window.edit()->document()->isModified());
    }

    void aFileThatIsNoLongerTheDocumentsIsAskedAbout_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("saved elsewhere since") << "elsewhere";
        QTest::newRow("replaced by another program") << "replaced";
    }
    // A file counts as the document's own only as long as it is the one last saved. In the first
    // row a later save moves the document to elsewhere.HTM; in the second the name stays, but a
    // different file stands under it, so comparing names would not be enough.
    void aFileThatIsNoLongerTheDocumentsIsAskedAbout()
    {
        QFETCH(QString, change);
        m_window.makeForm();
        const QString page = m_window.path("page.HTM");
        m_window.edit()->setPlainText("first");
        m_window.dialogs->saveAnswers = {page};
        m_window.form->BitBtn4Click();
        if (change == "elsewhere") {
            m_window.dialogs->saveAnswers = {m_window.path("elsewhere.HTM")};
            m_window.form->BitBtn4Click();
        } else {
            // Removing before writing matters: it puts a new file under the old name instead of
            // changing the content of the one the window saved.
            QVERIFY(QFile::remove(page));
            put(page, "another program's");
        }
        m_window.dialogs->saveAnswers = {page};
        // The question is refused and the dialog that returns is cancelled, so the test ends
        // without writing; only the asking is checked.
        m_window.dialogs->replaceAnswers = {false};
        m_window.dialogs->saveAnswers.push_back(std::nullopt);
        m_window.form->BitBtn4Click();
        QCOMPARE(m_window.dialogs->replaceQuestions, QStringList{page});
    }

    // The box is built but not shown. It names the file without its folder, and No is the default
    // button, so a stray Enter does not replace anything.
    void theRealReplaceQuestion()
    {
        const auto box = ui::makeReplaceBox(nullptr, "/t/pages/page.HTM");
        QCOMPARE(box->windowTitle(), "Save As");
        QCOMPARE(box->text(), "page.HTM already exists.\nDo you want to replace it?");
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
    }

    // The rows cross the document's own file and another one with both answers. The one with
    // "\n\n" shows that a text of line ends alone counts as empty too.
    void anEmptyTextReplacesAFileOnlyAfterTheQuestion_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("yes");
        QTest::newRow("the loaded file, No") << "own" << QByteArray() << false;
        QTest::newRow("the loaded file, Yes") << "own" << QByteArray() << true;
        QTest::newRow("another file, line ends only, No") << "other" << QByteArray("\n\n") << false;
        QTest::newRow("another file, Yes") << "other" << QByteArray() << true;
    }
    void anEmptyTextReplacesAFileOnlyAfterTheQuestion()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, text);
        QFETCH(bool, yes);
        m_window.makeForm();
        // The window has to be visible from the start, or the last check, whether Exit closed it,
        // would say nothing.
        m_window.showActive();
        const QString dictionary = m_window.path("dictionary.html");
        const QString other = m_window.path("other.html");
        put(dictionary, "<p>described</p>\r\n");
        put(other, "someone else's page");
        // The own file is the one loaded below, which could otherwise be replaced without a
        // question. An empty text takes that right away.
        const QString chosen = target == "own" ? dictionary : other;
        const QByteArray before = contents(chosen);
        // Load, Clear, Exit, and Save taken in the question and in its dialog.
        m_window.dialogs->loadAnswers = {dictionary};
        m_window.form->BitBtn6Click();
        m_window.form->BitBtn2Click();
        // With an empty QByteArray this inserts nothing, and the text stays as Clear left it.
        m_window.edit()->insertPlainText(QString::fromLatin1(text));
        m_window.dialogs->saveChoices = {ui::SaveChoice::Save};
        m_window.dialogs->saveAnswers = {chosen};
        m_window.dialogs->emptyAnswers = {yes};
        if (!yes)
            m_window.dialogs->saveAnswers.push_back(std::nullopt);
        m_window.form->BitBtn5Click();

        QCOMPARE(m_window.dialogs->emptyQuestions, QStringList{chosen});
        // The one question: it says all the replace question would.
        QVERIFY(m_window.dialogs->replaceQuestions.isEmpty());
        // No puts the save dialog back; cancelled, the window stays open.
        QCOMPARE(m_window.dialogs->showings.size(), yes ? 2u : 3u);
        QCOMPARE(contents(chosen), yes ? m_window.text() : before);
        // Yes completes the save and lets Exit go on to close the window. No, followed by the
        // cancelled dialog, stops Exit as well.
        QCOMPARE(m_window.form->isVisible(), !yes);
    }

    void anEmptyTextIsSavedWithoutTheQuestionWhereNothingIsLost_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("a new file") << "new.html";
        QTest::newRow("an empty file") << "empty.html";
    }
    // Nothing is lost if the target does not exist or is itself empty, so the special question is
    // not put. The ordinary replace question has a Yes standing ready, as empty.html exists
    // without being the document's file. The form's text is left untouched and so is empty.
    void anEmptyTextIsSavedWithoutTheQuestionWhereNothingIsLost()
    {
        QFETCH(QString, target);
        m_window.makeForm();
        put(m_window.path("empty.html"), {});
        m_window.dialogs->saveAnswers = {m_window.path(target)};
        m_window.dialogs->replaceAnswers = {true};
        m_window.form->BitBtn4Click();
        QVERIFY(m_window.dialogs->emptyQuestions.isEmpty());
        QCOMPARE(contents(m_window.path(target)), QByteArray());
    }

    // Here Escape is tied to No as well as the default button, so neither Enter nor Escape empties
    // the file.
    void theRealEmptySaveQuestion()
    {
        const auto box = ui::makeReplaceWithEmptyBox(nullptr, "/t/pages/dictionary.html");
        QCOMPARE(box->windowTitle(), "tabledoc");
        QCOMPARE(box->text(), "The text is empty, and dictionary.html is not.");
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
        QCOMPARE(box->escapeButton(), box->button(QMessageBox::No));
    }

    // The fixtures are copied under names of either case and, in the last row, under a page's
    // name. Memo and index files are included because a table can depend on them.
    void noSaveReplacesATable_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("name");
        QTest::newRow("a dBase table") << PeopleFixture << "CUSTOMER.DBF";
        QTest::newRow("a dBase table, lower case") << PeopleFixture << "people.dbf";
        QTest::newRow("a Paradox table") << ParadoxFixture << "TEST.DB";
        QTest::newRow("a memo file") << MemoFixture << "memotest.FPT";
        QTest::newRow("an index file") << IndexFixture << "KEYED.PX";
        // Known by its content, whatever its name says.
        QTest::newRow("a table named as a page") << PeopleFixture << "people.HTM";
    }
    // The same table is aimed at in three ways, by Save, by Exit and by Open, and its bytes are
    // compared with the first reading after each. A refusal that came only after the file was
    // touched would therefore be caught.
    void noSaveReplacesATable()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, name);
        const QString table = m_window.path(name);
        QVERIFY(QFile::copy(fixture, table));
        const QByteArray before = contents(table);
        m_window.makeForm();
        m_window.edit()->setPlainText("<html>");
        m_window.edit()->document()->setModified(true);

        // The Save command: refused, without a question.
        m_window.dialogs->saveAnswers = {table};
        m_window.form->BitBtn4Click();
        QVERIFY(isCannotCreate(m_window.dialogs->reports, table));
        QVERIFY(m_window.dialogs->replaceQuestions.isEmpty());
        QCOMPARE(contents(table), before);
        QVERIFY(m_window.edit()->document()->isModified());

        // Saving on the way out: refused too, and the window stays.
        m_window.form->show();
        // The earlier refusal named the same table, so without clearing, the next check could pass
        // on the old report.
        m_window.dialogs->reports.clear();
        m_window.dialogs->saveChoices = {ui::SaveChoice::Save};
        m_window.dialogs->saveAnswers = {table};
        m_window.form->BitBtn5Click();
        QVERIFY(isCannotCreate(m_window.dialogs->reports, table));
        QVERIFY(m_window.form->isVisible());
        QCOMPARE(contents(table), before);

        // The Open command's save refuses every existing name.
        m_window.dialogs->openAnswers = {m_window.path("OTHER.DBF")};
        m_window.dialogs->saveAnswers = {table};
        m_window.form->BitBtn1Click();
        QCOMPARE(m_window.dialogs->errors, QStringList{NameInUse});
        QCOMPARE(contents(table), before);
    }

    void whatIsNotARegularFileIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a link to a device") << "device";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a link that loops") << "loop";
        QTest::newRow("a link that leads nowhere") << "dangling";
    }
    void whatIsNotARegularFileIsRefused()
    {
        QFETCH(QString, kind);
        // Puts an object of the row's kind at the given path. The looping link leads to its own
        // name, so following it never ends; the dangling one leads to the relative name "nowhere",
        // looked up in the link's folder. The QCOMPARE calls return from this lambda only.
        const auto make = [&](const QString& path) {
            const QByteArray name = QFile::encodeName(path);
            if (kind == "fifo")
                QCOMPARE(::mkfifo(name.constData(), 0644), 0);
            else if (kind == "device")
                QCOMPARE(::symlink("/dev/null", name.constData()), 0);
            else if (kind == "folder")
                QCOMPARE(::mkdir(name.constData(), 0755), 0);
            else if (kind == "loop")
                QCOMPARE(::symlink(name.constData(), name.constData()), 0);
            else
                QCOMPARE(::symlink("nowhere", name.constData()), 0);
        };
        const QString target = m_window.path("page.HTM");
        make(target);
        // The same kind of object stands under both names, so the one mode read from the page's
        // path serves for both comparisons below.
        make(m_window.path(ui::WorkAreaFile));
        const mode_t before = modeOf(target);
        m_window.makeForm();
        // The form is made with the odd work-area file already there. Anything reported at that
        // time is cleared, so that the next check sees only the save's own refusal.
        m_window.dialogs->reports.clear();
        m_window.edit()->setPlainText("page");

        m_window.dialogs->saveAnswers = {target};
        m_window.form->BitBtn4Click();
        QVERIFY(isCannotCreate(m_window.dialogs->reports, target));
        // The mode includes the type bits, so an equal value means that the FIFO, link or folder
        // is still what it was and no regular file has taken its place.
        QCOMPARE(modeOf(target), before);
        // For the device row the link must not be followed into replacing /dev/null: it has to
        // remain a character device.
        QVERIFY(S_ISCHR(modeOf("/dev/null")));

        // The work-area store writes a regular file only, too.
        m_window.dialogs->reports.clear();
        m_window.form->eDir->setText("/work");
        m_window.form->sbSalvarClick();
        QVERIFY(isCannotCreate(m_window.dialogs->reports, ui::WorkAreaFile));
        QCOMPARE(modeOf(ui::WorkAreaFile), before);
        QVERIFY(S_ISCHR(modeOf("/dev/null")));
    }

    // None of these modes is what a new file gets under the common umask 022, which is 0644, so a
    // save that merely creates a file fails the test. With 0464 the owner may read but not write,
    // while the group may do both.
    void aReplacedFileKeepsItsPermissions_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("0640") << 0640;
        QTest::newRow("0464") << 0464;
        QTest::newRow("0606") << 0606;
    }
    void aReplacedFileKeepsItsPermissions()
    {
        QFETCH(int, mode);
        const QString target = m_window.path("page.HTM");
        put(target, "old");
        // Set by chmod after the file is written, because a mode given at creation would be cut by
        // the umask.
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), static_cast<mode_t>(mode)), 0);
        m_window.makeForm();
        m_window.edit()->setPlainText("new");
        m_window.dialogs->saveAnswers = {target};
        m_window.dialogs->replaceAnswers = {true};
        m_window.form->BitBtn4Click();
        QVERIFY(m_window.dialogs->messages().isEmpty());
        QCOMPARE(contents(target), QByteArray("new"));
        // The mask drops the file type and keeps the permission, set-id and sticky bits: a regular
        // file of mode 0100640 gives 0640.
        QCOMPARE(modeOf(target) & 07777, static_cast<mode_t>(mode));
    }

    // The name is 251 letters and the four characters of .HTM, 255 in all, each one byte. A
    // temporary name made by adding to it would be too long for the file system, and the save
    // would fail.
    void theLongestLegalNameIsSavedNew()
    {
        // 255 bytes, the longest a name may be; the save's temporary name must fit as well.
        const QString name = QString(251, QLatin1Char('p')) + ".HTM";
        m_window.makeForm();
        m_window.dialogs->openAnswers = {m_window.path("CUSTOMER.DBF")};
        m_window.dialogs->saveAnswers = {m_window.path(name)};
        m_window.form->BitBtn1Click();
        QVERIFY(m_window.dialogs->messages().isEmpty());
        QCOMPARE(contents(m_window.path(name)), m_window.text());
        // Hidden files are listed too, so a temporary file left behind would show up beside the
        // page.
        QCOMPARE(QDir(m_window.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    // The link and the page share a name but lie in different folders. The file is not the
    // document's own, so the replace question is answered with Yes beforehand.
    void aLinkIsFollowedAndStays()
    {
        QDir root(m_window.folder());
        QVERIFY(root.mkdir("real"));
        const QString file = root.filePath("real/page.HTM");
        const QString link = m_window.path("page.HTM");
        put(file, "old");
        QVERIFY(QFile::link(file, link));
        m_window.makeForm();
        m_window.edit()->setPlainText("new");
        m_window.dialogs->saveAnswers = {link};
        m_window.dialogs->replaceAnswers = {true};
        m_window.form->BitBtn4Click();
        QVERIFY(m_window.dialogs->messages().isEmpty());
        // Renaming a new file over the link's path would turn the link into a regular file and
        // leave real/page.HTM with the old text; this check and the next rule out both.
        QVERIFY(S_ISLNK(modeOf(link)));
        QCOMPARE(contents(file), QByteArray("new"));
    }

private:
    WindowHarness m_window;
};

} // namespace

// Gives the code outside access to the test class, which is local to this file. The new object has
// no parent, so it belongs to the caller.
QObject* makeSavesTest()
{
    return new TestSaves;
}

#include "test_window_saves.moc"

// The main window: its components and every command, through the real TForm1 with its modal
// dialogs answered by the test.
#include "DataSource.h"
#include "Dialogs.h"
#include "Document.h"
#include "EditDocument.h"
#include "Engine.h"
#include "ErrorReport.h"
#include "FakeDialogs.h"
#include "FileContents.h"
#include "MemoryDocument.h"
#include "MemoryTable.h"
#include "PageWriter.h"
#include "TTable.h"
#include "Tests.h"
#include "Unit1.h"
#include "WindowTesting.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QFrame>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <map>
#include <numeric>
#include <sys/stat.h>

namespace {

using namespace tabledoc;
using ui::SaveChoice;
using ui::TForm1;
using namespace ui::test;

// Reads the texts the user would see in the type list, not the filters the dialog was given. The
// combo box belongs to the dialog Qt builds itself; without it the list comes back empty and the
// caller's comparison fails.
QStringList comboTexts(const QFileDialog& dialog)
{
    QStringList texts;
    if (const auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        for (int i = 0; i < combo->count(); ++i)
            texts.append(combo->itemText(i));
    return texts;
}

// Each case builds a form with makeForm(), queues answers in its FakeDialogs, calls the command
// methods directly, and then looks at the text, the files and what the dialogs recorded. The
// answers have to be queued after makeForm(), since that puts new dialogs in place, and before the
// command that uses them. An answer of std::nullopt means the dialog is cancelled.
class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each data row. The work area file has a relative name, so making a new folder
    // the current one gives the row its own file and keeps rows from seeing each other's.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_oldCurrent = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir->path()));
        // These are just paths. No table file is written here: the tables come from factories in
        // memory, which is why a test can expect the folder to stay empty.
        m_customer = m_dir->filePath("CUSTOMER.DBF");
        m_orders = m_dir->filePath("ORDERS.DB");
    }
    // Runs after each row and fails it if a dialog came up that the test had not provided for.
    void cleanup()
    {
        // The pointer is null in cases that never make a form, such as reportAddsPeriod.
        if (m_dialogs)
            QVERIFY2(m_dialogs->unexpected.isEmpty(),
                     qPrintable("not answered: " + m_dialogs->unexpected.join(", ")));
        // The form owns the dialogs, so the pointer dies with it and is cleared next. The current
        // folder is then put back before the temporary one is removed, so that the process does
        // not stand in a deleted folder.
        m_form.reset();
        m_dialogs = nullptr;
        QDir::setCurrent(m_oldCurrent);
        m_dir.reset();
    }

    // Places are x, y, width and height inside Panel1. For example, BitBtn1 covers x from 12 up to
    // 87, and BitBtn2 starts five pixels on, at 92.
    void components_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("place");

        QTest::newRow("BitBtn1") << "BitBtn1"
                                 << "&Open" << QRect(12, 8, 75, 25);
        QTest::newRow("BitBtn2") << "BitBtn2"
                                 << "&Clear" << QRect(92, 8, 75, 25);
        QTest::newRow("BitBtn4") << "BitBtn4"
                                 << "&Save" << QRect(173, 8, 75, 25);
        QTest::newRow("BitBtn5") << "BitBtn5"
                                 << "E&xit" << QRect(252, 8, 75, 25);
        QTest::newRow("eDir") << "eDir"
                              << "" << QRect(344, 16, 321, 21);
        QTest::newRow("sbSalvar") << "sbSalvar"
                                  << "" << QRect(668, 16, 23, 22);
        QTest::newRow("BitBtn6") << "BitBtn6"
                                 << "&Load" << QRect(704, 8, 75, 25);
        QTest::newRow("BitBtn7") << "BitBtn7"
                                 << "&Update" << QRect(784, 8, 75, 25);
        QTest::newRow("BitBtn8") << "BitBtn8"
                                 << "&Describe" << QRect(864, 8, 75, 25);
    }
    void components()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, place);
        makeForm();
        // Widgets are found by object name, so renaming one in the form breaks these tests even if
        // the window looks the same.
        auto* widget = m_form->findChild<QWidget*>(name);
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget(), m_form->findChild<QFrame*>("Panel1"));
        QCOMPARE(widget->geometry(), place);
        // The eDir row is the one that is no button; for it the caption column holds the text of
        // the box.
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            QCOMPARE(button->text(), caption);
            const QIcon icon = button->icon();
            QVERIFY(!icon.isNull());
            // A disabled button must look different, so the two states are compared pixel by pixel
            // at the size of a small icon.
            QVERIFY(icon.pixmap(16, QIcon::Normal).toImage() !=
                    icon.pixmap(16, QIcon::Disabled).toImage());
        } else {
            // The box is empty because the new folder holds no work area file to fill it.
            QCOMPARE(qobject_cast<QLineEdit*>(widget)->text(), caption);
        }
    }

    void windowLayout()
    {
        makeForm();
        m_form->show();
        // The maximized size reaches the panels only once the window is up, so the geometry below
        // is not read before.
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QVERIFY(m_form->windowTitle().startsWith(
            "Wizard for documentation of tables - Version: 1.0 - "));
        QVERIFY(m_form->windowState().testFlag(Qt::WindowMaximized));
        QVERIFY(m_form->windowIcon().availableSizes().contains(QSize(256, 256)));
        QCOMPARE(m_form->font().pointSize(), 8);

        auto* panel1 = m_form->findChild<QFrame*>("Panel1");
        auto* panel2 = m_form->findChild<QFrame*>("Panel2");
        QVERIFY(panel1 && panel2);
        QCOMPARE(panel1->geometry(), QRect(0, 0, m_form->centralWidget()->width(), 41));
        QCOMPARE(panel2->geometry().top(), 41);
        // QRect::bottom() is top plus height minus one, hence the minus one here. Panel1 takes
        // rows 0 to 40, so Panel2 starts at 41 and has the rest.
        QCOMPARE(panel2->geometry().bottom(), m_form->centralWidget()->height() - 1);
        QCOMPARE(panel2->frameWidth(), 5);

        auto* label = m_form->findChild<QLabel*>("Label1");
        QCOMPARE(label->text(), "Work area");
        QCOMPARE(label->pos(), QPoint(344, 2));
        QCOMPARE(label->height(), 13);
        // The width is a lower bound, not a number, because the font found on the machine decides
        // how wide the text is.
        QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));

        auto* salvar = m_form->findChild<QToolButton*>("sbSalvar");
        QCOMPARE(salvar->toolTip(), "Save work area");

        auto* edit = m_form->findChild<QPlainTextEdit*>("RichEdit1");
        QVERIFY(edit);
        QCOMPARE(edit->parentWidget(), panel2);
        // The edit fills what the panel's frame of 5 pixels leaves free.
        QCOMPARE(edit->geometry(), panel2->contentsRect());
        const QFontMetrics metrics(edit->font());
        // Four narrow letters as wide as four broad ones show a fixed-pitch font without naming
        // one, so any such font will pass.
        QCOMPARE(metrics.horizontalAdvance("iiii"), metrics.horizontalAdvance("WWWW"));
        QCOMPARE(edit->font().pointSize(), 8);
        QCOMPARE(edit->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(!edit->isReadOnly());
        QVERIFY(edit->document()->isEmpty());

        auto* source = m_form->findChild<ui::TDataSource*>("DataSource1");
        QVERIFY(source);
        QCOMPARE(source->dataSet(), &m_form->Table1);
    }

    // Follows Qt's focus chain from the first button and notes the named widgets of this window
    // that Tab can reach.
    void tabOrder()
    {
        makeForm();
        QStringList order;
        QWidget* widget = m_form->findChild<QWidget*>("BitBtn1");
        // The chain is a ring that also passes through widgets Tab skips, so the walk stops at ten
        // names, or after 200 steps if there are too few. If one stop were lost, the walk would
        // come round and BitBtn1 would appear again as the tenth name.
        for (int guard = 0; guard < 200 && order.size() < 10; ++guard) {
            if ((widget->focusPolicy() & Qt::TabFocus) && widget->window() == m_form.get() &&
                !widget->objectName().isEmpty())
                order.append(widget->objectName());
            widget = widget->nextInFocusChain();
        }
        // The store button follows its box, so the keyboard reaches it too; the dictionary's
        // buttons and the Describe button come after it.
        QCOMPARE(order, (QStringList{"BitBtn1", "BitBtn2", "BitBtn4", "BitBtn5", "eDir", "sbSalvar",
                                     "BitBtn6", "BitBtn7", "BitBtn8", "RichEdit1"}));
    }

    // Checks the two dialogs as the form sets them up, before a command shows them.
    void fileDialogs()
    {
        makeForm();
        auto* open = m_form->findChild<QFileDialog*>("OpenDialog1");
        auto* save = m_form->findChild<QFileDialog*>("SaveDialog1");
        QVERIFY(open && save);
        QCOMPARE(comboTexts(*open), (QStringList{"dBase", "Paradox", "All"}));
        QCOMPARE(open->selectedNameFilter(), "dBase");
        QCOMPARE(open->defaultSuffix(), "dbf");
        QCOMPARE(open->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(comboTexts(*save), (QStringList{"Hyper Text Markup Language (*.HTML)", "All"}));
        QCOMPARE(save->selectedNameFilter(), "Hyper Text Markup Language (*.HTML)");
        QCOMPARE(save->defaultSuffix(), "HTM");
        QCOMPARE(save->acceptMode(), QFileDialog::AcceptSave);
        // Qt must not ask about existing files, because the commands treat them differently: Open
        // refuses such a name, and Save asks its own question.
        QVERIFY(save->testOption(QFileDialog::DontConfirmOverwrite));
        // The desktop's own dialogs where the platform offers them; here it offers none, and
        // Qt's dialog is built.
        for (QFileDialog* dialog : {open, save}) {
            QVERIFY(!dialog->testOption(QFileDialog::DontUseNativeDialog));
            // The list view exists only in the dialog Qt builds itself, so finding it shows that
            // the fallback is in use.
            QVERIFY(dialog->findChild<QAbstractItemView*>("listView"));
        }
        // A name typed that names no file still reaches the Open command, which reports it.
        QCOMPARE(open->fileMode(), QFileDialog::AnyFile);
        QCOMPARE(open->findChild<QAbstractItemView*>("listView")->selectionMode(),
                 QAbstractItemView::ExtendedSelection);
    }

    // The filter column is an index into the dialog's name filters. The names shown are in the
    // order of QStringList::sort(), which puts capitals before small letters: "B.DBF" comes before
    // "a.dbf".
    void filtersMatchEitherCase_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QStringList>("shown");

        QTest::newRow("dBase") << "OpenDialog1" << 0 << QStringList{"B.DBF", "a.dbf", "c.Dbf"};
        // The pattern must match the whole ending: "g.dbt" and the .dbf names start with the same
        // letters but stay out.
        QTest::newRow("Paradox") << "OpenDialog1" << 1 << QStringList{"E.DB", "d.db"};
        QTest::newRow("All") << "OpenDialog1" << 2
                             << QStringList{"B.DBF", "E.DB",   "a.dbf",  "c.Dbf", "d.db",  "f.txt",
                                            "g.dbt", "h.HTML", "i.html", "j.htm", "k.HTM", "l.Htm"};
        // The label speaks of *.HTML, yet names ending in .htm have to appear too.
        QTest::newRow("HTML") << "SaveDialog1" << 0
                              << QStringList{"h.HTML", "i.html", "j.htm", "k.HTM", "l.Htm"};
    }
    void filtersMatchEitherCase()
    {
        QFETCH(QString, dialog);
        QFETCH(int, filter);
        QFETCH(QStringList, shown);
        QDir files(m_dir->path());
        // A folder of its own keeps the listing to the files put there.
        QVERIFY(files.mkdir("tables"));
        QVERIFY(files.cd("tables"));
        for (const char* name : {"a.dbf", "B.DBF", "c.Dbf", "d.db", "E.DB", "f.txt", "g.dbt",
                                 "h.HTML", "i.html", "j.htm", "k.HTM", "l.Htm"})
            put(files.filePath(name), "x");
        makeForm();
        auto* chooser = m_form->findChild<QFileDialog*>(dialog);
        chooser->setDirectory(files.path());
        // The filter is chosen by the dialog's own string, because that is what selectNameFilter()
        // compares with.
        chooser->selectNameFilter(chooser->nameFilters().at(filter));
        auto* model = chooser->findChild<QFileSystemModel*>();
        QVERIFY(model);
        // Reads the rows as they are at the moment of the call. The folder's index is looked up
        // anew each time, since the model goes on loading while the test waits.
        const auto names = [&] {
            QStringList found;
            const QModelIndex folder = model->index(files.path());
            for (int row = 0; row < model->rowCount(folder); ++row)
                found.append(model->index(row, 0, folder).data().toString());
            found.sort();
            return found;
        };
        // QFileSystemModel reads folders in the background, so a single look could come too early.
        // The macro calls names() again until it matches or the time is up.
        QTRY_COMPARE(names(), shown);
    }

    // After a cancelled open dialog the command ends: one showing means that no save dialog
    // followed.
    void openCancelled()
    {
        makeForm();
        edit()->setPlainText("notes");
        m_dialogs->openAnswers = {std::nullopt};
        m_form->BitBtn1Click();
        QCOMPARE(text(), QByteArray("notes"));
        QCOMPARE(m_dialogs->showings.size(), 1u);
        QVERIFY(m_dialogs->messages().isEmpty());
        QVERIFY(!m_form->Table1.active());
    }

    // Follows one Open from end to end: the table is chosen, its page goes into the document, the
    // table is closed and the save dialog comes up. Cancelling that dialog keeps the page as
    // unsaved text and writes no file.
    void openDocumentsThePage()
    {
        makeForm();
        m_dialogs->openAnswers = {m_customer};
        m_dialogs->saveAnswers = {std::nullopt};
        m_form->BitBtn1Click();
        // The first argument is the text that was there before the page; here there was none.
        QCOMPARE(text(), expectedPage({}, m_customer, customerTable()));
        QVERIFY(m_dialogs->messages().isEmpty());
        QCOMPARE(m_dialogs->showings.size(), 2u);
        QCOMPARE(m_dialogs->showings[1].mode, QFileDialog::AcceptSave);
        QVERIFY(!m_form->Table1.active());
        QVERIFY(edit()->document()->isModified());
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
    }

    // The rows differ in how the earlier text ends, because that decides whether a line end has to
    // go in before the page's first line.
    void openSavesToNewFile_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::newRow("empty document") << QByteArray();
        QTest::newRow("text ending in a line end") << QByteArray("my notes\r\n");
        QTest::newRow("text without final line end") << QByteArray("my notes");
    }
    // The save that follows Open writes the whole document, notes included, and not just the new
    // page. Once written, the document counts as unmodified.
    void openSavesToNewFile()
    {
        QFETCH(QByteArray, before);
        makeForm();
        edit()->setPlainText(QString::fromUtf8(before));
        const QString target = m_dir->filePath("customer.HTM");
        m_dialogs->openAnswers = {m_customer};
        m_dialogs->saveAnswers = {target};
        m_form->BitBtn1Click();
        const QByteArray expected = expectedPage(before, m_customer, customerTable());
        QCOMPARE(text(), expected);
        QCOMPARE(contents(target), expected);
        QVERIFY(m_dialogs->messages().isEmpty());
        QVERIFY(!edit()->document()->isModified());
    }

    // Open never replaces a file. A name in use gives an error and leaves the old file as it was,
    // while the page stays in the document as unsaved text for a later Save.
    void openRefusesExistingName()
    {
        makeForm();
        const QString target = m_dir->filePath("taken.HTM");
        put(target, "old page");
        m_dialogs->openAnswers = {m_customer};
        m_dialogs->saveAnswers = {target};
        m_form->BitBtn1Click();
        // The fake keeps errors and reports in separate lists, so this also checks which kind of
        // box was used.
        QCOMPARE(m_dialogs->errors, QStringList{NameInUse});
        QVERIFY(m_dialogs->reports.isEmpty());
        QCOMPARE(contents(target), QByteArray("old page"));
        QCOMPARE(text(), expectedPage({}, m_customer, customerTable()));
        QVERIFY(edit()->document()->isModified());
    }

    // Each row names the point at which reading the table breaks off, from finding no table at all
    // to a failure after the cursor is open.
    void failedOpenChangesNothing_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("not a table") << "not a table";
        QTest::newRow("table cannot be opened") << "open";
        QTest::newRow("cursor properties fail") << "cursor properties";
        QTest::newRow("field descriptions fail") << "field descriptions";
        QTest::newRow("failure that is no std::exception") << "odd throw";
    }
    // A first Open fails and a second, of another table, succeeds in the same form. The first must
    // leave no part of a page behind, and the second shows that the failure did not spoil the form
    // for later use.
    void failedOpenChangesNothing()
    {
        QFETCH(QString, failure);
        // A good table with one step made to fail, so the failure cannot come from anywhere else.
        data::MemoryTable broken = customerTable();
        if (failure == "open")
            broken.openFailure = data::Status::DamagedHeader;
        else if (failure == "cursor properties")
            broken.cursorPropsStatus = static_cast<data::DBIResult>(data::Status::ReadFailed);
        else if (failure == "field descriptions")
            broken.fieldDescsStatus = static_cast<data::DBIResult>(data::Status::ReadFailed);
        // The orders table is there in each row. For "not a table" the customer table is left out
        // of the map, so the lookup itself fails.
        std::map<std::string, data::MemoryTable> tables{{m_orders.toStdString(), orderTable()}};
        if (failure != "not a table")
            tables.emplace(m_customer.toStdString(), broken);
        data::CursorFactory factory = tablesByPath(tables);
        // Throws an int, which a handler for std::exception does not catch. The lambda keeps a
        // copy of the old factory in inner, because factory itself is about to be replaced by the
        // lambda.
        if (failure == "odd throw")
            factory = [inner = factory](const std::string& path, data::PasswordKeeper* ask) {
                if (path.ends_with("CUSTOMER.DBF"))
                    throw 42;
                return inner(path, ask);
            };
        makeForm(factory);
        const QByteArray before = "my notes\r\n";
        edit()->setPlainText(QString::fromUtf8(before));
        const QString saved = m_dir->filePath("after failure.HTM");
        m_dialogs->openAnswers = {m_customer, m_orders};
        m_dialogs->saveAnswers = {saved, std::nullopt};

        m_form->BitBtn1Click();
        QCOMPARE(m_dialogs->errors, QStringList{CannotContinue});
        QVERIFY(m_dialogs->reports.isEmpty());
        QCOMPARE(text(), before);
        QVERIFY(!m_form->Table1.active());
        // The save dialog still follows, and saves the document as it was.
        QCOMPARE(contents(saved), before);

        m_form->BitBtn1Click();
        QCOMPARE(m_dialogs->errors, QStringList{CannotContinue});
        // The page follows directly on the notes, so nothing of the failed page lies between. The
        // error list checked above still has its one entry from the first Open.
        QCOMPARE(text(), expectedPage(before, m_orders, orderTable()));
    }

    // Two Opens put two pages into one document, and the second save writes both.
    void twoOpensTwoPagesEachOneUndoStep()
    {
        makeForm(tablesByPath(
            {{m_customer.toStdString(), customerTable()}, {m_orders.toStdString(), orderTable()}}));
        const QString target = m_dir->filePath("both.HTM");
        m_dialogs->openAnswers = {m_customer, m_orders};
        m_dialogs->saveAnswers = {std::nullopt, target};
        m_form->BitBtn1Click();
        m_form->BitBtn1Click();
        const QByteArray first = expectedPage({}, m_customer, customerTable());
        const QByteArray both = expectedPage(first, m_orders, orderTable());
        QCOMPARE(contents(target), both);
        // One undo takes away the whole second page and stops at the first, so each Open is a step
        // of its own.
        edit()->undo();
        QCOMPARE(text(), first);
    }

    // Clear empties the document without a question, which is acceptable because undo brings the
    // text back. It touches neither the box nor the work area file.
    void clearIsImmediateAndUndoable()
    {
        makeForm();
        m_dialogs->openAnswers = {m_customer, m_customer};
        m_dialogs->saveAnswers = {std::nullopt, m_dir->filePath("one.HTM")};
        m_form->BitBtn1Click();
        const QByteArray page = text();
        m_form->findChild<QLineEdit*>("eDir")->setText("/work");
        // Counted before the click, so that an equal number afterwards shows that no dialog came
        // up.
        const std::size_t showings = m_dialogs->showings.size();

        m_form->BitBtn2Click();
        QCOMPARE(text(), QByteArray());
        QCOMPARE(m_dialogs->showings.size(), showings);
        QVERIFY(m_dialogs->messages().isEmpty());
        QCOMPARE(m_form->findChild<QLineEdit*>("eDir")->text(), "/work");
        QVERIFY(!QFileInfo::exists(ui::WorkAreaFile));

        // The key goes to the widget as a user's would, so the text has to come back through the
        // edit's own undo.
        QTest::keyClick(edit(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(text(), page);

        // Cleared again, the next Open saves just its own page.
        m_form->BitBtn2Click();
        m_form->BitBtn1Click();
        QCOMPARE(contents(m_dir->filePath("one.HTM")), page);
    }

    // Text typed into a page by hand has to reach the file in its place. The test fills in the
    // first empty description cell.
    void userEditsAreSaved()
    {
        makeForm();
        m_dialogs->openAnswers = {m_customer};
        m_dialogs->saveAnswers = {std::nullopt, m_dir->filePath("edited.HTM")};
        m_form->BitBtn1Click();
        const QString cell = QStringLiteral("<td width=\"45%\">");
        // The search finds the first cell with nothing in it, and adding the tag's length puts the
        // position between the opening and the closing tag. It can serve as a cursor position
        // because a paragraph end counts as one character in both.
        const qsizetype at = edit()->toPlainText().indexOf(cell + "</td>") + cell.size();
        QTextCursor cursor = edit()->textCursor();
        cursor.setPosition(static_cast<int>(at));
        edit()->setTextCursor(cursor);
        QTest::keyClicks(edit(), QStringLiteral("Code of the customer"));

        m_form->BitBtn4Click();
        QByteArray expected = expectedPage({}, m_customer, customerTable());
        // The place is looked up again here instead of reusing the earlier position: these are
        // UTF-8 bytes with CR LF, so the offsets differ from those in the widget.
        expected.insert(expected.indexOf(cell.toUtf8() + "</td>") + cell.size(),
                        "Code of the customer");
        QCOMPARE(contents(m_dir->filePath("edited.HTM")), expected);
    }

    // Whatever ends the first line, the folder is the text before it. The last row types another
    // folder into the box without storing it.
    void startFolderComesFromTheFile_data()
    {
        QTest::addColumn<QByteArray>("ending");
        QTest::addColumn<bool>("typedIntoBox");
        QTest::newRow("CR LF") << QByteArray("\r\n") << false;
        QTest::newRow("LF alone") << QByteArray("\n") << false;
        QTest::newRow("CR alone") << QByteArray("\r") << false;
        QTest::newRow("no line end") << QByteArray() << false;
        QTest::newRow("more lines follow") << QByteArray("\r\n%OTHER%\r\n") << false;
        QTest::newRow("another folder typed, not stored") << QByteArray("\r\n") << true;
    }
    void startFolderComesFromTheFile()
    {
        QFETCH(QByteArray, ending);
        QFETCH(bool, typedIntoBox);
        QDir root(m_dir->path());
        QVERIFY(root.mkdir("WORK") && root.mkdir("OTHER"));
        const QByteArray work = root.filePath("WORK").toUtf8();
        const QByteArray other = root.filePath("OTHER").toUtf8();
        // The placeholder becomes a real second folder, so that taking the wrong line would show
        // as a wrong directory and not as a missing one. A copy is changed because replace() works
        // in place.
        put(ui::WorkAreaFile, work + QByteArray(ending).replace("%OTHER%", other));
        makeForm();
        QCOMPARE(m_form->findChild<QLineEdit*>("eDir")->text(), QString::fromUtf8(work));
        if (typedIntoBox)
            m_form->findChild<QLineEdit*>("eDir")->setText(QString::fromUtf8(other));
        m_dialogs->openAnswers = {std::nullopt};
        m_form->BitBtn1Click();
        // The folder comes from the file even when the box says something else: typing alone has
        // no effect on Open.
        QCOMPARE(m_dialogs->showings.at(0).directory, QString::fromUtf8(work));
    }

    // The file is changed after the form has read it. If Open used what was read at the start, the
    // dialog would stand in FIRST.
    void theFileIsReadAgainAtEachOpen()
    {
        QDir root(m_dir->path());
        QVERIFY(root.mkdir("FIRST") && root.mkdir("SECOND"));
        put(ui::WorkAreaFile, root.filePath("FIRST").toUtf8() + "\r\n");
        makeForm();
        put(ui::WorkAreaFile, root.filePath("SECOND").toUtf8() + "\r\n");
        m_dialogs->openAnswers = {std::nullopt};
        m_form->BitBtn1Click();
        QCOMPARE(m_dialogs->showings.at(0).directory, root.filePath("SECOND"));
    }

    void formCreateShowsFirstLine_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no file") << QByteArray("<none>") << "";
        QTest::newRow("C:\\WORK") << QByteArray("C:\\WORK\r\n") << "C:\\WORK";
        QTest::newRow("only CR LF") << QByteArray("\r\n") << "";
        QTest::newRow("empty file") << QByteArray() << "";
        QTest::newRow("several lines, LF") << QByteArray("first\nsecond\n") << "first";
        QTest::newRow("UTF-8") << QByteArray("/dados/\xC3\xA1rea\r\n")
                               << QStringLiteral("/dados/\u00E1rea");
    }
    // A missing file, an empty one and an empty first line all count as no folder given and are
    // not reported.
    void formCreateShowsFirstLine()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, shown);
        if (file != "<none>")
            put(ui::WorkAreaFile, file);
        makeForm();
        QCOMPARE(m_form->findChild<QLineEdit*>("eDir")->text(), shown);
        QVERIFY(m_dialogs->reports.isEmpty());
        // The Open command reads the same file without complaint and shows its dialog.
        m_dialogs->openAnswers = {std::nullopt};
        m_form->BitBtn1Click();
        QVERIFY(m_dialogs->reports.isEmpty());
        QCOMPARE(m_dialogs->showings.size(), 1u);
    }

    // These are files that are there but cannot be used, unlike a missing or empty one, so the
    // user is told.
    void unusableWorkAreaIsReportedOnceAndOpenGoesOn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("not text") << "binary";
        QTest::newRow("unreadable") << "unreadable";
    }
    void unusableWorkAreaIsReportedOnceAndOpenGoesOn()
    {
        QFETCH(QString, kind);
        if (kind == "folder") {
            QVERIFY(QDir(m_dir->path()).mkdir(ui::WorkAreaFile));
        } else if (kind == "fifo") {
            // Opened the blocking way, it would hold the window from ever appearing.
            QCOMPARE(::mkfifo(ui::WorkAreaFile, 0644), 0);
        } else if (kind == "binary") {
            // The length is given because the text holds a zero byte, at which QByteArray would
            // otherwise stop and keep a usable "/work". The count is 5 for the folder, 3 control
            // bytes and 2 for the line end.
            put(ui::WorkAreaFile, QByteArray("/work\0\x01\x02\r\n", 10));
        } else {
            put(ui::WorkAreaFile, "/work\r\n");
            QVERIFY(QFile::setPermissions(ui::WorkAreaFile, QFile::WriteOwner));
            // Some users, such as root, read files whatever the permissions say. The failure
            // cannot be staged for them, so the row is skipped.
            if (QFile(ui::WorkAreaFile).open(QIODevice::ReadOnly))
                QSKIP("this user reads files without read permission");
        }
        QDir root(m_dir->path());
        QVERIFY(root.mkdir("elsewhere"));
        makeForm();
        // Making the form has already read the file, so the report is there before any command
        // runs.
        QCOMPARE(m_dialogs->reports.size(), 1);
        QVERIFY2(m_dialogs->reports[0].startsWith("Cannot read file InitDir.INI"),
                 qPrintable(m_dialogs->reports[0]));
        QVERIFY(m_form->findChild<QLineEdit*>("eDir")->text().isEmpty());

        // Open goes on from the current folder, each time, without telling the same again.
        m_form->findChild<QFileDialog*>("OpenDialog1")->setDirectory(root.filePath("elsewhere"));
        m_dialogs->openAnswers = {std::nullopt, std::nullopt};
        m_form->BitBtn1Click();
        m_form->BitBtn1Click();
        // Still the one report from the start, although both Opens met the same file.
        QCOMPARE(m_dialogs->reports.size(), 1);
        QCOMPARE(m_dialogs->showings.size(), 2u);
        for (const auto& showing : m_dialogs->showings)
            QCOMPARE(showing.directory, QDir::currentPath());
    }

    // The byte E1 followed by "r" is not valid UTF-8, so the reader has to notice this and take
    // the line as single-byte text. Both readers are checked: the box at the start and the dialog
    // at Open.
    void oldSingleByteWorkAreaIsRead()
    {
        // Written on the old platform in Windows-1252: "\xE1rea" is "\u00E1rea".
        QDir root(m_dir->path());
        QVERIFY(root.mkdir(QStringLiteral("\u00E1rea")));
        put(ui::WorkAreaFile, m_dir->path().toUtf8() + "/\xE1rea\r\n");
        makeForm();
        const QString folder = root.filePath(QStringLiteral("\u00E1rea"));
        QCOMPARE(m_form->findChild<QLineEdit*>("eDir")->text(), folder);
        m_dialogs->openAnswers = {std::nullopt};
        m_form->BitBtn1Click();
        QVERIFY(m_dialogs->reports.isEmpty());
        QCOMPARE(m_dialogs->showings.at(0).directory, folder);
    }

    // The file gets the text of the box in UTF-8 and one CR LF. An empty box still gives a line,
    // which reads back as no folder.
    void storeWritesOneLine_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("C:\\WORK") << "C:\\WORK" << QByteArray("C:\\WORK\r\n");
        QTest::newRow("empty box") << "" << QByteArray("\r\n");
        QTest::newRow("UTF-8") << QStringLiteral("/dados/\u00E1rea")
                               << QByteArray("/dados/\xC3\xA1rea\r\n");
    }
    void storeWritesOneLine()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, file);
        // Three old lines, longer than the new one, so that anything left over or appended to
        // would be seen.
        put(ui::WorkAreaFile, "old first\r\nold second\r\nold third\r\n");
        makeForm();
        m_form->findChild<QLineEdit*>("eDir")->setText(typed);
        m_form->sbSalvarClick();
        QCOMPARE(contents(ui::WorkAreaFile), file);
        QVERIFY(m_dialogs->messages().isEmpty());

        // The next start shows what was stored.
        makeForm();
        QCOMPARE(m_form->findChild<QLineEdit*>("eDir")->text(), typed);
    }

    // Two ways in which the name can be taken by something that must not be written over.
    void storeFailureIsReported_data()
    {
        QTest::addColumn<bool>("readOnlyFile");
        QTest::newRow("read-only file") << true;
        QTest::newRow("a folder has the name") << false;
    }
    void storeFailureIsReported()
    {
        QFETCH(bool, readOnlyFile);
        // The form is made before the obstacle, or reading the file at the start could add a
        // report of its own.
        makeForm();
        if (readOnlyFile) {
            put(ui::WorkAreaFile, "old\r\n");
            // The folder is still writable, so writing a new file and renaming it over the old one
            // would succeed. The file's own permission has to count.
            QVERIFY(QFile::setPermissions(ui::WorkAreaFile, QFile::ReadOwner | QFile::ReadOther));
        } else {
            QVERIFY(QDir(m_dir->path()).mkdir(ui::WorkAreaFile));
        }
        m_form->findChild<QLineEdit*>("eDir")->setText("/new");
        m_form->sbSalvarClick();
        QVERIFY(isCannotCreate(m_dialogs->reports, ui::WorkAreaFile));
        if (readOnlyFile)
            QCOMPARE(contents(ui::WorkAreaFile), QByteArray("old\r\n"));
    }

    // The rows pair what is on disk with what is in the document, because together they decide
    // which question Save asks: none for a new file, one about replacing for an existing one, and
    // another when an empty document would empty that file.
    void saveWritesTheWholeText_data()
    {
        QTest::addColumn<QByteArray>("existing");
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("new file") << QByteArray("<none>") << QByteArray("a\r\nb\r\n");
        QTest::newRow("replaces an existing file, asked")
            << QByteArray("a longer old content\r\n") << QByteArray("new");
        QTest::newRow("empty document, asked whether to empty the file")
            << QByteArray("old") << QByteArray();
    }
    void saveWritesTheWholeText()
    {
        QFETCH(QByteArray, existing);
        QFETCH(QByteArray, document);
        makeForm();
        const QString target = m_dir->filePath("page.HTM");
        if (existing != "<none>")
            put(target, existing);
        edit()->setPlainText(QString::fromUtf8(document));
        // setPlainText() leaves the document unmodified, so the flag is set by hand. Without this
        // the check after the save would pass even if Save never cleared it.
        edit()->document()->setModified(true);
        m_dialogs->saveAnswers = {target};
        const bool emptying = existing != "<none>" && document.isEmpty();
        // Just the expected question gets an answer. If the other one came up, the counts below
        // would be wrong.
        if (emptying)
            m_dialogs->emptyAnswers = {true};
        else if (existing != "<none>")
            m_dialogs->replaceAnswers = {true};
        m_form->BitBtn4Click();
        QCOMPARE(contents(target), document);
        QCOMPARE(m_dialogs->replaceQuestions.size(), existing != "<none>" && !emptying ? 1 : 0);
        QCOMPARE(m_dialogs->emptyQuestions.size(), emptying ? 1 : 0);
        QVERIFY(m_dialogs->messages().isEmpty());
        QVERIFY(!edit()->document()->isModified());
        QCOMPARE(text(), document);
    }

    // A cancelled save leaves the text marked as modified, so closing the window would still ask
    // about it.
    void saveCancelledWritesNothing()
    {
        makeForm();
        edit()->insertPlainText("notes");
        m_dialogs->saveAnswers = {std::nullopt};
        m_form->BitBtn4Click();
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
        QVERIFY(edit()->document()->isModified());
    }

    // The first two rows fail on the way to the file, the other two on permissions.
    void saveFailureIsReported_data()
    {
        QTest::addColumn<QString>("place");
        QTest::newRow("folder does not exist") << "missing";
        QTest::newRow("folder is a file") << "through file";
        QTest::newRow("read-only file") << "read-only file";
        QTest::newRow("read-only folder") << "read-only folder";
    }
    void saveFailureIsReported()
    {
        QFETCH(QString, place);
        const QDir root(m_dir->path());
        QString target;
        // What contents() gives for a file that is not there; three of the rows expect that there
        // is still none after the failed save.
        QByteArray old = "<missing>";
        if (place == "missing") {
            target = root.filePath("missing/page.HTM");
        } else if (place == "through file") {
            put(root.filePath("plain"), "x");
            target = root.filePath("plain/page.HTM");
        } else if (place == "read-only file") {
            target = root.filePath("page.HTM");
            old = "old";
            put(target, old);
            QVERIFY(QFile::setPermissions(target, QFile::ReadOwner));
        } else {
            QVERIFY(root.mkdir("locked"));
            QVERIFY(
                QFile::setPermissions(root.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner));
            QFile probe(root.filePath("locked/probe"));
            // A trial write finds users whom permissions do not stop. For them the save would
            // succeed, so the row is skipped.
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QSKIP("this user writes into read-only folders");
            }
            target = root.filePath("locked/page.HTM");
        }
        makeForm();
        edit()->insertPlainText("notes");
        m_dialogs->saveAnswers = {target};
        m_form->BitBtn4Click();
        QVERIFY(isCannotCreate(m_dialogs->reports, target));
        QCOMPARE(contents(target), old);
        QCOMPARE(text(), QByteArray("notes"));
        // The flag must survive a failed save, since it is what makes closing ask before the text
        // is lost.
        QVERIFY(edit()->document()->isModified());
    }

    // The dialogs live as long as the form, so the filter, folder and name chosen in one showing
    // are there in the next.
    void dialogsKeepTheLastChoice()
    {
        makeForm(tablesByPath(
            {{m_customer.toStdString(), customerTable()}, {m_orders.toStdString(), orderTable()}}));
        // Acts as the user who picks the second filter while the open dialog is up. The fake notes
        // the dialog's state before this runs, so the first showing still has the filter it
        // started with.
        m_dialogs->onShow = [](QFileDialog& dialog) {
            if (dialog.acceptMode() == QFileDialog::AcceptOpen)
                dialog.selectNameFilter(dialog.nameFilters().at(1));
        };
        const QString target = m_dir->filePath("customer.HTM");
        m_dialogs->openAnswers = {m_customer, std::nullopt};
        m_dialogs->saveAnswers = {target, std::nullopt};
        m_form->BitBtn1Click();
        m_form->BitBtn1Click();
        m_form->BitBtn4Click();

        const auto& showings = m_dialogs->showings;
        // The first Open shows two dialogs, the second is cancelled and shows one, and Save shows
        // one more: 2 + 1 + 1 = 4.
        QCOMPARE(showings.size(), 4u);
        QCOMPARE(showings[0].nameFilter, "dBase");
        QCOMPARE(showings[2].nameFilter, "Paradox");
        QCOMPARE(showings[2].fileName, "CUSTOMER.DBF");
        // One save dialog for both commands: the Save command starts from Open's choice.
        QCOMPARE(showings[3].mode, QFileDialog::AcceptSave);
        QCOMPARE(showings[3].directory, m_dir->path());
        QCOMPARE(showings[3].fileName, "customer.HTM");
    }

    // A choice of -1 means that the question must not come up at all. With Save chosen, an empty
    // saveTo means the save dialog is cancelled, and a name under "missing" makes the writing
    // fail.
    void closing_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("byButton");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("saveTo");
        QTest::addColumn<bool>("closes");

        const int none = -1;
        const int save = int(SaveChoice::Save);
        const int discard = int(SaveChoice::Discard);
        const int cancel = int(SaveChoice::Cancel);
        QTest::newRow("unchanged, Exit") << false << true << none << "" << true;
        QTest::newRow("unchanged, title bar") << false << false << none << "" << true;
        QTest::newRow("changed, discard") << true << true << discard << "" << true;
        QTest::newRow("changed, cancel") << true << true << cancel << "" << false;
        QTest::newRow("changed, cancel, title bar") << true << false << cancel << "" << false;
        QTest::newRow("changed, save") << true << true << save << "out.HTM" << true;
        QTest::newRow("changed, save, title bar") << true << false << save << "out.HTM" << true;
        QTest::newRow("changed, save dialog cancelled") << true << true << save << "" << false;
        // If the text could not be written, the window has to stay open, or the user's work would
        // be gone.
        QTest::newRow("changed, save fails") << true << true << save << "missing/out.HTM" << false;
    }
    void closing()
    {
        QFETCH(bool, changed);
        QFETCH(bool, byButton);
        QFETCH(int, choice);
        QFETCH(QString, saveTo);
        QFETCH(bool, closes);
        makeForm();
        // The window is really shown, because whether it closed is read from isVisible() at the
        // end.
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        if (changed)
            QTest::keyClicks(edit(), QStringLiteral("notes"));
        if (choice >= 0)
            m_dialogs->saveChoices = {SaveChoice(choice)};
        const QString target = saveTo.isEmpty() ? QString() : m_dir->filePath(saveTo);
        // The save dialog gets an answer only when Save is chosen. For the other choices a showing
        // would count as unexpected in cleanup().
        if (choice == int(SaveChoice::Save))
            m_dialogs->saveAnswers = {target.isEmpty() ? std::nullopt
                                                       : std::optional<QString>(target)};

        // close() sends the same close event as the title bar. Exit has to lead to the same
        // question and the same outcome.
        if (byButton)
            m_form->BitBtn5Click();
        else
            m_form->close();
        QCOMPARE(m_dialogs->saveQuestions, choice >= 0 ? 1 : 0);
        QCOMPARE(m_form->isVisible(), !closes);
        if (choice == int(SaveChoice::Save) && closes)
            QCOMPARE(contents(target), QByteArray("notes"));
        if (saveTo.startsWith("missing"))
            QVERIFY(isCannotCreate(m_dialogs->reports, target));
    }

    // Saving clears the modified flag, and that flag decides whether closing asks. No saveChoices
    // are queued, because no question should come.
    void savedTextClosesWithoutQuestion()
    {
        makeForm();
        m_form->show();
        QTest::keyClicks(edit(), QStringLiteral("notes"));
        m_dialogs->saveAnswers = {m_dir->filePath("notes.HTM")};
        m_form->BitBtn4Click();
        m_form->BitBtn5Click();
        QCOMPARE(m_dialogs->saveQuestions, 0);
        QVERIFY(!m_form->isVisible());
    }

    // A report gets a period after a letter, a digit or a slash. Text that ends in other
    // punctuation or in a space is left alone, so "Done." does not become "Done..".
    void reportAddsPeriod_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Cannot create file a.HTM"
                                << "Cannot create file a.HTM.";
        QTest::newRow("digit") << "List index out of bounds (0"
                               << "List index out of bounds (0.";
        QTest::newRow("slash") << "Cannot create file /tmp/"
                               << "Cannot create file /tmp/.";
        QTest::newRow("non-ASCII letter")
            << QStringLiteral("\u00C1rea") << QStringLiteral("\u00C1rea.");
        QTest::newRow("period") << "Done."
                                << "Done.";
        QTest::newRow("closing parenthesis") << "Failed (read)"
                                             << "Failed (read)";
        QTest::newRow("exclamation mark") << "verify!"
                                          << "verify!";
        QTest::newRow("hyphen") << "a -"
                                << "a -";
        QTest::newRow("space") << "ends in space "
                               << "ends in space ";
        // There is no last character to look at here, so the text has to stay empty and not become
        // a lone period.
        QTest::newRow("empty") << ""
                               << "";
    }
    // reportText() works on the string alone, so no form is made.
    void reportAddsPeriod()
    {
        QFETCH(QString, what);
        QFETCH(QString, shown);
        QCOMPARE(ui::reportText(what), shown);
    }

    // The other cases answer through FakeDialogs and never see the real boxes. Here these are
    // built and inspected but not run, since a modal box would wait for a user.
    void realBoxes()
    {
        const auto report = ui::makeReportBox(nullptr, "Cannot create file x.");
        QCOMPARE(report->windowTitle(), "tabledoc");
        QCOMPARE(report->icon(), QMessageBox::Critical);
        QCOMPARE(report->standardButtons(), QMessageBox::Ok);
        QCOMPARE(report->text(), "Cannot create file x.");

        const auto notice = ui::makeInformationBox(nullptr, "Read as asked.");
        QCOMPARE(notice->windowTitle(), "tabledoc");
        QCOMPARE(notice->icon(), QMessageBox::Information);
        QCOMPARE(notice->standardButtons(), QMessageBox::Ok);
        QCOMPARE(notice->text(), "Read as asked.");

        const auto error = ui::makeErrorBox(nullptr, CannotContinue);
        QCOMPARE(error->windowTitle(), "Error");
        QCOMPARE(error->icon(), QMessageBox::Critical);
        QCOMPARE(error->standardButtons(), QMessageBox::Ok);
        QCOMPARE(error->text(), CannotContinue);

        // Three buttons to match the three values of SaveChoice that closing() goes through.
        const auto question = ui::makeSaveChangesBox(nullptr);
        QCOMPARE(question->standardButtons(),
                 QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);

        // The typed text is hidden, and the label names the table, so that the user knows which
        // password is wanted.
        const auto password = ui::makePasswordDialog(nullptr, "/t/SECRET.DB", 2);
        QCOMPARE(password->windowTitle(), "Enter password");
        QCOMPARE(password->textEchoMode(), QLineEdit::Password);
        QVERIFY(password->labelText().contains("SECRET.DB"));
    }

    // "<cancel>" stands for cancelling the dialog. An empty string could not serve, because it is
    // also a wrong password that a user can enter.
    void passwordIsAskedUntilRightOrCancelled_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("opens");
        QTest::newRow("right at once") << QStringList{"secret"} << true;
        QTest::newRow("wrong, wrong, right") << QStringList{"guess", "", "secret"} << true;
        QTest::newRow("cancel") << QStringList{"<cancel>"} << false;
        QTest::newRow("wrong, cancel") << QStringList{"guess", "<cancel>"} << false;
    }
    void passwordIsAskedUntilRightOrCancelled()
    {
        QFETCH(QStringList, answers);
        QFETCH(bool, opens);
        // Stands in for a protected table: it asks through the keeper it is handed and opens the
        // customer table only after "secret". When the user gives up it throws, as a failed open
        // does, so the form needs no separate path for it.
        const auto protectedTable = [](const std::string& path, data::PasswordKeeper* ask) {
            if (!data::unlockedWith(ask, path, "secret"))
                throw data::EngineError(data::Status::PasswordCancelled, "cancelled");
            return data::memoryTableFactory(customerTable())(path, ask);
        };
        makeForm(protectedTable);
        for (const QString& answer : answers)
            m_dialogs->passwords.push_back(
                answer == "<cancel>" ? std::nullopt : std::optional(answer.toStdString()));
        m_dialogs->openAnswers = {m_customer};
        m_dialogs->saveAnswers = {std::nullopt};
        m_form->BitBtn1Click();

        // The attempts count from 1 and include the one that is cancelled. "guess", "" and
        // "secret" give 1, 2, 3; "guess" and then cancel give 1, 2.
        std::vector<int> attempts(static_cast<std::size_t>(answers.size()));
        std::iota(attempts.begin(), attempts.end(), 1);
        QCOMPARE(m_dialogs->passwordAttempts, attempts);
        // Cancelling ends in the same error as any other failed open, and a wrong password
        // followed by the right one leaves no error behind.
        QCOMPARE(m_dialogs->errors, opens ? QStringList() : QStringList{CannotContinue});
        QCOMPARE(text(), opens ? expectedPage({}, m_customer, customerTable()) : QByteArray());
    }

    void realTableFile()
    {
        // Whether the engine reads this table yet or not, the window must show what the
        // engine says: the engine's own page, or the failure with the document unchanged.
        const QString table = QStringLiteral(TABLEDOC_FIXTURES "/harbour__core/tests/test.dbf");
        const QString notATable = QStringLiteral(TABLEDOC_FIXTURES "/SOURCES.md");
        QVERIFY(QFileInfo::exists(table));
        makeFormReadingFiles();
        const QString saved = m_dir->filePath("unchanged.HTM");
        // The file that is no table goes first, so the real one is opened by a form that has
        // already met a failure.
        m_dialogs->openAnswers = {notATable, table};
        m_dialogs->saveAnswers = {saved, std::nullopt};

        m_form->BitBtn1Click();
        QCOMPARE(m_dialogs->errors, QStringList{CannotContinue});
        // The save dialog follows the failed Open too, and writes the document as it is: an empty
        // file.
        QCOMPARE(contents(saved), QByteArray());

        m_form->BitBtn1Click();
        doc::MemoryDocument expected;
        // Builds the expected page from the same engine and page writer that the form uses,
        // outside the form. If the engine throws here, the form must have failed as well, with a
        // second error and an empty document.
        try {
            data::TTable engine;
            engine.setTableName(table.toStdString());
            doc::WritePageOpening(expected, table.toStdString());
            doc::DocumentTable(engine, expected);
        } catch (const data::EngineError&) {
            QCOMPARE(m_dialogs->errors, (QStringList{CannotContinue, CannotContinue}));
            QCOMPARE(text(), QByteArray());
            return;
        }
        QCOMPARE(m_dialogs->errors, QStringList{CannotContinue});
        QCOMPARE(text(), QByteArray::fromStdString(expected.text()));
    }

private:
    // Starts the test's form afresh with the given tables. It can be called again within a test,
    // and answers queued before the call are lost with the old dialogs.
    void makeForm(data::CursorFactory factory = data::memoryTableFactory(customerTable()))
    {
        m_form.reset();
        auto dialogs = std::make_unique<FakeDialogs>();
        // The pointer is taken before the move, because the unique_ptr is empty once the form has
        // taken the dialogs over.
        m_dialogs = dialogs.get();
        m_form = std::make_unique<TForm1>(std::move(dialogs), std::move(factory));
    }
    // Gives the form no factory, so it falls back on its default, which opens real files.
    void makeFormReadingFiles()
    {
        m_form.reset();
        auto dialogs = std::make_unique<FakeDialogs>();
        m_dialogs = dialogs.get();
        m_form = std::make_unique<TForm1>(std::move(dialogs));
    }
    // Needs a form: before makeForm() there is nothing to search in.
    QPlainTextEdit* edit() const { return m_form->findChild<QPlainTextEdit*>("RichEdit1"); }
    // Reads the edit as the bytes a save would write, with CR LF line ends, so it can be compared
    // directly with a file's contents.
    QByteArray text() const { return ui::EditDocument(*edit()).text(); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldCurrent;
    QString m_customer;
    QString m_orders;
    std::unique_ptr<TForm1> m_form;
    // Not owned: the form holds the dialogs, and this is valid only as long as m_form keeps the
    // same form.
    FakeDialogs* m_dialogs = nullptr;
};

} // namespace

// The caller owns the object; main() holds it for one run and then deletes it.
QObject* makeWindowTest()
{
    return new TestWindow;
}

#include "test_window.moc"

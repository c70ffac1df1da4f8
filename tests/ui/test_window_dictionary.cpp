// The window and a saved dictionary: Load (and a dictionary named at start or dropped),
// Update with its summary, and F3 / Shift+F3 through the cells still to fill in.
#include "DbaseBuilder.h"
#include "Dictionary.h"
#include "DictionaryTables.h"
#include "DictionaryUpdate.h"
#include "FileContents.h"
#include "Page.h"
#include "Process.h"
#include "SampleDictionary.h"
#include "TTable.h"
#include "TablePage.h"
#include "Tests.h"
#include "WindowTesting.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <map>
#include <vector>

namespace {

using namespace tabledoc;
using namespace tabledoc::ui::test;

// The page model of a table kept in memory, as documenting it gives.
doc::Page pageOfTable(const std::string& path, const data::MemoryTable& table)
{
    // Only the path and the fields go in. The alias and the description cells stay blank, for each
    // test to fill as it needs.
    return doc::pageOf(path, table.fields);
}

// What the update must make of text when the tables are these: worked out here apart from
// the window, by the same plan.
std::string plannedUpdate(const QByteArray& text,
                          const std::map<std::string, data::MemoryTable>& tables)
{
    // The tables are turned into pages once, under the path by which the text names them.
    std::map<std::string, doc::Page> pages;
    for (const auto& [path, table] : tables)
        pages[path] = pageOfTable(path, table);
    // Stands in for reading a table: a path in the map gives its page, and one that is not there
    // gives no page but a reason, as a failed read does. The lambda holds the map by reference, so
    // it must not outlive this function.
    const doc::TableReader reader = [&pages](const std::string& path) {
        const auto found = pages.find(path);
        if (found == pages.end())
            return doc::TableRead{std::nullopt, path + " is not a table"};
        return doc::TableRead{found->second, {}};
    };
    return doc::planUpdate(doc::readDictionary(text.toStdString()), reader).text;
}

// A later state of customerTable(), for tests in which the page no longer matches its table.
// Fields are numbered anew from 1, so NAME moves from second place to first, and its description
// has to follow the name, not the position. Old and new table have three fields each, so the
// rebuilt page keeps its number of lines.
data::MemoryTable customerChanged()
{
    // CODE is gone, EMAIL came, NAME grew.
    data::MemoryTable table;
    table.fields = {data::makeField(1, "NAME", data::fldZSTRING, 60),
                    data::makeField(2, "EMAIL", data::fldZSTRING, 80),
                    data::makeField(3, "BIRTH", data::fldDATE, 0)};
    return table;
}

// The tests drive the window through its buttons and the fake dialogs, then compare the text byte
// by byte. The tables come from memory, looked up by path with tablesByPath(), or from real files
// where the form is made with makeFormReadingFiles().
class TestDictionary : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_window.setUp();
        // Paths in the harness's folder, so they can only be made after setUp(). No table is
        // written there: the tests in memory use them as keys and as the paths shown in the pages.
        m_customer = m_window.path("CUSTOMER.DBF").toStdString();
        m_orders = m_window.path("ORDERS.DB").toStdString();
    }
    void cleanup() { m_window.tearDown(); }

    void loadDialogTakesHtmlFiles()
    {
        m_window.makeForm();
        auto* load = m_window.form->findChild<QFileDialog*>("LoadDialog1");
        QVERIFY(load);
        QCOMPARE(load->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(load->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(load->nameFilters().size(), 2);
        // The bracket pairs make the filter take .html, .HTML and any mixture, also where file
        // names are matched by letter case.
        QVERIFY(load->nameFilters().first().contains("*.[Hh][Tt][Mm][Ll] *.[Hh][Tt][Mm]"));
        // Alt+L and Alt+U, the buttons' access keys (pressed for real in the end-to-end run).
        QCOMPARE(QKeySequence::mnemonic(m_window.form->BitBtn6->text()),
                 QKeySequence(Qt::ALT | Qt::Key_L));
        QCOMPARE(QKeySequence::mnemonic(m_window.form->BitBtn7->text()),
                 QKeySequence(Qt::ALT | Qt::Key_U));
        // Load is cancelled here, so the text is still empty when Update is clicked below. Update
        // then finds no page, says so as an error and shows no summary.
        m_window.dialogs->loadAnswers = {std::nullopt};
        // click() goes through the button's connection, which calling the handler directly would
        // leave untried.
        m_window.form->BitBtn6->click();
        QCOMPARE(m_window.dialogs->showings.size(), 1u);
        QCOMPARE(m_window.dialogs->showings[0].mode, QFileDialog::AcceptOpen);
        m_window.form->BitBtn7->click();
        QCOMPARE(m_window.dialogs->errors,
                 QStringList{"The text holds no page of a table to update."});
    }

    void theDictionaryButtonsStayWhole()
    {
        m_window.makeForm();
        ui::TForm1& form = *m_window.form;
        form.setWindowState(Qt::WindowNoState);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Smaller than the contents allow, so the window has to stop at its minimum size.
        form.resize(200, 80);
        QTRY_VERIFY(form.width() >= form.minimumSizeHint().width());
        QVERIFY(form.Panel1->contentsRect().contains(form.BitBtn7->geometry()));
        QCOMPARE(form.BitBtn7->geometry(), QRect(784, 8, 75, 25));
        QVERIFY(form.Panel1->contentsRect().contains(form.BitBtn8->geometry()));
        // The last button in the row ends at 864 + 75 = 939, five pixels of gap after the one
        // before it. The minimum width has to leave the panel room for that.
        QCOMPARE(form.BitBtn8->geometry(), QRect(864, 8, 75, 25));
    }

    void loadReplacesTheTextExactlyAndSaveOffersItsFile()
    {
        m_window.makeForm();
        // A mixture that any loose conversion would spoil: text of two and four bytes a character,
        // CRLF line ends, a page between two pieces of free text, and a last line without an end.
        const QByteArray saved = "<p>Caf\xc3\xa9 notes \xf0\x9f\x98\x80</p>\r\n" +
                                 expectedPage({}, m_customer, customerTable()) + "\r\n\r\nend";
        put(m_window.path("dict.html"), saved);
        // Text typed and saved first gives the window a document name and an undo history, both of
        // which Load has to replace. Being saved, the text raises no question, as saveQuestions
        // confirms below.
        QTest::keyClicks(m_window.edit(), "typed, then saved");
        m_window.dialogs->saveAnswers = {m_window.path("typed.html")};
        m_window.form->BitBtn4Click();
        QVERIFY(!m_window.edit()->document()->isModified());

        m_window.dialogs->loadAnswers = {m_window.path("dict.html")};
        m_window.form->BitBtn6Click();
        QCOMPARE(m_window.text(), saved);
        QVERIFY(!m_window.edit()->document()->isModified());
        QVERIFY(!m_window.form->isWindowModified());
        // A fresh start: nothing to undo into the text that was there.
        QVERIFY(!m_window.edit()->document()->isUndoAvailable());
        // From here the document is the loaded file, not typed.html, which the save above had
        // named.
        QCOMPARE(m_window.form->documentFile(), m_window.path("dict.html").toStdString());
        QVERIFY(m_window.form->windowTitle().contains("dict.html"));
        QCOMPARE(m_window.dialogs->saveQuestions, 0);

        // Save offers the loaded file, and replaces it without a question.
        QTest::keyClicks(m_window.edit(), "x");
        m_window.dialogs->saveAnswers = {m_window.path("dict.html")};
        m_window.form->BitBtn4Click();
        QCOMPARE(m_window.dialogs->showings.back().mode, QFileDialog::AcceptSave);
        QCOMPARE(m_window.dialogs->showings.back().fileName, "dict.html");
        QVERIFY(m_window.dialogs->replaceQuestions.isEmpty());
        QCOMPARE(contents(m_window.path("dict.html")), "x" + saved);
    }

    void loadAsksAboutChangedTextFirst_data()
    {
        // The choice travels as an int, a type the test data knows without further registration,
        // and is cast back to SaveChoice when used. The second column counts only when the choice
        // is Save, and the third says whether the load goes ahead.
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("saveCancelled");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("cancel") << int(ui::SaveChoice::Cancel) << false << false;
        QTest::newRow("discard") << int(ui::SaveChoice::Discard) << false << true;
        QTest::newRow("save") << int(ui::SaveChoice::Save) << false << true;
        // Saving was the condition for going on: when its dialog is cancelled, the load is given
        // up as well and the unsaved text stays.
        QTest::newRow("save, then cancel the dialog") << int(ui::SaveChoice::Save) << true << false;
    }
    void loadAsksAboutChangedTextFirst()
    {
        QFETCH(int, choice);
        QFETCH(bool, saveCancelled);
        QFETCH(bool, loaded);
        m_window.makeForm();
        put(m_window.path("dict.html"), "<p>the dictionary</p>\r\n");
        QTest::keyClicks(m_window.edit(), "unsaved");
        m_window.dialogs->saveChoices = {ui::SaveChoice(choice)};
        if (choice == int(ui::SaveChoice::Save))
            m_window.dialogs->saveAnswers = {
                saveCancelled ? std::nullopt : std::optional<QString>(m_window.path("mine.html"))};
        // An answer for the load dialog is queued only in the rows where the load may get as far
        // as asking for a file.
        if (loaded)
            m_window.dialogs->loadAnswers = {m_window.path("dict.html")};
        m_window.form->BitBtn6Click();
        QCOMPARE(m_window.dialogs->saveBeforeLoadQuestions, 1);
        // Either the whole new text or the whole old one; the question itself is asked once in
        // every row.
        QCOMPARE(m_window.text(), loaded ? QByteArray("<p>the dictionary</p>\r\n") : "unsaved");
        // What was saved must be the old text, so the save has to come before the load replaces
        // it.
        if (choice == int(ui::SaveChoice::Save) && !saveCancelled)
            QCOMPARE(contents(m_window.path("mine.html")), "unsaved");
    }

    // Only the bytes that are not UTF-8 are read as Windows-1252, and their lines are named:
    // the UTF-8 beside them is not read again as something else.
    void loadReadsTheOldToolsBytesAsWindows1252AndNamesTheirLines()
    {
        m_window.makeForm();
        put(m_window.path("old.html"),
            "Caf\xe9 \x93quoted\x94\r\ncaf\xc3\xa9 in UTF-8\r\n\xe9\r\n");
        m_window.dialogs->loadAnswers = {m_window.path("old.html")};
        m_window.form->BitBtn6Click();
        QCOMPARE(m_window.text(), "Caf\xc3\xa9 \xe2\x80\x9cquoted\xe2\x80\x9d\r\ncaf\xc3\xa9 in "
                                  "UTF-8\r\n\xc3\xa9\r\n");
        // Save would write other bytes than the file holds, yet the text counts as unchanged, and
        // the user is told by the notice instead.
        QVERIFY(!m_window.edit()->document()->isModified());
        // A notice, not an error: the text was read as asked.
        QCOMPARE(m_window.dialogs->notices,
                 QStringList{m_window.path("old.html") +
                             ": lines 1 and 3 hold bytes that are not UTF-8, read as "
                             "Windows-1252; Save writes them in UTF-8."});
        QCOMPARE(m_window.dialogs->errors + m_window.dialogs->reports, QStringList{});
    }

    void loadThatFailsChangesNothing()
    {
        m_window.makeForm();
        QTest::keyClicks(m_window.edit(), "kept");
        // Typing marked the text as changed. Without this reset Load would first ask about it, and
        // the test would not reach the failing files.
        m_window.edit()->document()->setModified(false);
        // A folder whose name fits the filter: it exists, so it gets another message than the
        // missing file.
        QVERIFY(QDir(m_window.folder()).mkdir("folder.html"));
        m_window.dialogs->loadAnswers = {m_window.path("missing.html"),
                                         m_window.path("folder.html")};
        m_window.form->BitBtn6Click();
        m_window.form->BitBtn6Click();
        QCOMPARE(m_window.dialogs->reports,
                 (QStringList{m_window.path("missing.html") + ": no such file or directory.",
                              m_window.path("folder.html") +
                                  ": it is a folder, not a dictionary file."}));
        // Neither failure may touch the text or give the window a file name, or the next Save
        // would offer a file that was never loaded.
        QCOMPARE(m_window.text(), "kept");
        QVERIFY(m_window.form->documentFile().empty());
    }

    void aDictionaryNamedAtStartOrDroppedIsLoaded()
    {
        m_window.makeForm();
        put(m_window.path("start.html"), "<p>at start</p>\r\n");
        put(m_window.path("dropped.HTM"), "<p>dropped</p>\r\n");
        put(m_window.path("second.html"), "<p>second</p>\r\n");
        m_window.form->openAtStart({m_window.path("start.html")});
        // The load may happen only once the event loop runs, so the text is waited for. The same
        // goes for the drop below.
        QTRY_COMPARE(m_window.text(), "<p>at start</p>\r\n");
        // No save is offered for a load alone.
        QVERIFY(m_window.dialogs->showings.empty());

        // The text is changed again so that the drop has something to ask about; discarded, it
        // makes room for the new file.
        QTest::keyClicks(m_window.edit(), "changed ");
        m_window.dialogs->saveChoices = {ui::SaveChoice::Discard};
        // Two dictionaries in one drop: the first is loaded, and the second is named in the
        // error's details instead of replacing the first. The mime data has to live until the drop
        // is handled, so a local variable keeps it.
        const auto mime = filesMime({urlOfBytes(m_window.path("dropped.HTM").toStdString()),
                                     urlOfBytes(m_window.path("second.html").toStdString())});
        // The viewport is the child widget under the mouse in a scrolling text area, so that is
        // where a drop arrives.
        QVERIFY(dropOnto(m_window.edit()->viewport(), mime.get()));
        QTRY_COMPARE(m_window.text(), "<p>dropped</p>\r\n");
        QCOMPARE(m_window.dialogs->saveBeforeLoadQuestions, 1);
        QCOMPARE(m_window.dialogs->errors, QStringList{CannotContinue});
        QCOMPARE(m_window.dialogs->errorDetails,
                 QStringList{m_window.path("second.html") +
                             ": only one saved dictionary is loaded at a time"});
    }

    void updateRebuildsTheChangedPagesAsOneStepToUndo()
    {
        // A note and two described pages, text beyond the BMP before and inside them, so
        // that the edit area's positions of the bytes are put to the test.
        doc::Page customer = test::describedPage(pageOfTable(m_customer, customerTable()), 3);
        // The emoji is four bytes in UTF-8 but two positions in the edit area, so every one before
        // an edit moves byte offsets and cursor positions further apart. The markup in the cell
        // has to come through the rebuild as typed text.
        customer.fields[0].description = "the code \xf0\x9f\x98\x80 <b>of</b> a customer";
        const doc::Page orders = test::describedPage(pageOfTable(m_orders, orderTable()), 6);
        // Read back as a dictionary, this text is piece 0 the heading, piece 1 the orders page,
        // piece 2 the customer page and then the closing words. The checks below rely on that
        // order.
        const QByteArray text =
            QByteArray("<h1>Tables \xf0\x9f\x93\x9a</h1>\r\n") +
            QByteArray::fromStdString(doc::renderPage(orders) + doc::renderPage(customer)) +
            "after \xe2\x82\xac";
        // Only the customer table differs from its page. The orders page is there to show that an
        // up to date neighbour is left alone.
        const std::map<std::string, data::MemoryTable> tables = {{m_customer, customerChanged()},
                                                                 {m_orders, orderTable()}};
        m_window.makeForm(tablesByPath(tables));
        m_window.edit()->setPlainText(QString::fromUtf8(text));
        m_window.edit()->document()->setModified(false);
        m_window.edit()->moveCursor(QTextCursor::End);

        // Marks on the lines before the rebuilt page and after it: replaced alone, the page
        // leaves the other lines as they are, marks and all.
        QTextDocument& document = *m_window.edit()->document();
        // Qt keeps a block's user state as long as the block itself lives. If the whole text were
        // set anew, both marks would be gone, though the text might be right to the byte.
        document.firstBlock().setUserState(1);
        document.lastBlock().setUserState(2);
        const int blocksBefore = document.blockCount();

        // Two separate questions follow: whether to apply the update, and then whether the removed
        // field's description may be lost. Both are answered with yes.
        m_window.dialogs->updateAnswers = {true};
        m_window.dialogs->dropAnswers = {true};
        m_window.form->BitBtn7Click();
        const std::string planned = plannedUpdate(text, tables);
        QCOMPARE(m_window.text(), QByteArray::fromStdString(planned));
        QCOMPARE(document.firstBlock().userState(), 1);
        QCOMPARE(document.lastBlock().userState(), 2);
        QCOMPARE(document.blockCount(), blocksBefore);
        QVERIFY(m_window.edit()->document()->isModified());
        const doc::Dictionary updated = doc::readDictionary(planned);
        QCOMPARE(updated.pageCount(), 2u);
        QCOMPARE(updated.pieces[1].page.fields[0].description, orders.fields[0].description);
        const doc::ReadPage& page = updated.pieces[2].page;
        QCOMPARE(page.alias, customer.alias);
        QCOMPARE(page.fields.size(), 3u);
        // NAME was the second field and is now the first. Its description moved with it, so fields
        // are matched by name. EMAIL is new, so the next check expects a blank cell.
        QCOMPARE(page.fields[0].description, customer.fields[1].description);
        QCOMPARE(page.fields[1].description, "");

        // The summary asked first, with the removed description in full; then the drop.
        QCOMPARE(m_window.dialogs->updates.size(), 1u);
        const FakeDialogs::UpdateShowing& shown = m_window.dialogs->updates[0];
        QVERIFY(shown.canApply);
        QVERIFY(shown.question.contains("It drops the description of a removed field"));
        QVERIFY2(shown.summary.contains("-----\nthe code \xf0\x9f\x98\x80 <b>of</b> a customer\n"
                                        "-----\n"),
                 qPrintable(shown.summary));
        QVERIFY(shown.summary.contains(QString::fromStdString(m_orders) + ": up to date\n"));
        // Asked once, for one description: CODE is the only field that left the table.
        QCOMPARE(m_window.dialogs->dropQuestions, std::vector<int>{1});

        // A single undo has to bring back the whole old text, so the window must make its change
        // as one edit block.
        m_window.edit()->undo();
        QCOMPARE(m_window.text(), text);
    }

    void updateOffersTheTablesOwnDescriptionsForTheEmptyCells()
    {
        // The sample shop's clients table, with its index and its database container.
        for (const char* name : {"CLIENTS.DBF", "CLIENTS.CDX", "SHOP.DBC", "SHOP.DCT"})
            QVERIFY(QFile::copy(QStringLiteral(TABLEDOC_EXAMPLES "/") + name, m_window.path(name)));
        const std::string clients = m_window.path("CLIENTS.DBF").toStdString();
        data::PasswordKeeper none;
        // The page is made from the real file, so it matches its table exactly and the update
        // finds no difference in the fields.
        const core::Documented documented = core::documentTableFile(clients, none);
        QVERIFY(documented.ok());
        doc::Page page = *documented.page;
        // One cell described by hand: the offer is for empty cells only, and this text must still
        // be there at the end.
        page.fields[3].description = "typed by someone";
        const QByteArray text = QByteArray::fromStdString(doc::renderPage(page));
        m_window.makeFormReadingFiles();
        m_window.edit()->setPlainText(QString::fromUtf8(text));

        // Declined: the table matches its page, so nothing changes.
        m_window.dialogs->importAnswers = {false};
        m_window.form->BitBtn7Click();
        // The offer comes before the summary. Declined, it does not end the update: the summary is
        // still shown, with nothing to apply.
        QCOMPARE(m_window.dialogs->importOffers.size(), 1u);
        QCOMPARE(m_window.dialogs->importOffers[0].count, 4);
        QVERIFY2(m_window.dialogs->importOffers[0].cells.contains(
                     "CLIENTS.DBF: field CITY filled from its caption: City\n"),
                 qPrintable(m_window.dialogs->importOffers[0].cells));
        QVERIFY(!m_window.dialogs->importOffers[0].cells.contains("SINCE"));
        QCOMPARE(m_window.dialogs->updates.size(), 1u);
        QVERIFY(!m_window.dialogs->updates[0].canApply);
        QCOMPARE(m_window.text(), text);

        // Taken: the summary lists each cell, and applying fills them as one step to undo.
        m_window.dialogs->importAnswers = {true};
        m_window.dialogs->updateAnswers = {true};
        m_window.form->BitBtn7Click();
        // The fake dialogs keep their records over both clicks, so the second summary is number 1
        // in the list.
        QCOMPARE(m_window.dialogs->updates.size(), 2u);
        const FakeDialogs::UpdateShowing& shown = m_window.dialogs->updates[1];
        QVERIFY(shown.canApply);
        QVERIFY2(shown.summary.contains("the Description cell filled from the table's comment"),
                 qPrintable(shown.summary));
        const doc::Dictionary updated = doc::readDictionary(m_window.text().toStdString());
        QCOMPARE(updated.pageCount(), 1u);
        const doc::ReadPage& read = updated.pieces[0].page;
        // The three sources show in the cells: the table's own comment in the Description cell,
        // the caption at CITY, and the hand-written text kept at the next field. The alias was not
        // among the cells filled and stays empty.
        QCOMPARE(read.description, "The shop's customers, one row each.");
        QCOMPARE(read.fields[2].description, "City");
        QCOMPARE(read.fields[3].description, "typed by someone");
        QCOMPARE(read.alias, "");
        m_window.edit()->undo();
        QCOMPARE(m_window.text(), text);
    }

    void updateCancelledOrRefusedChangesNothing_data()
    {
        QTest::addColumn<bool>("apply");
        QTest::addColumn<bool>("drop");
        // In the first row the user says no to the summary; in the second yes to the summary, but
        // no to losing the description.
        QTest::newRow("cancelled") << false << false;
        QTest::newRow("the drop refused") << true << false;
    }
    void updateCancelledOrRefusedChangesNothing()
    {
        QFETCH(bool, apply);
        QFETCH(bool, drop);
        doc::Page page = pageOfTable(m_customer, customerTable());
        // CODE is the field missing from the changed table. Without a description on it there
        // would be nothing to lose, and the second question would never come.
        page.fields[0].description = "the code";
        const QByteArray text = QByteArray::fromStdString(doc::renderPage(page));
        m_window.makeForm(tablesByPath({{m_customer, customerChanged()}}));
        m_window.edit()->setPlainText(QString::fromUtf8(text));
        m_window.edit()->document()->setModified(false);
        m_window.dialogs->updateAnswers = {apply};
        // After a cancelled summary the drop question must not come at all, so no answer is queued
        // for it; the last check expects an empty list in that row.
        if (apply)
            m_window.dialogs->dropAnswers = {drop};
        m_window.form->BitBtn7Click();
        QCOMPARE(m_window.text(), text);
        // Refusing the drop gives up the whole update, not just the removal: no text changes, and
        // no mark of a change is left.
        QVERIFY(!m_window.edit()->document()->isModified());
        QCOMPARE(m_window.dialogs->dropQuestions, apply ? std::vector<int>{1} : std::vector<int>{});
    }

    void anUpToDateDictionaryChangesByNoByte()
    {
        QByteArray text = expectedPage({}, m_customer, customerTable());
        // As an older tabledoc wrote it: up to date, it keeps its form.
        text.replace("    <meta charset=\"utf-8\">\r\n", "");
        m_window.makeForm(tablesByPath({{m_customer, customerTable()}}));
        m_window.edit()->setPlainText(QString::fromUtf8(text));
        m_window.edit()->document()->setModified(false);
        m_window.form->BitBtn7Click();
        QCOMPARE(m_window.text(), text);
        QVERIFY(!m_window.edit()->document()->isModified());
        // No undo step either: replacing the text by the very same text would leave one, and that
        // would count as an edit.
        QVERIFY(!m_window.edit()->document()->isUndoAvailable());
        QCOMPARE(m_window.dialogs->updates.size(), 1u);
        // The summary is shown even so, because the user should get an answer to the click, but
        // without a way to apply it.
        QVERIFY(!m_window.dialogs->updates[0].canApply);
        QCOMPARE(m_window.dialogs->updates[0].question,
                 "The dictionary is up to date: nothing changes.");
    }

    void updateReadsTheTablesWithProgressAndCancel()
    {
        const QByteArray text =
            expectedPage(expectedPage({}, m_customer, customerTable()), m_orders, orderTable());
        m_window.makeForm(
            tablesByPath({{m_customer, customerChanged()}, {m_orders, orderTable()}}));
        m_window.edit()->setPlainText(QString::fromUtf8(text));
        // The changed customer table gives the update something to do, so an unchanged text shows
        // that the cancel took effect, not that there was nothing to rebuild.
        m_window.dialogs->cancelAt = 1;
        m_window.form->BitBtn7Click();
        QCOMPARE(m_window.dialogs->progresses.size(), 1u);
        // One step for each of the two tables the text names.
        QCOMPARE(m_window.dialogs->progresses[0]->total, 2);
        QVERIFY(m_window.dialogs->progresses[0]->closed);
        // Cancelled while reading, the update shows no summary, since a plan from only some of the
        // tables would be incomplete. The progress dialog must be closed on this road too.
        QVERIFY(m_window.dialogs->updates.empty());
        QCOMPARE(m_window.text(), text);
    }

    void aTableThatCannotBeReadKeepsItsPage()
    {
        const QByteArray text = expectedPage({}, m_customer, customerTable());
        // An empty set of tables makes each read fail, as if the files had been moved away.
        m_window.makeForm(tablesByPath({}));
        m_window.edit()->setPlainText(QString::fromUtf8(text));
        m_window.form->BitBtn7Click();
        QCOMPARE(m_window.text(), text);
        // A table that cannot be read does not stop the update with an error: the summary is still
        // shown and gives the page's fate.
        QCOMPARE(m_window.dialogs->updates.size(), 1u);
        QVERIFY(m_window.dialogs->updates[0].summary.contains(
            QString::fromStdString(m_customer) + ": cannot be read, its page stays as it is"));
    }

    // What the update could not read, a page or its table, is named in the heading as not
    // brought up to date, never as up to date; beside a page to rebuild it is named too.
    void anUpdateNamesWhatItCouldNotRead_data()
    {
        // The first three columns choose the text and the tables; the last is the exact heading
        // expected. The heading is put together from sentences: what is rebuilt, what could not be
        // read, and at the end "Apply it?" if something can be applied or "Nothing changes." if
        // not.
        QTest::addColumn<bool>("rebuilds");
        QTest::addColumn<bool>("readablePage");
        QTest::addColumn<bool>("tableReads");
        QTest::addColumn<QString>("heading");
        const QString brokenNotUpdated =
            QStringLiteral("A page could not be read, so it is not brought up to date.");
        QTest::newRow("a broken page alone")
            << false << false << true << brokenNotUpdated + " Nothing changes.";
        QTest::newRow("a broken page and one up to date")
            << false << true << true << brokenNotUpdated + " Nothing changes.";
        QTest::newRow("a broken page and one to rebuild")
            << true << true << true
            << "The update rebuilds one page from its table, as shown below. " + brokenNotUpdated +
                   " Apply it?";
        // Two different failures in one heading: the orders page itself cannot be read, while the
        // customer page can but its table cannot.
        QTest::newRow("a broken page and one whose table cannot be read")
            << false << true << false
            << brokenNotUpdated +
                   " The table of a page could not be read, so that page is not brought up to "
                   "date. Nothing changes.";
    }
    void anUpdateNamesWhatItCouldNotRead()
    {
        QFETCH(bool, rebuilds);
        QFETCH(bool, readablePage);
        QFETCH(bool, tableReads);
        QFETCH(QString, heading);
        QByteArray broken = expectedPage({}, m_orders, orderTable());
        // The added attribute is enough to make the page unreadable to the dictionary reader,
        // though it still counts as a page and is reported.
        broken.replace("<html>", "<html lang=\"en\">");
        const QByteArray text =
            readablePage ? expectedPage({}, m_customer, customerTable()) + broken : broken;
        std::map<std::string, data::MemoryTable> tables = {{m_orders, orderTable()}};
        // A table left out of the map cannot be read. One put in either matches the page or
        // differs from it, and that decides whether there is anything to rebuild.
        if (tableReads)
            tables.emplace(m_customer, rebuilds ? customerChanged() : customerTable());
        m_window.makeForm(tablesByPath(tables));
        m_window.edit()->setPlainText(QString::fromUtf8(text));
        m_window.edit()->document()->setModified(false);
        // The user declines in every row, so the text must come back unchanged even where a
        // rebuild was offered.
        m_window.dialogs->updateAnswers = {false};
        m_window.form->BitBtn7Click();
        QCOMPARE(m_window.dialogs->errors, QStringList{});
        QCOMPARE(m_window.dialogs->updates.size(), 1u);
        const FakeDialogs::UpdateShowing& shown = m_window.dialogs->updates[0];
        QCOMPARE(shown.question, heading);
        QCOMPARE(shown.canApply, rebuilds);
        const int brokenLine = static_cast<int>(text.left(text.indexOf(broken)).count('\n')) + 1;
        QVERIFY2(shown.summary.contains(QStringLiteral("line %1: ").arg(brokenLine)),
                 qPrintable(shown.summary));
        QCOMPARE(m_window.text(), text);
    }

    // Tables on disk beside the dictionary's folder: a page's table taken from the folder of
    // the file loaded, a table without a page given one, a table that moved followed; the
    // summary word for word what the command line's update says.
    void updateFollowsTheTablesAsTheCommandLineDoes()
    {
        // Writes a real table file of two fields, the named one and N, and makes its folder first,
        // since put() is given a path in a folder that may not be there yet.
        const auto table = [this](const QString& name, const std::string& field) {
            test::DbaseBuilder builder(0x03);
            builder.field(field, 'C', 10).field("N", 'N', 4);
            const std::vector<std::uint8_t> bytes = builder.bytes();
            QDir().mkpath(QFileInfo(m_window.path(name)).path());
            put(m_window.path(name), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<qsizetype>(bytes.size())));
        };
        table("data/CUSTOMER.DBF", "NAME");
        table("data/ORDERS.DBF", "ORDERNO");
        table("data/NEW.DBF", "ID");
        m_window.makeFormReadingFiles();
        data::PasswordKeeper noPasswords;
        // Documents the table on disk, then gives the page the path under which the dictionary
        // shows it. That path is relative to docs, where the dictionary lies:
        // "../data/CUSTOMER.DBF" leads from there to data/CUSTOMER.DBF.
        const auto pageAt = [&](const QString& name, const std::string& shown) {
            doc::Page page =
                *core::documentTableFile(m_window.path(name).toStdString(), noPasswords).page;
            page.path = shown;
            page.fields[0].description = "described";
            return doc::renderPage(page);
        };
        // ORDERS.DBF was in data/old when the dictionary was written.
        const QByteArray text =
            QByteArray::fromStdString(pageAt("data/CUSTOMER.DBF", "../data/CUSTOMER.DBF") +
                                      pageAt("data/ORDERS.DBF", "../data/old/ORDERS.DBF"));
        // The folder the dictionary is loaded from matters here, because the window has to resolve
        // the relative paths against it.
        QDir().mkpath(m_window.path("docs"));
        put(m_window.path("docs/dict.html"), text);
        m_window.dialogs->loadAnswers = {m_window.path("docs/dict.html")};
        m_window.form->BitBtn6Click();

        // The expected plan is made by the same core function the window is measured against, with
        // a reader of its own. dictionaryFile gives it the starting point for relative paths, as
        // loading the file does for the window. The reader gets a pointer to the password keeper,
        // which is declared earlier and so outlives it.
        data::TTable reader;
        reader.setPasswords(&noPasswords);
        core::TableReading tables{reader};
        tables.dictionaryFile = m_window.path("docs/dict.html").toStdString();
        const std::optional<doc::UpdatePlan> planned =
            core::planDictionaryUpdate(doc::readDictionary(text.toStdString()), tables);
        // The plan is an optional, and the lines below read it without asking again.
        QVERIFY(planned);
        m_window.dialogs->updateAnswers = {true};
        m_window.form->BitBtn7Click();
        QCOMPARE(m_window.dialogs->updates.size(), 1u);
        const FakeDialogs::UpdateShowing& shown = m_window.dialogs->updates[0];
        QCOMPARE(shown.summary, QString::fromStdString(doc::updateSummary(*planned)));
        // The command line's update of the same file, run as a user runs it, says the same.
        test::ProcessOptions inFolder;
        // The dictionary is named by a relative path, as typed in a shell, so the program has to
        // start in the harness's folder. It reads the file from disk, which still holds the text
        // written above, and so must come to the same summary.
        inFolder.workingFolder = m_window.folder().toStdString();
        const test::ProcessResult command =
            test::runProcess(TABLEDOC_PROGRAM, {"update", "--dry-run", "docs/dict.html"}, inFolder);
        QCOMPARE(command.exitCode, 0);
        QCOMPARE(shown.summary, QString::fromStdString(command.out));
        // Two fields, ID and the N that the helper puts into each table.
        QVERIFY2(shown.summary.contains("no page: ../data/NEW.DBF; a page of its 2 fields is "
                                        "added\n"),
                 qPrintable(shown.summary));
        QVERIFY2(shown.summary.contains("../data/ORDERS.DBF: its table moved here from "
                                        "../data/old/ORDERS.DBF; the page follows it, every "
                                        "description kept\n"),
                 qPrintable(shown.summary));
        // CUSTOMER matches its page and is not counted. The rebuilt page is the one of ORDERS,
        // whose path changed, and the added one is for NEW.
        QVERIFY2(shown.question.contains("rebuilds one page from its table and adds a page for "
                                         "a table that had none"),
                 qPrintable(shown.question));
        QCOMPARE(m_window.text(), QByteArray::fromStdString(planned->text));
        const doc::Dictionary updated = doc::readDictionary(planned->text);
        // Nothing stands between the pages, so pieces and pages run together: CUSTOMER, ORDERS,
        // and NEW added at the end.
        QCOMPARE(updated.pageCount(), 3u);
        QCOMPARE(updated.pieces[1].page.path, "../data/ORDERS.DBF");
        QCOMPARE(updated.pieces[1].page.fields[0].description, "described");
        QCOMPARE(updated.pieces[2].page.path, "../data/NEW.DBF");

        // The rebuilt page and the added one go back together in one step.
        m_window.edit()->undo();
        QCOMPARE(m_window.text(), text);
    }

    void f3GoesThroughTheBlankCellsAndShiftF3Back()
    {
        doc::Page page = pageOfTable(m_customer, customerTable());
        // With the alias and NAME filled, three blank cells are left in the page: its Description,
        // CODE and BIRTH. The page stands twice in the text, so one round has six stops.
        page.alias = "filled";
        page.fields[1].description = "filled too";
        // Blank: Description, CODE's and BIRTH's descriptions; twice over.
        const QString text = QString::fromUtf8("\xf0\x9f\x98\x80 note\r\n") +
                             QString::fromStdString(doc::renderPage(page) + doc::renderPage(page));
        m_window.makeForm();
        m_window.showActive();
        m_window.edit()->setPlainText(text);
        m_window.edit()->setFocus();
        m_window.edit()->moveCursor(QTextCursor::Start);
        // The part of the line before the cursor. If it equals the opening tag, the cursor stands
        // inside the cell, ready for typing; the whole line is compared as well, to show that the
        // cell is empty.
        const auto cellAtCursor = [&] {
            const QTextCursor cursor = m_window.edit()->textCursor();
            return cursor.block().text().left(cursor.positionInBlock());
        };
        // The two kinds of cell differ in their width, which is how the test tells a Description
        // cell from a field's.
        const QString description = "    <td width=\"50%\">";
        const QString field = "    <td width=\"45%\">";
        const QStringList forward = {description, field, field, description, field, field};
        std::vector<int> positions;
        for (const QString& expected : forward) {
            QTest::keyClick(m_window.edit(), Qt::Key_F3);
            QCOMPARE(cellAtCursor(), expected);
            QCOMPARE(m_window.edit()->textCursor().block().text(), expected + "</td>");
            positions.push_back(m_window.edit()->textCursor().position());
        }
        // Ascending positions mean that the six stops follow the text and that F3 did not go round
        // early.
        QVERIFY(std::is_sorted(positions.begin(), positions.end()));
        // Round again from the last; Shift+F3 goes back, and from the first round to the last.
        QTest::keyClick(m_window.edit(), Qt::Key_F3);
        QCOMPARE(m_window.edit()->textCursor().position(), positions[0]);
        QTest::keyClick(m_window.edit(), Qt::Key_F3, Qt::ShiftModifier);
        // Back from the first cell goes to index 5, the last of the six, and the next step to
        // index 4.
        QCOMPARE(m_window.edit()->textCursor().position(), positions[5]);
        QTest::keyClick(m_window.edit(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(m_window.edit()->textCursor().position(), positions[4]);

        // Filled in, a cell is passed over.
        m_window.edit()->moveCursor(QTextCursor::Start);
        QTest::keyClick(m_window.edit(), Qt::Key_F3);
        QTest::keyClicks(m_window.edit(), "now described");
        m_window.edit()->moveCursor(QTextCursor::Start);
        QTest::keyClick(m_window.edit(), Qt::Key_F3);
        QCOMPARE(cellAtCursor(), field);
        // "now described" has 13 characters, so the second cell lies 13 positions further on than
        // in the first round.
        QCOMPARE(m_window.edit()->textCursor().position(), positions[1] + 13);
    }

    void theRealSummaryDialogShowsTheSummaryWholeAndSelectable()
    {
        // The real dialog, built without a parent and never shown, so nothing waits for a user.
        // The text has the dashed lines that frame a removed description.
        const auto dialog = ui::makeUpdateDialog(nullptr, "Apply it?",
                                                 "line one\nremoved: X\n-----\nx\n-----\n", true);
        auto* summary = dialog->findChild<QPlainTextEdit*>("UpdateSummary");
        QVERIFY(summary);
        QCOMPARE(summary->toPlainText(), "line one\nremoved: X\n-----\nx\n-----\n");
        QVERIFY(summary->isReadOnly());
        // Qt's setReadOnly() alone leaves selection to the mouse, so the keyboard flag has to be
        // set besides; with it a lost description can be copied out without a mouse.
        QVERIFY(summary->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
        auto* buttons = dialog->findChild<QDialogButtonBox*>("UpdateButtons");
        QVERIFY(buttons->button(QDialogButtonBox::Apply));
        // Return presses the default button. With Cancel in that place, a hasty Return leaves the
        // dictionary as it is.
        QVERIFY(buttons->button(QDialogButtonBox::Cancel)->isDefault());
        const auto upToDate = ui::makeUpdateDialog(nullptr, "Nothing changes.", "", false);
        auto* close = upToDate->findChild<QDialogButtonBox*>("UpdateButtons");
        // With nothing to apply there is no choice to make, so the dialog has Close and no Apply.
        QVERIFY(close->button(QDialogButtonBox::Close));
        QVERIFY(!close->button(QDialogButtonBox::Apply));
        const auto drop = ui::makeDropDescriptionsBox(nullptr, 2);
        // Here too the default is the answer that loses nothing. The text gives the number passed
        // in, so the user knows how many fields are concerned.
        QCOMPARE(drop->defaultButton(), drop->button(QMessageBox::No));
        QVERIFY(drop->text().contains("2 removed fields"));
    }

private:
    WindowHarness m_window;
    // Both are set anew in init(), as std::string because the page model and the table maps take
    // paths in that form.
    std::string m_customer;
    std::string m_orders;
};

} // namespace

// The new object has no parent; whoever calls this has to delete it.
QObject* makeDictionaryTest()
{
    return new TestDictionary;
}

#include "test_window_dictionary.moc"

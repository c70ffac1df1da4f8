// The Describe panel of the real window: shown and hidden, the grid of the page at the text's
// cursor and the list of pages, cells typed into the grid and written into the text byte for
// byte, undo in the text, the keyboard's walk over the empty cells, the coverage, a broken
// page, and the preview.
#include "DescribeGrid.h"
#include "DescribeIndex.h"
#include "DescribeModels.h"
#include "DescribePanel.h"
#include "Dictionary.h"
#include "Page.h"
#include "PagePreview.h"
#include "TablePage.h"
#include "Tests.h"
#include "WindowTesting.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QTreeView>

namespace {

using namespace tabledoc;
using namespace tabledoc::ui::test;

// The two paths stand in the pages as text and the tables behind them are not opened. The test of
// the keys column counts on the customer table being absent: if a real table with keys lay there,
// its page could show marks.
const std::string CustomerPath = "/data/CUSTOMER.DBF";
const std::string OrdersPath = "/data/ORDERS.DBF";

// Alias, description and three fields make five cells to describe, none of them filled, so tests
// count "0 / 5" and set just the cells they need.
doc::Page customerPage()
{
    return doc::pageOf(CustomerPath, customerTable().fields);
}

// This page has two fields, so four cells. The difference from the customer page's five lets a row
// count tell which page the grid shows.
doc::Page ordersPage()
{
    return doc::pageOf(OrdersPath, orderTable().fields);
}

// Page text is UTF-8 in a std::string and the editor wants UTF-16. The length is passed along, so
// the text is taken whole and not just up to a zero byte.
QString qtext(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Must name the folder where the window keeps its settings, or state would leak from test to test.
// Whatever it resolves to is deleted with all its contents before and after each test.
QString settingsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tabledoc");
}

// Each test gets a fresh window from init(), fills the text with setText() and then acts through
// keys, clicks, the grid's model or the panel's commit(). What the text should hold is built by
// making the same change to a doc::Page and rendering it again, so a comparison covers the bytes
// around the changed cell too. Grid, preview and layout may follow an edit or a cursor move a
// little later, hence QTRY_ for those; the text itself is compared at once.
class TestDescribe : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The settings go before the window is made, because a new window takes over whether the
        // panel was shown and how wide it was. A leftover folder would break tests that expect the
        // panel hidden at first.
        QDir(settingsFolder()).removeRecursively();
        m_window.setUp();
        m_window.makeForm();
    }
    void cleanup()
    {
        // The window goes first, so that anything it might still save while closing is removed as
        // well.
        m_window.tearDown();
        // Nothing the panel kept may reach the next test.
        QDir(settingsFolder()).removeRecursively();
    }

    // Reads the state from two sides: the geometry inside one window, then a second and a third
    // window that must start from what the one before left in the settings.
    void thePanelShowsAndHidesBesideTheTextAndIsRemembered()
    {
        ui::TForm1& form = *m_window.form;
        showActive();
        auto* panel = form.describePanel();
        QVERIFY(!panel->isVisible());
        QVERIFY(form.BitBtn8->isCheckable());
        QCOMPARE(m_window.edit()->geometry(), form.Panel2->contentsRect());
        // Taken before the click: the panel must get its room from the text alone, so the button
        // and the box have to be where they were once it is shown.
        const QRect button = form.BitBtn8->geometry();
        const QRect box = form.eDir->geometry();

        form.BitBtn8->click();
        QVERIFY(panel->isVisible());
        QVERIFY(form.BitBtn8->isChecked());
        QCOMPARE(panel->parentWidget(), form.Panel2);
        // The new layout may be applied after the click returns, so this one waits.
        QTRY_VERIFY(panel->geometry().left() > m_window.edit()->geometry().right());
        QCOMPARE(panel->width(), ui::DescribePanel::DefaultWidth);
        QCOMPARE(form.BitBtn8->geometry(), button);
        QCOMPARE(form.eDir->geometry(), box);
        QCOMPARE(m_window.edit()->parentWidget(), form.Panel2);

        // F4 hides it and shows it again; the width the user gives it is kept.
        QTest::keyClick(m_window.edit(), Qt::Key_F4);
        QVERIFY(!panel->isVisible());
        QVERIFY(!form.BitBtn8->isChecked());
        QTRY_COMPARE(m_window.edit()->geometry(), form.Panel2->contentsRect());
        QTest::keyClick(m_window.edit(), Qt::Key_F4);
        QVERIFY(panel->isVisible());
        auto* handle = panel->findChild<QWidget*>("DescribeHandle");
        QVERIFY(handle);
        // A pull from x = 2 to x = -98 is 100 pixels to the left. The panel lies to the right of
        // the text, so that makes it 100 wider.
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 50));
        QTest::mouseMove(handle, QPoint(-98, 50));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(-98, 50));
        QCOMPARE(panel->width(), ui::DescribePanel::DefaultWidth + 100);

        // The next window starts as this one was left.
        m_window.makeForm();
        showActive();
        // The window is reached through m_window again from here on: makeForm() has replaced the
        // one that the reference "form" was taken from.
        QVERIFY(m_window.form->BitBtn8->isChecked());
        QVERIFY(m_window.form->describePanel()->isVisible());
        QCOMPARE(m_window.form->describePanel()->width(), ui::DescribePanel::DefaultWidth + 100);
        // The hidden state has to be kept like the shown one. The button's state is enough to
        // tell, so the third window need not be shown.
        m_window.form->BitBtn8->click();
        m_window.makeForm();
        QVERIFY(!m_window.form->BitBtn8->isChecked());
    }

    // Checks both directions of the link between cursor and panel: a cursor move changes grid and
    // list, and a choice in the list moves the cursor, which in turn changes the grid.
    void theGridFollowsTheCursorAndTheListMovesTheCursor()
    {
        ui::TForm1& form = *m_window.form;
        showActive();
        form.BitBtn8->click();
        const std::string first = doc::renderPage(customerPage());
        // The paragraph between the pages belongs to neither, and the list must not count it: two
        // rows, not three.
        setText(first + "<p>between</p>\r\n" + doc::renderPage(ordersPage()));
        ui::DescribePanel& panel = *form.describePanel();
        QTreeView* list = panel.pageList();
        QCOMPARE(list->model()->rowCount(), 2);
        QCOMPARE(list->model()->index(0, 0).data().toString(), qtext(CustomerPath));
        // Described cells over all cells. Alias and description count along with the fields, so
        // three fields give 5.
        QCOMPARE(list->model()->index(0, 1).data().toString(), "0 / 5");
        QCOMPARE(list->model()->index(1, 0).data().toString(), qtext(OrdersPath));
        QCOMPARE(list->model()->index(1, 1).data().toString(), "0 / 4");

        // The cursor on the first page: its summary, then its fields.
        QAbstractItemModel* grid = panel.grid()->model();
        // Rows 0 and 1 are the page's alias and description, and the fields start at row 2. Field
        // n of a doc::Page, counted from 0, is therefore row n + 2 here and in the other tests.
        QTRY_COMPARE(grid->rowCount(), 5);
        QCOMPARE(grid->index(0, ui::GridModel::Name).data().toString(), "Alias");
        QCOMPARE(grid->index(1, ui::GridModel::Name).data().toString(), "Description");
        QCOMPARE(grid->index(2, ui::GridModel::Order).data().toString(), "0001");
        QCOMPARE(grid->index(2, ui::GridModel::Name).data().toString(), "CODE");
        QCOMPARE(grid->index(4, ui::GridModel::Name).data().toString(), "BIRTH");
        QCOMPARE(grid->index(4, ui::GridModel::Type).data().toString(), "Date");
        QCOMPARE(grid->index(4, ui::GridModel::Size).data().toString(), "0008");
        // What comes from the table stays fixed; the description column is the one the user may
        // write in.
        QVERIFY(!(grid->flags(grid->index(2, ui::GridModel::Name)) & Qt::ItemIsEditable));
        QVERIFY(grid->flags(grid->index(2, ui::GridModel::Description)) & Qt::ItemIsEditable);
        // Empty cells stand out.
        QVERIFY(grid->index(2, ui::GridModel::Description).data(Qt::BackgroundRole).isValid());
        QVERIFY(panel.grid()->isColumnHidden(ui::GridModel::Marks));

        // Moving the text's cursor into the other page changes the grid.
        QTextCursor cursor = m_window.edit()->textCursor();
        // The end of the text lies behind the last page's last character, and the cursor there
        // still counts as being on that page.
        cursor.movePosition(QTextCursor::End);
        m_window.edit()->setTextCursor(cursor);
        QTRY_COMPARE(grid->rowCount(), 4);
        QCOMPARE(grid->index(2, ui::GridModel::Name).data().toString(), "NUMBER");
        QCOMPARE(list->currentIndex().row(), 1);

        // Choosing a page in the list moves the text's cursor to its start.
        list->setFocus();
        list->setCurrentIndex(list->model()->index(0, 0));
        // The cursor moves at once, while the grid may follow later, so only the grid's check
        // waits. Position 0 is right because the first page opens the text.
        QCOMPARE(m_window.edit()->textCursor().position(), 0);
        QTRY_COMPARE(grid->rowCount(), 5);
        QCOMPARE(panel.shownPage(), 0u);
        // Escape in the list gives the text the keyboard.
        QTest::keyClick(list, Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), m_window.edit());
    }

    void theKeysColumnShowsTheMarksOfTheEngineFactsOfThePagesTable()
    {
        ui::TForm1& form = *m_window.form;
        showActive();
        form.BitBtn8->click();
        // A Paradox table keyed on C, with secondary indexes on A and B, each a reference.
        const std::string keyed =
            std::string(TABLEDOC_FIXTURES) + "/keys/leonhad__paradoxdriver/joins/C.DB";
        // An empty keeper: the table has to open without a password.
        data::PasswordKeeper none;
        const core::Documented documented = core::documentTableFile(keyed, none);
        // A failed check returns from the test, so the page below is not read from a result that
        // has none.
        QVERIFY(documented.ok());
        // The keyed page comes first because setText() leaves the cursor at the start, which makes
        // it the page in the grid.
        setText(doc::renderPage(*documented.page) + doc::renderPage(customerPage()));
        ui::DescribePanel& panel = *form.describePanel();
        QAbstractItemModel* grid = panel.grid()->model();
        QTRY_COMPARE(grid->rowCount(), 5);
        QVERIFY(!panel.grid()->isColumnHidden(ui::GridModel::Marks));
        QCOMPARE(grid->headerData(ui::GridModel::Marks, Qt::Horizontal).toString(), "Keys");
        QCOMPARE(grid->index(2, ui::GridModel::Name).data().toString(), "C");
        QCOMPARE(grid->index(2, ui::GridModel::Marks).data().toString(), "PK");
        // One cell can carry several marks, joined by a blank: the field is indexed and also
        // refers to another table.
        QCOMPARE(grid->index(3, ui::GridModel::Marks).data().toString(), "IX FK");
        QCOMPARE(grid->index(4, ui::GridModel::Marks).data().toString(), "IX FK");
        // The alias is no field of the table, so its row has no mark even while the column is
        // shown.
        QVERIFY(grid->index(0, ui::GridModel::Marks).data().toString().isEmpty());

        // A page whose table is not there shows no marks, and no column for them.
        QTextCursor cursor = m_window.edit()->textCursor();
        cursor.movePosition(QTextCursor::End);
        m_window.edit()->setTextCursor(cursor);
        // Waits for a field's name, not for the row count: both pages have five rows, so a count
        // would pass while the old page was still shown.
        QTRY_COMPARE(grid->index(2, ui::GridModel::Name).data().toString(), "CODE");
        QVERIFY(panel.grid()->isColumnHidden(ui::GridModel::Marks));
        QVERIFY(grid->index(2, ui::GridModel::Marks).data().toString().isEmpty());
    }

    void aCommitWritesTheCellByteForByteEscapedAsOneUndoStep()
    {
        ui::TForm1& form = *m_window.form;
        showActive();
        const std::string orders = doc::renderPage(ordersPage());
        setText(doc::renderPage(customerPage()) + orders);
        // Filling the text may have marked it modified. With the flag cleared, the check after the
        // commit shows that the commit itself set it.
        m_window.edit()->document()->setModified(false);
        // Ctrl+E shows the panel and goes to the first empty cell: the Alias.
        QTest::keyClick(m_window.edit(), Qt::Key_E, Qt::ControlModifier);
        ui::DescribePanel& panel = *form.describePanel();
        QVERIFY(panel.isVisible());
        QCOMPARE(QApplication::focusWidget(), panel.grid());
        QCOMPARE(panel.grid()->currentIndex().row(), 0);
        // The first key opens the cell's editor, which then has the keyboard. That is why Return
        // goes to the focus widget and not to the grid.
        typeKeys("Customers & <friends>");
        QVERIFY(panel.grid()->editing());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

        doc::Page described = customerPage();
        // The page holds the escaped form and the grid shows what was typed, so the expected page
        // is written with entities and the cell compared without them.
        described.alias = "Customers &amp; &lt;friends&gt;";
        QCOMPARE(m_window.text(), QByteArray::fromStdString(doc::renderPage(described) + orders));
        QVERIFY(m_window.edit()->document()->isModified());
        QTRY_COMPARE(panel.grid()->currentIndex().row(), 1);
        QCOMPARE(panel.grid()->model()->index(0, ui::GridModel::Description).data().toString(),
                 "Customers & <friends>");

        // A field's description, typed with Tab to commit, which goes on to the next row.
        panel.grid()->setCurrentIndex(panel.grid()->model()->index(3, ui::GridModel::Description));
        typeKeys("Name, surname first");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Row 3 is fields[1], as two rows come before the fields.
        described.fields[1].description = "Name, surname first";
        QCOMPARE(m_window.text(), QByteArray::fromStdString(doc::renderPage(described) + orders));
        // Ends an edit that Tab may have left open in the next row. The Escape sent to the grid
        // after it then finds nothing being edited and hands the keyboard to the text.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

        // Ctrl+Z in the text takes back the last cell only, and the grid follows.
        QTest::keyClick(panel.grid(), Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), m_window.edit());
        QTest::keyClick(m_window.edit(), Qt::Key_Z, Qt::ControlModifier);
        described.fields[1].description.clear();
        QCOMPARE(m_window.text(), QByteArray::fromStdString(doc::renderPage(described) + orders));
        QTRY_COMPARE(panel.grid()->model()->index(3, ui::GridModel::Description).data().toString(),
                     "");
        // The second undo takes back the alias as a whole, all its characters in one go, and
        // leaves the text as it was before the first commit.
        QTest::keyClick(m_window.edit(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_window.text(),
                 QByteArray::fromStdString(doc::renderPage(customerPage()) + orders));
        QTRY_COMPARE(panel.grid()->model()->index(0, ui::GridModel::Description).data().toString(),
                     "");
    }

    void aCellWithMarkupIsShownAndWrittenAsItsMarkup()
    {
        ui::TForm1& form = *m_window.form;
        showActive();
        form.BitBtn8->click();
        doc::Page page = customerPage();
        page.alias = "Fish &amp; chips";
        // The tag and the &nbsp; make this a cell of markup, while the alias, with just an &amp;,
        // is plain. The line end is two bytes in the page and a single \n in the grid.
        page.description = "<b>Bold</b> &nbsp;\r\nand a second line";
        setText(doc::renderPage(page));
        ui::DescribePanel& panel = *form.describePanel();
        QAbstractItemModel* grid = panel.grid()->model();
        QTRY_COMPARE(grid->rowCount(), 5);
        const QModelIndex plain = grid->index(0, ui::GridModel::Description);
        const QModelIndex markup = grid->index(1, ui::GridModel::Description);
        QCOMPARE(plain.data(Qt::EditRole).toString(), "Fish & chips");
        QVERIFY(!plain.data(ui::GridModel::MarkupRole).toBool());
        QCOMPARE(markup.data(Qt::EditRole).toString(), "<b>Bold</b> &nbsp;\nand a second line");
        QVERIFY(markup.data(ui::GridModel::MarkupRole).toBool());
        QVERIFY(markup.data(Qt::FontRole).isValid());
        QVERIFY(markup.data(Qt::BackgroundRole).isValid());
        QVERIFY(markup.data(Qt::ToolTipRole).toString().contains("markup"));

        // Edited as markup: nothing escaped, the line end as the page has it.
        QVERIFY(grid->setData(markup, "<i>Italic</i> &amp; more\nsecond"));
        page.description = "<i>Italic</i> &amp; more\r\nsecond";
        QCOMPARE(m_window.text(), QByteArray::fromStdString(doc::renderPage(page)));
        // A plain cell committed unchanged keeps its bytes; changed, it is escaped afresh.
        m_window.edit()->document()->setModified(false);
        // An unchanged value is accepted but must not touch the text: the document stays
        // unmodified.
        QVERIFY(grid->setData(plain, "Fish & chips"));
        QVERIFY(!m_window.edit()->document()->isModified());
        QVERIFY(grid->setData(plain, "Fish & chips > peas"));
        page.alias = "Fish &amp; chips &gt; peas";
        QCOMPARE(m_window.text(), QByteArray::fromStdString(doc::renderPage(page)));
    }

    // Markup typed into a cell of markup that would end the cell or the page early is written
    // as the text it is: the page still reads and every word typed is in it.
    void markupThatCannotStandInACellIsWrittenAsText()
    {
        ui::TForm1& form = *m_window.form;
        showActive();
        form.BitBtn8->click();
        ui::DescribePanel& panel = *form.describePanel();
        QAbstractItemModel* grid = panel.grid()->model();
        // Each pair is what is typed and the bytes expected in the page. An end tag counts in
        // capitals and with a blank before its bracket, and an open comment would swallow what
        // follows the cell. In the last case the </td> lies inside a closed comment and ends
        // nothing, so the markup is kept as typed. Where one part cannot stand, the whole cell is
        // escaped, the harmless <b> included.
        const std::vector<std::pair<QString, std::string>> cases = {
            {"<b>a</b> </td> b", "&lt;b&gt;a&lt;/b&gt; &lt;/td&gt; b"},
            {"x </TD > y", "x &lt;/TD &gt; y"},
            {"<i>note</i> <!-- open", "&lt;i&gt;note&lt;/i&gt; &lt;!-- open"},
            {"<i>fine</i> <!-- </td> -->", "<i>fine</i> <!-- </td> -->"},
        };
        for (const auto& [typed, written] : cases) {
            doc::Page page = customerPage();
            // A comment makes the cell one of markup before anything is typed. In a plain cell
            // every case would be escaped anyway and the choice not tested.
            page.description = "<!-- to do -->";
            setText(doc::renderPage(page));
            QTRY_COMPARE(grid->rowCount(), 5);
            const QModelIndex cell = grid->index(1, ui::GridModel::Description);
            // Also shows that the grid has the new page: the row count is five in each round, but
            // a cell escaped in the round before would no longer be markup.
            QVERIFY(cell.data(ui::GridModel::MarkupRole).toBool());
            QVERIFY(grid->setData(cell, typed));
            page.description = written;
            QCOMPARE(m_window.text(), QByteArray::fromStdString(doc::renderPage(page)));
            const doc::Dictionary read = doc::readDictionary(m_window.text().toStdString());
            QCOMPARE(read.pageCount(), std::size_t{1});
            // Reading back what was typed closes the circle, whichever of the two forms was
            // written.
            QTRY_COMPARE(grid->index(1, ui::GridModel::Description).data(Qt::EditRole).toString(),
                         typed);
        }
    }

    void theKeyboardWalksTheEmptyCellsAcrossPages()
    {
        ui::TForm1& form = *m_window.form;
        showActive();
        // With the description and the first field filled, the customer page's empty rows are 0, 3
        // and 4, and all four of the orders page's rows are empty. The steps below follow from
        // these numbers.
        doc::Page customer = customerPage();
        customer.description = "Who buys";
        customer.fields[0].description = "Their number";
        doc::Page orders = ordersPage();
        setText(doc::renderPage(customer) + doc::renderPage(orders));
        // Ctrl+E from the text at the first page: its first empty cell, the Alias.
        QTest::keyClick(m_window.edit(), Qt::Key_E, Qt::ControlModifier);
        ui::DescribePanel& panel = *form.describePanel();
        QCOMPARE(panel.grid()->currentIndex().row(), 0);
        // Return without typing goes on: the described cells are passed over.
        QTest::keyClick(panel.grid(), Qt::Key_Return);
        // Rows 1 and 2 are described, so the walk goes from 0 to 3.
        QCOMPARE(panel.grid()->currentIndex().row(), 3);
        typeKeys("Full name");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(panel.grid()->currentIndex().row(), 4);
        customer.fields[1].description = "Full name";
        // After the page's last empty cell, the next page's first, and the text's cursor there.
        QTest::keyClick(panel.grid(), Qt::Key_Return);
        QCOMPARE(panel.shownPage(), 1u);
        QCOMPARE(panel.grid()->currentIndex().row(), 0);
        QCOMPARE(panel.grid()->model()->rowCount(), 4);
        // The index is asked for page 1, cell 0, and its answer is compared with the cursor as it
        // is. So it counts as the document does, with one character for a line end, and not in the
        // bytes of the written text.
        const std::size_t aliasAt = panel.index().cellStart({1, 0});
        QCOMPARE(m_window.edit()->textCursor().position(), static_cast<int>(aliasAt));
        QCOMPARE(QApplication::focusWidget(), panel.grid());

        // Escape cancels an edit: nothing is written.
        const QByteArray before = m_window.text();
        typeKeys("not this");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!panel.grid()->editing());
        QCOMPARE(m_window.text(), before);
        QCOMPARE(QApplication::focusWidget(), panel.grid());
        // Two cells were passed over with Return and one edit was cancelled, so "Full name" is the
        // one description added so far.
        QCOMPARE(before,
                 QByteArray::fromStdString(doc::renderPage(customer) + doc::renderPage(orders)));
        // Ctrl+E again goes back to the text, and from there into the grid once more.
        QTest::keyClick(panel.grid(), Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), m_window.edit());
        QTest::keyClick(m_window.edit(), Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), panel.grid());
        // Escape when nothing is edited gives the text the keyboard; F3 goes on there.
        QTest::keyClick(panel.grid(), Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), m_window.edit());
        QTest::keyClick(m_window.edit(), Qt::Key_F3);
        QVERIFY(m_window.edit()->textCursor().position() > static_cast<int>(aliasAt));

        // The last empty cells filled, the walk goes round to the first page's Alias, then
        // nowhere.
        QTest::keyClick(m_window.edit(), Qt::Key_E, Qt::ControlModifier);
        // One round for each of the orders page's four empty cells. The wait lets the event loop
        // run, so that the move to the next cell is done before the next key is typed.
        for (int cell = 0; cell < 4; ++cell) {
            typeKeys("x");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::qWait(0);
        }
        QTRY_COMPARE(panel.shownPage(), 0u);
        QCOMPARE(panel.grid()->currentIndex().row(), 0);
        typeKeys("Clients");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The cell passed over at first.
        QTRY_COMPARE(panel.grid()->currentIndex().row(), 4);
        typeKeys("Born on");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // If the message does not come, the coverage and the whole text are printed, which shows
        // the cell where the walk stopped.
        QTRY_VERIFY2(form.statusBar()->currentMessage().contains("Every cell"),
                     qPrintable(form.statusBar()->findChild<QLabel*>("Coverage")->text() +
                                QString::fromUtf8(m_window.text())));
        QCOMPARE(panel.index().coverage().described, panel.index().coverage().cells);
    }

    // The panel stays hidden throughout, so this also shows that the count is kept without it.
    void theCoverageShowsInTheStatusBarAndFollowsTheTyping()
    {
        ui::TForm1& form = *m_window.form;
        auto* coverage = form.statusBar()->findChild<QLabel*>("Coverage");
        QVERIFY(coverage);
        QCOMPARE(coverage->text(), "");
        doc::Page customer = customerPage();
        customer.alias = "Clients";
        setText(doc::renderPage(customer) + doc::renderPage(ordersPage()));
        // Five and four cells make nine. One of nine is 11.1 percent, shown as 11; the second cell
        // makes it 22.2, shown as 22.
        QCOMPARE(coverage->text(), "2 tables, 1 of 9 cells described (11%)");
        // Typed into the text itself, a cell counts at once.
        const std::size_t at = form.describePanel()->index().cellStart({1, 3});
        QTextCursor cursor = m_window.edit()->textCursor();
        cursor.setPosition(static_cast<int>(at));
        m_window.edit()->setTextCursor(cursor);
        QTest::keyClicks(m_window.edit(), "P");
        // Compared without waiting and without a call to sync(): the label has to be right as soon
        // as the key is handled.
        QCOMPARE(coverage->text(), "2 tables, 2 of 9 cells described (22%)");
        QTest::keyClick(m_window.edit(), Qt::Key_Backspace);
        QCOMPARE(coverage->text(), "2 tables, 1 of 9 cells described (11%)");
        form.BitBtn2Click();
        // With no page left the label is empty, not "0 of 0".
        QCOMPARE(coverage->text(), "");
    }

    void aBrokenPageIsShownWithTheLineToFixAndIsReadOnly()
    {
        ui::TForm1& form = *m_window.form;
        showActive();
        form.BitBtn8->click();
        std::string broken = doc::renderPage(ordersPage());
        // The second row's Decimals cell loses its end.
        broken.erase(broken.find("002</td>", broken.rfind("0002</td>")) + 3, 5);
        setText("<p>notes</p>\r\n" + doc::renderPage(customerPage()) + broken);
        ui::DescribePanel& panel = *form.describePanel();
        QTreeView* list = panel.pageList();
        QCOMPARE(list->model()->rowCount(), 2);
        const QString fault = list->model()->index(1, 1).data().toString();
        QVERIFY2(fault.startsWith("Cannot be read: the page is not as tabledoc writes it"),
                 qPrintable(fault));
        // The line is the text's own: past the notes and the first page, the reader's line of
        // the broken page read alone.
        const std::string alone = doc::readDictionary(broken).pieces.at(0).note;
        // "(line " has six characters, so the number starts six behind the place found.
        const int inPage = std::stoi(alone.substr(alone.rfind("(line ") + 6));
        const std::string first = doc::renderPage(customerPage());
        const int line =
            1 + static_cast<int>(std::count(first.begin(), first.end(), '\n')) + inPage;
        QVERIFY2(fault.endsWith(QStringLiteral("(line %1)").arg(line)), qPrintable(fault));
        QVERIFY(list->model()->index(1, 1).data(Qt::ForegroundRole).isValid());

        QTextCursor cursor = m_window.edit()->textCursor();
        cursor.movePosition(QTextCursor::End);
        m_window.edit()->setTextCursor(cursor);
        QTRY_COMPARE(panel.shownPage(), 1u);
        // A page that cannot be read offers no rows, so there is nothing to edit; the note takes
        // their place.
        QCOMPARE(panel.grid()->model()->rowCount(), 0);
        auto* note = panel.findChild<QLabel*>("PageNote");
        QVERIFY(note->isVisible());
        QVERIFY(note->text().contains(fault));
        // Only the readable page's five cells are counted. The broken one is named apart and does
        // not lower the percentage.
        QCOMPARE(form.statusBar()->findChild<QLabel*>("Coverage")->text(),
                 "1 table, 0 of 5 cells described (0%); 1 page cannot be read");
        // Nothing can be written into it.
        const QByteArray before = m_window.text();
        // Called on the panel directly, past the empty grid: the commit itself has to refuse and
        // say so by returning false.
        QVERIFY(!panel.commit(0, "x"));
        QCOMPARE(m_window.text(), before);
    }

    void thePreviewShowsThePageAtTheCursorAndFollowsTheEdits()
    {
        ui::TForm1& form = *m_window.form;
        showActive();
        form.BitBtn8->click();
        doc::Page page = customerPage();
        page.description =
            "<img src=\"/etc/hostname\"><a href=\"https://example.invalid/\">a link</a>";
        setText(doc::renderPage(page) + doc::renderPage(ordersPage()));
        ui::DescribePanel& panel = *form.describePanel();
        panel.tabs()->setCurrentWidget(panel.preview());
        // Kept through all the changes below, so the preview has to refill this one document and
        // not put another in its place.
        QTextDocument* shown = panel.preview()->document();
        QTRY_VERIFY(shown->toPlainText().contains(qtext(CustomerPath)));
        QVERIFY(shown->toPlainText().contains("Size of the registration"));
        QVERIFY(shown->toPlainText().contains("a link"));
        // The grey page, as the saved file shows it.
        QVERIFY(shown->toHtml().contains("#c0c0c0", Qt::CaseInsensitive));
        // A click on a link in a page must not make the preview go there and lose the page.
        QVERIFY(!panel.preview()->openLinks());

        // Cell 0 of the page shown is its alias. No cursor moves, so the edit alone has to bring
        // the preview up to date.
        QVERIFY(panel.commit(0, "Buyers"));
        QTRY_VERIFY(shown->toPlainText().contains("Buyers"));
        // The other page, once the cursor is there.
        QTextCursor cursor = m_window.edit()->textCursor();
        cursor.movePosition(QTextCursor::End);
        m_window.edit()->setTextCursor(cursor);
        QTRY_VERIFY(shown->toPlainText().contains(qtext(OrdersPath)));
        // The preview holds one page at a time; the one before must be gone and not just have the
        // next added below it.
        QVERIFY(!shown->toPlainText().contains(qtext(CustomerPath)));
    }

    // The panel's index is kept up to date edit by edit. After each kind of edit it is compared
    // with a second one built afresh from the whole text, and any difference is an edit the index
    // followed wrongly.
    void theIndexKeepsUpWithEveryKindOfEditOfTheText()
    {
        ui::TForm1& form = *m_window.form;
        ui::DescribePanel& panel = *form.describePanel();
        // A failed check here leaves the lambda and not the test, so the later edits still run.
        // The name passed in tells which edit each failure belongs to.
        const auto expectUpToDate = [&](const char* after) {
            doc::DescribeIndex fresh;
            fresh.reset(doc::StringText(m_window.text().toStdString()));
            const doc::DescribeIndex& kept = panel.index();
            // Compared first, because the loop uses the same number for both indexes.
            QVERIFY2(kept.pageCount() == fresh.pageCount(), after);
            for (std::size_t i = 0; i < kept.pageCount(); ++i) {
                QVERIFY2(kept.page(i).start == fresh.page(i).start, after);
                QVERIFY2(kept.page(i).length == fresh.page(i).length, after);
                QVERIFY2(kept.page(i).described == fresh.page(i).described, after);
                QVERIFY2(kept.page(i).broken == fresh.page(i).broken, after);
            }
            QVERIFY2(kept.coverage().described == fresh.coverage().described, after);
        };
        doc::Page customer = customerPage();
        // Letters of two and four bytes, an entity and a line end of two characters: places where
        // counts of bytes, of UTF-16 units and of cursor positions part ways.
        customer.description = "Caf\xc3\xa9 \xf0\x9f\x98\x80 &nbsp;\r\nline";
        const std::string pages = doc::renderPage(customer) + doc::renderPage(ordersPage());
        // Not through setText(), whose call to sync() could hide an index that does not follow by
        // itself.
        m_window.edit()->setPlainText(qtext(pages));
        expectUpToDate("setPlainText");
        QTextCursor cursor(m_window.edit()->document());
        cursor.setPosition(40);
        cursor.insertText("typed\r\nover two lines \xf0\x9f\x98\x80");
        expectUpToDate("an insertion");
        cursor.setPosition(10);
        // The text must be longer than 3000 characters: Qt ignores a position out of range, the
        // selection would stay empty and the removal would take nothing.
        cursor.setPosition(3000, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        expectUpToDate("a removal across a page's start");
        m_window.edit()->undo();
        expectUpToDate("undo");
        m_window.edit()->redo();
        expectUpToDate("redo");
        // A pasted page, and one appended by the Open command's writer.
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(qtext(doc::renderPage(ordersPage())));
        expectUpToDate("a page pasted at the end");
        ui::EditDocument document(*m_window.edit());
        doc::appendPage(document, customerPage());
        expectUpToDate("a page appended");
        form.BitBtn2Click();
        expectUpToDate("Clear");
        QCOMPARE(panel.index().pageCount(), 0u);
        // Clear has to be one undoable edit. Taking it back brings several pages in at once, which
        // the index must find again.
        m_window.edit()->undo();
        expectUpToDate("Clear undone");
        QVERIFY(panel.index().pageCount() > 1);
    }

private:
    void showActive() { m_window.showActive(); }

    // Puts the cursor at the start, so the first page is the one at the cursor, and has the panel
    // catch up at once. Replacing the text this way also empties the undo history, so an undo in a
    // test cannot go back beyond this text.
    void setText(const std::string& text)
    {
        m_window.edit()->setPlainText(qtext(text));
        m_window.edit()->moveCursor(QTextCursor::Start);
        m_window.form->describePanel()->sync();
    }

    // Keys typed where the keyboard is, as a user types them: the first opens the editor.
    static void typeKeys(const QString& text)
    {
        // The focus widget is asked for again at each letter: the first may go to the grid and
        // open an editor, and the rest belong in that editor.
        for (const QChar c : text)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }

    // Holds the window under test. Its form changes with makeForm(), so a reference to the form is
    // good only until the next call.
    WindowHarness m_window;
};

} // namespace

// The class is local to this file, so this is how a runner gets at it. The object is the caller's
// to delete.
QObject* makeDescribeTest()
{
    return new TestDescribe;
}

#include "test_window_describe.moc"

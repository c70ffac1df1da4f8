// What desktop users expect of the window, beside its designed layout: the caption, the
// standard shortcuts, finding and zooming, the keyboard road to the work-area store, the
// focus after Clear, the view after Open, a minimum size, and dialogs that keep no history.
#include "FileContents.h"
#include "FindBar.h"
#include "Tests.h"
#include "WindowTesting.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeView>

namespace {

using namespace tabledoc;
using namespace tabledoc::ui::test;

// The fixed start of the window title. The tests add either "[*]" or " - name[*]" to it: Qt shows
// that placeholder as the mark of unsaved changes, and windowTitle() gives it back unreplaced.
const QString Caption = QStringLiteral(
    "Wizard for documentation of tables - Version: 1.0 - tabledoc, by its developers");

// Qt Test runs init() and cleanup() round each test and each data row, so nothing typed, saved or
// queued in one row reaches the next. setUp() does not make the form; each test asks for it with
// makeForm().
class TestDesktop : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_window.setUp(); }
    void cleanup() { m_window.tearDown(); }

    void captionNamesTheDocumentAndMarksChanges()
    {
        m_window.makeForm();
        ui::TForm1& form = *m_window.form;
        // The title is compared raw, placeholder included, so it is the same string with and
        // without changes. Whether the mark shows is a matter of isWindowModified(), checked
        // beside it.
        QCOMPARE(form.windowTitle(), Caption + "[*]");
        QVERIFY(!form.isWindowModified());

        QTest::keyClicks(m_window.edit(), "notes");
        QVERIFY(form.isWindowModified());
        const QString page = m_window.path("page.HTM");
        // The fake dialogs answer from lists, so an answer has to be queued before the command
        // that shows the dialog.
        m_window.dialogs->saveAnswers = {page};
        form.BitBtn4Click();
        QCOMPARE(form.windowTitle(), Caption + " - page.HTM[*]");
        QVERIFY(!form.isWindowModified());
        QCOMPARE(QString::fromStdString(form.documentFile()), page);

        // The Open command's save names its file too; the mark comes back with the next change.
        m_window.dialogs->openAnswers = {m_window.path("CUSTOMER.DBF")};
        // Qt takes a lone "[*]" for the change mark wherever it stands in the title, and a doubled
        // one for the literal characters. So "odd [*] name.HTM" must go into the title as "odd
        // [*][*] name.HTM", with the real placeholder after it.
        m_window.dialogs->saveAnswers = {m_window.path("odd [*] name.HTM")};
        form.BitBtn1Click();
        QCOMPARE(form.windowTitle(), Caption + " - odd [*][*] name.HTM[*]");
        QVERIFY(!form.isWindowModified());
        QTest::keyClicks(m_window.edit(), "x");
        QVERIFY(form.isWindowModified());
    }

    void shortcuts_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("effect");
        // Three places for the focus times four shortcuts make twelve rows. A text area, a line
        // edit and a button each handle keys in their own way, and the window has to answer the
        // shortcut whichever of them has the keyboard. The names are object names, looked up with
        // findChild().
        for (const char* focus : {"RichEdit1", "eDir", "BitBtn1"}) {
            QTest::addRow("Ctrl+O in %s", focus) << focus << QKeySequence("Ctrl+O") << "open";
            QTest::addRow("Ctrl+S in %s", focus) << focus << QKeySequence("Ctrl+S") << "save";
            QTest::addRow("Ctrl+Q in %s", focus) << focus << QKeySequence("Ctrl+Q") << "exit";
            QTest::addRow("Ctrl+F in %s", focus) << focus << QKeySequence("Ctrl+F") << "find";
        }
    }
    void shortcuts()
    {
        QFETCH(QString, focus);
        QFETCH(QKeySequence, keys);
        QFETCH(QString, effect);
        m_window.makeForm();
        ui::TForm1& form = *m_window.form;
        showActive();
        auto* target = form.findChild<QWidget*>(focus);
        target->setFocus();
        // The focus arrives through the event loop, so the test waits for it; keys sent too early
        // could go to another widget.
        QTRY_COMPARE(QApplication::focusWidget(), target);
        // An empty optional is a dialog the user cancels. The command ends there, and the test
        // needs no more than the record that the dialog was shown.
        if (effect == "open")
            m_window.dialogs->openAnswers = {std::nullopt};
        if (effect == "save")
            m_window.dialogs->saveAnswers = {std::nullopt};

        QTest::keySequence(QApplication::focusWidget(), keys);
        const auto& showings = m_window.dialogs->showings;
        if (effect == "open") {
            // Exactly one showing: a shortcut handled twice, by the focused widget and by the
            // window, would leave two.
            QCOMPARE(showings.size(), 1u);
            QCOMPARE(showings[0].mode, QFileDialog::AcceptOpen);
        } else if (effect == "save") {
            QCOMPARE(showings.size(), 1u);
            QCOMPARE(showings[0].mode, QFileDialog::AcceptSave);
        } else if (effect == "exit") {
            QVERIFY(!form.isVisible());
        } else {
            auto* bar = form.findChild<ui::FindBar*>("FindBar");
            QVERIFY(bar->isVisible());
            // The focus must move into the bar's text field, or the words to search for would be
            // typed into the document.
            QCOMPARE(QApplication::focusWidget(), bar->findText());
        }
    }

    void findBarFindsForwardAndBackRound()
    {
        m_window.makeForm();
        ui::TForm1& form = *m_window.form;
        showActive();
        m_window.edit()->setPlainText("alpha beta\r\nALPHA gamma\r\nalphabet");
        // Both places are noted before the bar first appears, to compare with after Ctrl+F.
        const QRect barPlace = form.Panel1->geometry();
        const QPoint editPlace = m_window.edit()->pos();
        QTest::keySequence(m_window.edit(), QKeySequence("Ctrl+F"));
        auto* bar = form.findChild<ui::FindBar*>("FindBar");
        QVERIFY(bar->isVisible());
        // Below the text, inside its panel: nothing designed moves.
        QCOMPARE(bar->parentWidget(), form.Panel2);
        QCOMPARE(form.Panel1->geometry(), barPlace);
        QCOMPARE(m_window.edit()->pos(), editPlace);
        QVERIFY(bar->geometry().top() >= m_window.edit()->geometry().bottom());

        QLineEdit* text = bar->findText();
        // Start and text together tell the three matches apart. A line end counts as one position
        // in the document, so "alpha" starts at 0, "ALPHA" at 10 + 1 = 11 and "alphabet" at 11 +
        // 11 + 1 = 23. The selected text keeps the document's letter case, not the case typed.
        const auto selection = [&] {
            const QTextCursor cursor = m_window.edit()->textCursor();
            return std::pair(cursor.selectionStart(), cursor.selectedText());
        };
        // Typing finds as it goes, any letter case.
        QTest::keyClicks(text, "alpha");
        // Five letters mean a search that grows five times, yet the match stays at 0. A search
        // that went on from behind the current match at each letter would have run on to a later
        // line.
        QCOMPARE(selection(), std::pair(0, QString("alpha")));
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(selection(), std::pair(11, QString("ALPHA")));
        bar->findNext();
        QCOMPARE(selection(), std::pair(23, QString("alpha")));
        // Round the end to the start, and back round the start to the end.
        bar->findNext();
        QCOMPARE(selection(), std::pair(0, QString("alpha")));
        // Shift+Return is the way back: from the match at 0 it goes round to the last, at 23. The
        // button below takes the same step once more, to 11.
        QTest::keyClick(text, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(selection(), std::pair(23, QString("alpha")));
        form.findChild<QToolButton*>("FindPrevious")->click();
        QCOMPARE(selection(), std::pair(11, QString("ALPHA")));

        // Text without a match is reported in the bar, and the last match, at 11, stays selected,
        // so the user does not lose the place.
        QTest::keyClicks(text, "zzz");
        QCOMPARE(form.findChild<QLabel*>("FindStatus")->text(), "Not found");
        QCOMPARE(selection(), std::pair(11, QString("ALPHA")));

        QTest::keyClick(text, Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), m_window.edit());
        // The layout is worked out again through the event loop once the bar is hidden, hence the
        // wait. The edit area must then fill the panel as it did before.
        QTRY_COMPARE(m_window.edit()->geometry(), form.Panel2->contentsRect());
        // Searching never changes the text.
        QCOMPARE(m_window.text(), QByteArray("alpha beta\r\nALPHA gamma\r\nalphabet"));
    }

    void zoomChangesOnlyTheEditArea()
    {
        m_window.makeForm();
        ui::TForm1& form = *m_window.form;
        showActive();
        m_window.edit()->setFocus();
        const QFont windowFont = form.font();
        const auto size = [&] { return m_window.edit()->font().pointSize(); };
        // Keys go to the widget that has the focus at that moment, as from a real keyboard. The
        // setFocus() above makes that the edit area.
        const auto press = [&](const char* keys) {
            QTest::keySequence(QApplication::focusWidget(), QKeySequence(keys));
        };
        QCOMPARE(size(), ui::EditPointSize);
        press("Ctrl++");
        QCOMPARE(size(), ui::EditPointSize + 1);
        // On many keyboards the plus sign is Shift and the equals key, so Ctrl with the unshifted
        // key has to enlarge too.
        press("Ctrl+=");
        QCOMPARE(size(), ui::EditPointSize + 2);
        press("Ctrl+-");
        QCOMPARE(size(), ui::EditPointSize + 1);
        press("Ctrl+0");
        QCOMPARE(size(), ui::EditPointSize);
        // Many more steps down than up so far, to run into the lower limit: the size must rest
        // there instead of sinking on. The loop after it does the same at the upper limit.
        for (int i = 0; i < 100; ++i)
            press("Ctrl+-");
        QCOMPARE(size(), ui::MinEditPointSize);
        for (int i = 0; i < 100; ++i)
            press("Ctrl++");
        QCOMPARE(size(), ui::MaxEditPointSize);
        QCOMPARE(form.font(), windowFont);
        // The line edit keeps its own 8 points. Comparing the form's font alone would miss a zoom
        // that reached the other widgets directly.
        QCOMPARE(form.findChild<QLineEdit*>("eDir")->font().pointSize(), 8);
    }

    void workAreaStoreFromTheKeyboard_data()
    {
        QTest::addColumn<bool>("byReturn");
        QTest::newRow("Return in the box") << true;
        QTest::newRow("Tab to the button, Space") << false;
    }
    void workAreaStoreFromTheKeyboard()
    {
        QFETCH(bool, byReturn);
        m_window.makeForm();
        ui::TForm1& form = *m_window.form;
        showActive();
        form.eDir->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), form.eDir);
        // The file is compared whole further down, so the box has to be empty before these keys.
        QTest::keyClicks(form.eDir, "/typed/area");
        if (byReturn) {
            QTest::keyClick(form.eDir, Qt::Key_Return);
        } else {
            QTest::keyClick(form.eDir, Qt::Key_Tab);
            // This fixes the tab order: the button comes directly after the box, and it accepts
            // the focus from Tab. A widget put between them would break this road.
            QCOMPARE(QApplication::focusWidget(), form.sbSalvar);
            QTest::keyClick(form.sbSalvar, Qt::Key_Space);
        }
        // Both roads must leave the same bytes, the path as typed and one CRLF line end, and a
        // store that succeeds shows no message.
        QCOMPARE(contents(ui::WorkAreaFile), QByteArray("/typed/area\r\n"));
        QVERIFY(m_window.dialogs->messages().isEmpty());
    }

    void ctrlZRightAfterClear()
    {
        m_window.makeForm();
        ui::TForm1& form = *m_window.form;
        showActive();
        // setPlainText() empties the undo history, so the only step Ctrl+Z can take back below is
        // the Clear itself. Clear therefore has to be an edit that can be undone; Qt's own clear()
        // on a text widget would drop the history.
        m_window.edit()->setPlainText("a page\r\n");
        // Clicked, the button has the keyboard, and Ctrl+Z would go to it.
        QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
        QCOMPARE(m_window.text(), QByteArray());
        QCOMPARE(QApplication::focusWidget(), m_window.edit());
        QTest::keySequence(QApplication::focusWidget(), QKeySequence("Ctrl+Z"));
        QCOMPARE(m_window.text(), QByteArray("a page\r\n"));
    }

    void openShowsTheStartOfTheNewPage_data()
    {
        QTest::addColumn<int>("linesBefore");
        QTest::addColumn<bool>("lineEnded");
        QTest::newRow("many lines before") << 300 << true;
        QTest::newRow("many lines, no final line end") << 300 << false;
        // With no lines and no unfinished text the document is empty, and the new page has to
        // start in its very first block.
        QTest::newRow("empty document") << 0 << true;
    }
    void openShowsTheStartOfTheNewPage()
    {
        QFETCH(int, linesBefore);
        QFETCH(bool, lineEnded);
        m_window.makeForm();
        showActive();
        QString before;
        for (int i = 0; i < linesBefore; ++i)
            before += QStringLiteral("line %1\n").arg(i);
        // An unfinished last line: the page must not be joined to it but start on a line of its
        // own.
        if (!lineEnded)
            before += "typed";
        m_window.edit()->setPlainText(before);
        // The cursor and the view start at the top, so with 300 lines before the page the window
        // has to scroll to show it.
        m_window.edit()->moveCursor(QTextCursor::Start);
        m_window.dialogs->openAnswers = {m_window.path("CUSTOMER.DBF")};
        // Open offers to save the new page. Cancelled, the save leaves the page in the edit area,
        // where the view is checked.
        m_window.dialogs->saveAnswers = {std::nullopt};
        m_window.form->BitBtn1Click();

        const int first = linesBefore + (lineEnded ? 0 : 1);
        const QTextCursor cursor = m_window.edit()->textCursor();
        QCOMPARE(cursor.blockNumber(), first);
        QCOMPARE(cursor.positionInBlock(), 0);
        QVERIFY(cursor.block().text().startsWith("<html>"));
        // The block under the top left corner of the view is the first line the user sees. It must
        // be the page's first line, not merely a view in which the page is somewhere visible.
        const QTextBlock top = m_window.edit()->cursorForPosition(QPoint(1, 1)).block();
        QCOMPARE(top.blockNumber(), first);
    }

    void windowNeverCutsOffTheWorkArea()
    {
        m_window.makeForm();
        ui::TForm1& form = *m_window.form;
        // A plain window state, because a maximized window takes its size from the screen and not
        // from resize().
        form.setWindowState(Qt::WindowNoState);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Far smaller than the contents allow: the window has to hold on to its minimum. The
        // window system may answer late, so the width is waited for.
        form.resize(200, 80);
        QTRY_VERIFY(form.width() >= form.minimumSizeHint().width());
        const QRect button = form.sbSalvar->geometry();
        QVERIFY(form.Panel1->contentsRect().contains(button));
        QVERIFY(form.Panel1->contentsRect().contains(form.eDir->geometry()));
        // The designed place, unmoved by the narrow window. The button's right edge is at 668 + 23
        // = 691, so the panel can never be narrower than that.
        QCOMPARE(button, QRect(668, 16, 23, 22));
        QVERIFY(form.RichEdit1->height() > 0);
    }

    void dialogsKeepNoHistory()
    {
        // main() pointed the configuration folder at a folder of its own.
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        QVERIFY(!config.isEmpty());
        m_window.makeForm();
        auto* open = m_window.form->findChild<QFileDialog*>("OpenDialog1");
        open->setDirectory(m_window.folder());
        open->show();
        QVERIFY(QTest::qWaitForWindowExposed(open));
        open->hide();
        // Qt's file dialog writes its settings when it is destroyed, so the form is closed before
        // the folder is looked at.
        m_window.closeForm();
        QVERIFY(!QFileInfo::exists(config + "/QtProject.conf"));
        // The folder has to stay entirely empty, which also catches a settings file under another
        // name.
        QCOMPARE(QDir(config).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        // /dev/null is not a folder, so no settings file can ever be created under it.
        QVERIFY(QSettings(QSettings::UserScope, "QtProject").fileName().startsWith("/dev/null/"));
    }

    void dialogsOpenLargeEnoughForTheirColumns()
    {
        m_window.makeForm();
        for (const char* name : {"OpenDialog1", "SaveDialog1"}) {
            auto* dialog = m_window.form->findChild<QFileDialog*>(name);
            dialog->setViewMode(QFileDialog::Detail);
            dialog->setDirectory(m_window.folder());
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            // Qt's own file dialog gives its detail list this object name. A native dialog of the
            // platform has no such child, and the test would stop at the next line.
            auto* view = dialog->findChild<QTreeView*>("treeView");
            QVERIFY(view && view->isVisible());
            // Name, size, type and date, side by side without scrolling.
            QCOMPARE(view->header()->count(), 4);
            // The columns get their widths after the dialog is laid out and the folder is read,
            // hence the wait.
            QTRY_VERIFY(view->header()->length() <= view->viewport()->width());
            for (int section = 0; section < 4; ++section)
                QVERIFY(!view->header()->isSectionHidden(section));
            QVERIFY(dialog->width() >= 700);
            dialog->hide();
        }
    }

private:
    void showActive() { m_window.showActive(); }

    WindowHarness m_window;
};

} // namespace

// The object has no parent, so it belongs to the caller.
QObject* makeDesktopTest()
{
    return new TestDesktop;
}

#include "test_window_desktop.moc"

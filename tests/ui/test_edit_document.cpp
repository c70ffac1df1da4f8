// The edit area as a document: the append rules, the saved bytes, undo.
#include "Document.h"
#include "EditDocument.h"
#include "MemoryDocument.h"
#include "Tests.h"

#include <QPlainTextEdit>
#include <QTest>

namespace {

using tabledoc::doc::AppendScope;
using tabledoc::doc::MemoryDocument;
using tabledoc::ui::EditDocument;

// Each case lays an EditDocument over a bare QPlainTextEdit, changes the text through keys or
// appends, and reads the bytes back with text(). No window takes part, so a failure here lies
// below the form.
class TestEditDocument : public QObject
{
    Q_OBJECT

private slots:
    // A row holds what is in the document beforehand and the texts appended to it. The expected
    // bytes are not in the row, because the test takes them from a MemoryDocument given the same
    // calls.
    void appendsLikeMemoryDocument_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QList<QByteArray>>("lines");

        using Lines = QList<QByteArray>;
        QTest::newRow("empty document") << QByteArray() << Lines{"A", "B"};
        // Text without a line end gets CR LF before each append and none after the last, so this
        // row ends as "typed\r\nA\r\nB".
        QTest::newRow("typed without line end") << QByteArray("typed") << Lines{"A", "B"};
        QTest::newRow("typed with line end") << QByteArray("typed\r\n") << Lines{"A"};
        QTest::newRow("blank line typed") << QByteArray("\r\n") << Lines{"A"};
        QTest::newRow("CR LF inside a text") << QByteArray() << Lines{"A\r\nB\r\nC", "D"};
        QTest::newRow("CR LF inside, after typing") << QByteArray("x") << Lines{"A\r\nB", "C"};
        QTest::newRow("empty lines") << QByteArray() << Lines{"", "", "A"};
        QTest::newRow("empty line after typing") << QByteArray("x") << Lines{"", "y"};
        QTest::newRow("line end ending a text") << QByteArray("x") << Lines{"a\r\n", "b"};
        // The literal is split because a hex escape takes in as many hex digits as follow, and the
        // "e" of "es" is one.
        QTest::newRow("non-ASCII") << QByteArray("Observa\xC3\xA7\xC3\xB5"
                                                 "es\r\n")
                                   << Lines{"Descri\xC3\xA7\xC3\xA3o", "\xC3\x91"};
        // Qt's toPlainText() turns a no-break space into a plain one, so text() must not lose it
        // that way.
        QTest::newRow("no-break space kept") << QByteArray()
                                             << Lines{"a\xC2\xA0"
                                                      "b"};
    }
    void appendsLikeMemoryDocument()
    {
        QFETCH(QByteArray, before);
        QFETCH(QList<QByteArray>, lines);
        MemoryDocument expected;
        expected.setText(before.toStdString());
        for (const QByteArray& line : lines)
            expected.appendLine(line.toStdString());
        // Line by line, and as one run that goes in at its end.
        for (const bool inOneRun : {false, true}) {
            // A new widget for each pass, or the second would append to the result of the first.
            QPlainTextEdit edit;
            edit.setPlainText(QString::fromUtf8(before));
            EditDocument document(edit);
            if (inOneRun)
                document.beginAppending();
            for (const QByteArray& line : lines)
                document.appendLine(line.toStdString());
            if (inOneRun)
                document.endAppending();
            QCOMPARE(document.text(), QByteArray::fromStdString(expected.text()));
        }
    }

    // The widget holds paragraph and line separators rather than CR LF, so text() has to turn both
    // kinds into the two bytes.
    void typedLineEndsAreSavedAsCrLf()
    {
        QPlainTextEdit edit;
        EditDocument document(edit);
        QTest::keyClicks(&edit, QStringLiteral("ab"));
        QTest::keyClick(&edit, Qt::Key_Return);
        QTest::keyClicks(&edit, QStringLiteral("cd"));
        // Shift+Return puts a line separator inside the paragraph: a line end all the same.
        QTest::keyClick(&edit, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(&edit, QStringLiteral("ef"));
        QCOMPARE(document.text(), QByteArray("ab\r\ncd\r\nef"));
        document.appendLine("X");
        QCOMPARE(document.text(), QByteArray("ab\r\ncd\r\nef\r\nX"));
    }

    void aBracketedRunIsOneUndoStep()
    {
        QPlainTextEdit edit;
        EditDocument document(edit);
        QTest::keyClicks(&edit, QStringLiteral("notes"));
        {
            // The scope's end closes the run, so the text is read after the brace and not inside
            // it.
            const AppendScope page(document);
            document.appendLine("one");
            document.appendLine("two\r\nthree");
        }
        QCOMPARE(document.text(), QByteArray("notes\r\none\r\ntwo\r\nthree"));
        // One undo takes back the three appended lines and the line end put after "notes", but
        // leaves the typing before them.
        edit.undo();
        QCOMPARE(document.text(), QByteArray("notes"));
    }

    void aRunOfPagesShowsEachAsItEndsAndIsOneUndoStep()
    {
        QPlainTextEdit edit;
        EditDocument document(edit);
        QTest::keyClicks(&edit, QStringLiteral("notes"));
        {
            // The outer scope joins the pages into one undo step, while the end of an inner scope
            // puts its own page into the widget.
            const AppendScope run(document);
            {
                const AppendScope page(document);
                document.appendLine("one");
            }
            // In as soon as its page ends, so a long run's time is spent as it goes.
            QCOMPARE(document.text(), QByteArray("notes\r\none"));
            // Declared after the outer scope, so it is destroyed first: the page ends before the
            // run does.
            const AppendScope page(document);
            document.appendLine("two");
        }
        QCOMPARE(document.text(), QByteArray("notes\r\none\r\ntwo"));
        edit.undo();
        QCOMPARE(document.text(), QByteArray("notes"));
    }

    // QPlainTextEdit::clear() would drop the undo history, so the document has to empty the widget
    // in a way that undo can take back.
    void clearCanBeUndone()
    {
        QPlainTextEdit edit;
        EditDocument document(edit);
        document.appendLine("kept");
        document.clear();
        QCOMPARE(document.text(), QByteArray());
        edit.undo();
        QCOMPARE(document.text(), QByteArray("kept\r\n"));
    }
};

} // namespace

// The class is hidden in the unnamed namespace, so main() gets it through this function. The
// caller owns the object.
QObject* makeEditDocumentTest()
{
    return new TestEditDocument;
}

#include "test_edit_document.moc"

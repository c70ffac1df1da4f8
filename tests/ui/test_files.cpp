// Reading the work-area file and writing whole files without ever leaving half a file.
#include "FileHelpers.h"
#include "FileStore.h"
#include "Tests.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace tabledoc::ui;

// Whether this process can write into a folder despite its permission bits (the superuser).
bool writesIgnoringPermissions(const QString& folder)
{
    // Tries a real write, because permission bits do not bind the superuser. The probe file is
    // removed again, so later listings of the folder are not affected.
    QFile probe(folder + "/probe");
    const bool written = probe.open(QIODevice::WriteOnly);
    if (written)
        probe.remove();
    return written;
}

// Each test works in its own temporary folder, made by init() and removed by cleanup(), which
// QTest runs around every test and every data row. The write tests compare folder listings as well
// as contents, so a leftover temporary file makes them fail.
class TestFiles : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup()
    {
        // Removing entries needs write permission on the folder that holds them. The "locked"
        // subfolder of the failure test may stay read-only: it is empty, so only its parent's
        // permissions count.
        QFile::setPermissions(m_dir->path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_dir.reset();
    }

    void splitsLines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("lines");

        // A line end closes a line and does not open another: no bytes give no lines, a lone CR LF
        // gives one empty line, and "a\nb\n" gives two lines, not three.
        QTest::newRow("empty file") << QByteArray() << QStringList();
        QTest::newRow("only CR LF") << QByteArray("\r\n") << QStringList{""};
        QTest::newRow("no line end") << QByteArray("C:\\WORK") << QStringList{"C:\\WORK"};
        QTest::newRow("CR LF") << QByteArray("C:\\WORK\r\n") << QStringList{"C:\\WORK"};
        QTest::newRow("LF") << QByteArray("a\nb\n") << QStringList{"a", "b"};
        QTest::newRow("CR") << QByteArray("a\rb") << QStringList{"a", "b"};
        QTest::newRow("empty line between")
            << QByteArray("a\r\n\r\nb") << QStringList{"a", "", "b"};
        // Only CR followed by LF counts as one line end. In the reverse order they are two, with
        // an empty line between them.
        QTest::newRow("LF then CR") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
        // The mark must be dropped, or it would become part of the first line and spoil the path
        // in it.
        QTest::newRow("byte-order mark")
            << QByteArray("\xEF\xBB\xBF/work\r\n") << QStringList{"/work"};
        QTest::newRow("UTF-8") << QByteArray("/dados/\xC3\xA1rea\r\n")
                               << QStringList{QStringLiteral("/dados/\u00E1rea")};
    }
    void splitsLines()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, lines);
        QStringList split;
        for (const std::string& line : splitLines(text.toStdString()))
            split.append(QString::fromStdString(line));
        QCOMPARE(split, lines);
    }

    void writeNewCreatesTheExactFile()
    {
        const QString path = m_dir->filePath("page.HTM");
        // Fixes the mask so that the permission check below does not depend on who runs the test:
        // 0666 without 022 is 0644, readable by others. It is put back before the first check,
        // since a failed check leaves the function.
        const mode_t before = ::umask(022);
        const NewFile result = writeNew(path.toStdString(), "<html>\r\n</html>\r\n");
        ::umask(before);
        QCOMPARE(result, NewFile::Written);
        QCOMPARE(contents(path), QByteArray("<html>\r\n</html>\r\n"));
        // The usual permissions of a new file, not those of a private temporary one.
        QVERIFY(QFileInfo(path).permissions().testFlag(QFile::ReadOther));
        // Hidden entries are listed too, so a temporary file with a leading dot would show.
        QCOMPARE(
            QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"page.HTM"});
    }

    void writeNewNeverReplaces_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("regular file") << "file";
        // The link's target does not exist, so a test for existence that follows links would call
        // the name free.
        QTest::newRow("dangling symbolic link") << "link";
        QTest::newRow("folder") << "folder";
    }
    void writeNewNeverReplaces()
    {
        QFETCH(QString, kind);
        const QString path = m_dir->filePath("taken.HTM");
        if (kind == "file")
            put(path, "old");
        else if (kind == "link")
            QVERIFY(QFile::link(m_dir->filePath("nowhere"), path));
        else
            QVERIFY(QDir(m_dir->path()).mkdir("taken.HTM"));
        // QDir::System is needed for the dangling link, which Qt leaves out of the listing
        // otherwise.
        const QStringList entries =
            QDir(m_dir->path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

        // A taken name is an ordinary result, not a FileError.
        QCOMPARE(writeNew(path.toStdString(), "new"), NewFile::Exists);
        if (kind == "file")
            QCOMPARE(contents(path), QByteArray("old"));
        // For the link this also shows that its target "nowhere" was not created by writing
        // through it.
        QCOMPARE(
            QDir(m_dir->path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            entries);
    }

    void writeReplacingReplacesWhole()
    {
        const QString path = m_dir->filePath("page.HTM");
        // The old content is 25 bytes and the new one 3, so writing over it without cutting the
        // rest would leave a visible tail.
        put(path, "a much longer old content");
        writeReplacing(path.toStdString(), "new");
        QCOMPARE(contents(path), QByteArray("new"));
        // Empty content must leave an empty file, which contents() tells apart from a missing one.
        writeReplacing(path.toStdString(), {});
        QCOMPARE(contents(path), QByteArray());
    }

    void failuresLeaveFilesAsTheyWere_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("exclusive");
        for (const bool exclusive : {false, true}) {
            const char* how = exclusive ? "new: " : "replacing: ";
            QTest::addRow("%sfolder does not exist", how) << "missing" << exclusive;
            QTest::addRow("%sfolder is a file", how) << "through file" << exclusive;
            QTest::addRow("%sread-only folder", how) << "read-only folder" << exclusive;
        }
        // These rows are for replacing only: with the name taken, writeNew returns Exists and does
        // not throw.
        QTest::newRow("replacing: read-only file") << "read-only file" << false;
        QTest::newRow("replacing: name of a folder") << "folder" << false;
    }
    void failuresLeaveFilesAsTheyWere()
    {
        QFETCH(QString, place);
        QFETCH(bool, exclusive);
        const QDir root(m_dir->path());
        QString path;
        // This is what contents() returns for a file it cannot open, so the final comparison also
        // holds for rows that start without a file.
        QByteArray old = "<missing>";
        if (place == "missing") {
            path = root.filePath("missing/page.HTM");
        } else if (place == "through file") {
            put(root.filePath("plain"), "x");
            path = root.filePath("plain/page.HTM");
        } else if (place == "read-only folder") {
            QVERIFY(root.mkdir("locked"));
            QVERIFY(
                QFile::setPermissions(root.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner));
            if (writesIgnoringPermissions(root.filePath("locked")))
                QSKIP("this user writes into read-only folders");
            path = root.filePath("locked/page.HTM");
        } else if (place == "read-only file") {
            path = root.filePath("page.HTM");
            old = "old";
            put(path, old);
            // The folder stays writable, so the system would allow a rename over this file. The
            // row expects a FileError all the same.
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadOther));
        } else {
            path = root.filePath("page.HTM");
            QVERIFY(root.mkdir("page.HTM"));
        }
        // Taken after the setup, so any difference later comes from the write.
        const QStringList entries =
            root.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        try {
            if (exclusive)
                writeNew(path.toStdString(), "new");
            else
                writeReplacing(path.toStdString(), "new");
            // Also reached if writeNew returns a result, even Exists, where an exception is
            // expected.
            QFAIL("the write did not fail");
        } catch (const FileError& failure) {
            // Only the start is compared, as the reason after the path may differ from row to row.
            QVERIFY(QString::fromUtf8(failure.what()).startsWith("Cannot create file " + path));
        }
        // A folder has no bytes to compare, so that row relies on the listing.
        if (place != "folder")
            QCOMPARE(contents(path), old);
        QCOMPARE(root.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace

// The object has no parent, so the caller must delete it.
QObject* makeFilesTest()
{
    return new TestFiles;
}

#include "test_files.moc"

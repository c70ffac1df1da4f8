// What the tests of the real TForm1 share: sample tables in memory, the page the writers make
// of them, and a window in a fresh current folder with its dialogs answered by the test.
#pragma once

#include "Document.h"
#include "EditDocument.h"
#include "Engine.h"
#include "FakeDialogs.h"
#include "MemoryDocument.h"
#include "MemoryTable.h"
#include "PageWriter.h"
#include "TTable.h"
#include "Unit1.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace tabledoc::ui::test {

inline const QString CannotContinue = QStringLiteral("It is not possible to continue. verify!");
inline const QString NameInUse = QStringLiteral("A file already exists with that name.");

inline data::MemoryTable customerTable()
{
    data::MemoryTable table;
    table.fields = {data::makeField(1, "CODE", data::fldFLOAT, 5),
                    data::makeField(2, "NAME", data::fldZSTRING, 40),
                    data::makeField(3, "BIRTH", data::fldDATE, 0)};
    return table;
}

inline data::MemoryTable orderTable()
{
    data::MemoryTable table;
    table.fields = {data::makeField(1, "NUMBER", data::fldINT32, 4),
                    data::makeField(2, "PRICE", data::fldBCD, 17, 2)};
    return table;
}

/// The page the writers themselves make of table at path, after before.
inline QByteArray expectedPage(const QByteArray& before, const std::string& path,
                               const data::MemoryTable& table)
{
    doc::MemoryDocument document;
    document.setText(before.toStdString());
    doc::WritePageOpening(document, path);
    data::TTable source(data::memoryTableFactory(table));
    source.setTableName(path);
    doc::DocumentTable(source, document);
    return QByteArray::fromStdString(document.text());
}

inline QByteArray expectedPage(const QByteArray& before, const QString& path,
                               const data::MemoryTable& table)
{
    return expectedPage(before, path.toStdString(), table);
}

/// Opens the table kept for a path; any other path is not a table.
inline data::CursorFactory tablesByPath(std::map<std::string, data::MemoryTable> tables)
{
    return [tables = std::move(tables)](const std::string& path, data::PasswordKeeper* ask) {
        const auto found = tables.find(path);
        if (found == tables.end())
            throw data::EngineError(data::Status::UnknownFormat, path + " is not a table");
        return data::memoryTableFactory(found->second)(path, ask);
    };
}

/// Whether reports is the one general error report of a file that could not be written: the
/// window's message, then the report's period or the reason the file library gives.
inline bool isCannotCreate(const QStringList& reports, const QString& target)
{
    if (reports.size() != 1) {
        qWarning() << "reports:" << reports;
        return false;
    }
    const QString& report = reports.first();
    const QString message = QStringLiteral("Cannot create file ") + target;
    const bool ok = report == message + '.' || report.startsWith(message + ": ");
    if (!ok)
        qWarning() << "report:" << report;
    return ok;
}

/// A file URL made from a path's bytes, as a file manager sends it.
inline QUrl urlOfBytes(const std::string& path)
{
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
}

inline std::unique_ptr<QMimeData> filesMime(const QList<QUrl>& urls)
{
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls(urls);
    return mime;
}

/// A drag over target and a drop there, as the desktop delivers them; whether it was taken.
inline bool dropOnto(QWidget* target, const QMimeData* mime)
{
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

/// A TForm1 made in a fresh temporary current folder, its dialogs answered by the test.
class WindowHarness
{
public:
    /// For a test's init(): the folder, made current.
    void setUp()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_oldCurrent = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir->path()));
    }
    /// For a test's cleanup(): fails the test when a dialog was shown that it had not
    /// answered.
    void tearDown()
    {
        closeForm();
        QDir::setCurrent(m_oldCurrent);
        m_dir.reset();
        const QStringList unanswered = std::exchange(m_unanswered, {});
        QVERIFY2(unanswered.isEmpty(), qPrintable("not answered: " + unanswered.join(", ")));
    }

    /// Destroys the window, keeping what its dialogs were asked and could not answer.
    void closeForm()
    {
        if (dialogs)
            m_unanswered += dialogs->unexpected;
        dialogs = nullptr;
        form.reset();
    }

    void makeForm(data::CursorFactory factory = data::memoryTableFactory(customerTable()))
    {
        closeForm();
        auto fake = std::make_unique<FakeDialogs>();
        dialogs = fake.get();
        form = std::make_unique<TForm1>(std::move(fake), std::move(factory));
    }
    /// The window as the program makes it: real dialogs, reading real table files.
    void makeFormWithRealDialogs()
    {
        closeForm();
        form = std::make_unique<TForm1>();
    }
    void makeFormReadingFiles()
    {
        closeForm();
        auto fake = std::make_unique<FakeDialogs>();
        dialogs = fake.get();
        form = std::make_unique<TForm1>(std::move(fake));
    }

    /// Shows the window and waits until it is the active one, for its shortcuts.
    void showActive()
    {
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    /// The path of name in the folder.
    QString path(const QString& name) const { return m_dir->filePath(name); }
    QString folder() const { return m_dir->path(); }

    QPlainTextEdit* edit() const { return form->RichEdit1; }
    QByteArray text() const { return EditDocument(*edit()).text(); }

    std::unique_ptr<TForm1> form;
    FakeDialogs* dialogs = nullptr;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldCurrent;
    QStringList m_unanswered;
};

} // namespace tabledoc::ui::test

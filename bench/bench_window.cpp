// The window's own costs: appending a page to an edit area that already holds many, saving a
// large document, and the Describe panel's grid.
#include "DescribeIndex.h"
#include "DescribeModels.h"
#include "DescribePanel.h"
#include "Dialogs.h"
#include "Document.h"
#include "MemoryDocument.h"
#include "MemoryTable.h"
#include "Page.h"
#include "PageWriter.h"
#include "SampleDictionary.h"
#include "SampleFields.h"
#include "TTable.h"
#include "TablePage.h"
#include "Unit1.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace tabledoc;
using test::tableOf;

const QString TablePath = QStringLiteral("/home/user/tables/CUSTOMER.DBF");

void startApplication()
{
    static int argc = 1;
    static char name[] = "tabledoc_bench";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: at exit, after the benchmarks, Qt's own globals may already be gone.
    [[maybe_unused]] static const auto* application = new QApplication(argc, argv);
}

// Answers the open dialog with the table and the save dialog with saveTo (empty: cancel).
class BenchDialogs : public ui::Dialogs
{
public:
    QString saveTo;
    /// What the Load dialog answers.
    QString loadFrom;
    /// What the open dialog answers; the one table when empty.
    QStringList chosen;

    std::optional<QString> chooseFile(QFileDialog& dialog) override
    {
        if (dialog.acceptMode() == QFileDialog::AcceptOpen)
            return loadFrom.isEmpty() ? TablePath : loadFrom;
        if (saveTo.isEmpty())
            return std::nullopt;
        return saveTo;
    }
    std::optional<QStringList> chooseFiles(QFileDialog&) override
    {
        if (chosen.isEmpty())
            return QStringList{TablePath};
        return chosen;
    }
    void showError(QWidget*, const QString&, const QString&, const QString&) override
    {
        failed = true;
    }
    void showReport(QWidget*, const QString&) override { failed = true; }
    void showInformation(QWidget*, const QString&) override {}
    std::optional<std::string> askPassword(QWidget*, const QString&, int) override
    {
        return std::nullopt;
    }
    ui::SaveChoice askSaveChanges(QWidget*) override { return ui::SaveChoice::Discard; }
    ui::SaveChoice askSaveBeforeLoad(QWidget*) override { return ui::SaveChoice::Discard; }
    bool confirmUpdate(QWidget*, const QString&, const QString&, bool canApply) override
    {
        return canApply;
    }
    bool askDropDescriptions(QWidget*, int) override { return true; }
    bool offerImport(QWidget*, int, const QString&) override { return false; }
    bool askReplace(QWidget*, const QString&) override { return true; }
    bool askReplaceWithEmpty(QWidget*, const QString&) override { return true; }
    std::unique_ptr<ui::Progress> startProgress(QWidget*, int) override { return nullptr; }

    bool failed = false;
};

struct Window
{
    BenchDialogs* dialogs;
    std::unique_ptr<ui::TForm1> form;
};

Window makeWindow(int fields = 255)
{
    startApplication();
    auto dialogs = std::make_unique<BenchDialogs>();
    Window window{dialogs.get(), nullptr};
    window.form =
        std::make_unique<ui::TForm1>(std::move(dialogs), data::memoryTableFactory(tableOf(fields)));
    window.form->show();
    QApplication::processEvents();
    return window;
}

void BM_AppendPage(benchmark::State& state)
{
    Window window = makeWindow();
    QTextDocument& text = *window.form->RichEdit1->document();
    for (int i = 0; i < state.range(0); ++i)
        window.form->BitBtn1Click();
    const int blocks = text.blockCount();
    for (auto _ : state) {
        window.form->BitBtn1Click();
        state.PauseTiming();
        QApplication::processEvents();
        text.undo();
        state.ResumeTiming();
    }
    if (window.dialogs->failed || text.blockCount() != blocks)
        state.SkipWithError("the page was not appended and taken back");
    state.counters["doc_MB"] = static_cast<double>(text.characterCount()) / 1e6;
}
BENCHMARK(BM_AppendPage)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The Open command given many small tables at once: each documented and appended in one run,
// one insertion at its end.
void BM_OpenTables(benchmark::State& state)
{
    Window window = makeWindow(8);
    // Files that exist, as the dialog gives them; the tables themselves come from memory.
    QTemporaryDir dir;
    for (int i = 0; i < state.range(0); ++i) {
        window.dialogs->chosen.append(dir.filePath(QStringLiteral("T%1.DBF").arg(i)));
        QFile(window.dialogs->chosen.last()).open(QIODevice::WriteOnly);
    }
    QTextDocument& text = *window.form->RichEdit1->document();
    int made = 0;
    for (auto _ : state) {
        window.form->BitBtn1Click();
        state.PauseTiming();
        made = text.characterCount();
        QApplication::processEvents();
        text.undo();
        state.ResumeTiming();
    }
    if (window.dialogs->failed || !text.isEmpty() || made < 1000 * state.range(0))
        state.SkipWithError("the pages were not appended and taken back");
    state.counters["doc_MB"] = static_cast<double>(made) / 1e6;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenTables)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_Save10MB(benchmark::State& state)
{
    Window window = makeWindow();
    QTemporaryDir dir;
    window.dialogs->saveTo = dir.filePath("page.HTM");
    doc::MemoryDocument one;
    doc::WritePageOpening(one, TablePath.toStdString());
    data::TTable table(data::memoryTableFactory(tableOf(255)));
    table.setTableName(TablePath.toStdString());
    doc::DocumentTable(table, one);
    const std::size_t pageBytes = one.text().size();
    const std::size_t pages = (10'000'000 + pageBytes - 1) / pageBytes;
    {
        // Filled without saving each page; the Open command's own save is not measured here.
        const QString saveTo = window.dialogs->saveTo;
        window.dialogs->saveTo.clear();
        for (std::size_t i = 0; i < pages; ++i)
            window.form->BitBtn1Click();
        window.dialogs->saveTo = saveTo;
    }
    const auto bytes = static_cast<std::int64_t>(pages * pageBytes);
    for (auto _ : state)
        window.form->BitBtn4Click();
    if (window.dialogs->failed || QFileInfo(window.dialogs->saveTo).size() != bytes)
        state.SkipWithError("the document was not saved whole");
    state.SetBytesProcessed(bytes * state.iterations());
}
BENCHMARK(BM_Save10MB)->Unit(benchmark::kMillisecond);

// A dictionary of pages of 255 fields each, every cell filled in, in a file: 1,000 pages are
// about 65 MB.
QString dictionaryFile(const QTemporaryDir& dir, int pages)
{
    data::TTable table(data::memoryTableFactory(tableOf(255)));
    const core::Documented documented = core::documentTableFile(table, TablePath.toStdString());
    std::string text;
    for (int i = 0; i < pages; ++i)
        text += doc::renderPage(test::describedPage(*documented.page, static_cast<std::size_t>(i)));
    const QString path = dir.filePath(QStringLiteral("dictionary.html"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()))
        return {};
    return path;
}

// The Load command: the file read, its text put into the edit area whole.
void BM_LoadDictionary(benchmark::State& state)
{
    Window window = makeWindow();
    QTemporaryDir dir;
    window.dialogs->loadFrom = dictionaryFile(dir, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        window.form->BitBtn6Click();
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    const qint64 bytes = QFileInfo(window.dialogs->loadFrom).size();
    if (window.dialogs->failed || window.form->RichEdit1->document()->isModified() ||
        window.form->RichEdit1->document()->characterCount() < bytes / 2)
        state.SkipWithError("the dictionary was not loaded");
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_LoadDictionary)->Arg(1000)->Unit(benchmark::kMillisecond);

// The floor that Qt sets: setPlainText of the same text, already decoded, into the same edit
// area.
void BM_SetPlainText(benchmark::State& state)
{
    Window window = makeWindow();
    QTemporaryDir dir;
    QFile file(dictionaryFile(dir, static_cast<int>(state.range(0))));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no dictionary");
        return;
    }
    const QString text = QString::fromUtf8(file.readAll());
    for (auto _ : state) {
        window.form->RichEdit1->setPlainText(text);
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SetPlainText)->Arg(1000)->Unit(benchmark::kMillisecond);

// The text's cursor put at position, the Describe panel brought in line at once.
void moveCursor(ui::TForm1& form, std::size_t position)
{
    QTextCursor cursor = form.RichEdit1->textCursor();
    cursor.setPosition(static_cast<int>(position));
    form.RichEdit1->setTextCursor(cursor);
    form.describePanel()->sync();
}

// One cell committed in the grid into a document of 1,000 described pages of 255 fields: the
// text's edit, the index reading the page again, the grid's row and the coverage following.
void BM_GridCommit(benchmark::State& state)
{
    Window window = makeWindow();
    ui::TForm1& form = *window.form;
    data::TTable table(data::memoryTableFactory(tableOf(255)));
    const core::Documented documented = core::documentTableFile(table, TablePath.toStdString());
    std::string text;
    for (int i = 0; i < state.range(0); ++i)
        text += doc::renderPage(test::describedPage(*documented.page, static_cast<std::size_t>(i)));
    form.RichEdit1->setPlainText(QString::fromStdString(text));
    // Shown without keeping it in the user's settings.
    ui::DescribePanel& panel = *form.describePanel();
    panel.show();
    const std::size_t page = static_cast<std::size_t>(state.range(0)) / 2;
    moveCursor(form, panel.index().cellStart({page, 100}));
    QApplication::processEvents();
    const std::size_t described = panel.index().coverage().described;
    int round = 0;
    for (auto _ : state) {
        panel.commit(100, (++round % 2) != 0 ? QStringLiteral("Customer number, first part")
                                             : QStringLiteral("Customer number, second part"));
        panel.sync();
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    const QString shown =
        panel.gridModel()->index(100, ui::GridModel::Description).data(Qt::EditRole).toString();
    if (window.dialogs->failed || panel.shownPage() != page || !shown.startsWith("Customer") ||
        panel.index().coverage().described < described)
        state.SkipWithError("the cell was not written and shown");
    state.counters["doc_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_GridCommit)->Arg(1000)->Unit(benchmark::kMillisecond);

// The grid filled for the page at the cursor: the cursor moved to a page of 255 fields, every
// cell empty, from another such page; the page read from the text and put into the grid, the
// page list's current row and the grid's following it.
void BM_GridShowPage(benchmark::State& state)
{
    Window window = makeWindow();
    ui::TForm1& form = *window.form;
    data::TTable table(data::memoryTableFactory(tableOf(static_cast<int>(state.range(0)))));
    const core::Documented documented = core::documentTableFile(table, TablePath.toStdString());
    const std::string page = doc::renderPage(*documented.page);
    // Enough pages that none of them is still at hand from reading the text in.
    std::string text;
    for (int i = 0; i < 8; ++i)
        text += page;
    form.RichEdit1->setPlainText(QString::fromStdString(text));
    ui::DescribePanel& panel = *form.describePanel();
    panel.show();
    QApplication::processEvents();
    const std::size_t starts[] = {panel.index().page(0).start, panel.index().page(1).start};
    int round = 0;
    for (auto _ : state) {
        // The edit area's own move of its cursor is not the grid's.
        state.PauseTiming();
        QTextCursor cursor = form.RichEdit1->textCursor();
        cursor.setPosition(static_cast<int>(starts[++round % 2]));
        form.RichEdit1->setTextCursor(cursor);
        state.ResumeTiming();
        panel.sync();
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    if (panel.gridModel()->rowCount() != static_cast<int>(state.range(0)) + 2 ||
        panel.shownPage() > 1)
        state.SkipWithError("the page was not shown in the grid");
}
BENCHMARK(BM_GridShowPage)->Arg(255)->Unit(benchmark::kMicrosecond);

} // namespace

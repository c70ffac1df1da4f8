// Reading a dictionary back, and updating one whose tables did not change.
#include "CommandLine.h"
#include "Dictionary.h"
#include "DictionaryTables.h"
#include "DictionaryUpdate.h"
#include "EngineTables.h"
#include "MemoryTable.h"
#include "Page.h"
#include "Passwords.h"
#include "Process.h"
#include "SampleDictionary.h"
#include "SampleFields.h"
#include "TTable.h"
#include "TablePage.h"
#include "TestFiles.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tabledoc;

// The page BM_WritePage writes: a table of FIELD1, FIELD2, ... with every cell empty.
std::string pageText(int fields)
{
    data::TTable table(data::memoryTableFactory(test::tableOf(fields)));
    const core::Documented documented =
        core::documentTableFile(table, "/home/user/tables/CUSTOMER.DBF");
    return doc::renderPage(*documented.page);
}

void BM_ParsePage(benchmark::State& state)
{
    const std::string text = pageText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        doc::Dictionary dictionary = doc::readDictionary(text);
        benchmark::DoNotOptimize(dictionary.pieces.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParsePage)->Arg(1)->Arg(64)->Arg(255)->Unit(benchmark::kMicrosecond);

// The same page with every cell filled in from the sample cells.
void BM_ParseDescribedPage(benchmark::State& state)
{
    data::TTable table(data::memoryTableFactory(test::tableOf(static_cast<int>(state.range(0)))));
    const core::Documented documented =
        core::documentTableFile(table, "/home/user/tables/CUSTOMER.DBF");
    const std::string text = doc::renderPage(test::describedPage(*documented.page));
    for (auto _ : state) {
        doc::Dictionary dictionary = doc::readDictionary(text);
        benchmark::DoNotOptimize(dictionary.pieces.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseDescribedPage)->Arg(255)->Unit(benchmark::kMicrosecond);

// Tables on disk and their dictionary, every cell filled in. The tables are those the folder
// benchmark documents: dBase III, eight fields of the common types, three records.
struct TableFolder
{
    test::TempDir dir;
    std::string dictionary;

    explicit TableFolder(int tables)
    {
        const std::string table = bench::smallTable();
        data::PasswordKeeper passwords;
        for (int t = 0; t < tables; ++t) {
            char name[32];
            std::snprintf(name, sizeof name, "T%06d.DBF", t);
            const std::string path = dir.file(name);
            test::writeBytes(path, table);
            dictionary += doc::renderPage(test::describedPage(
                *core::documentTableFile(path, passwords).page, static_cast<std::size_t>(t)));
        }
    }
};

// The update as the command line runs it, in-process: the dictionary file read, every
// table read again, the summary written to a stream that keeps nothing. Up to date, the
// file is not written.
void BM_UpdateDictionary(benchmark::State& state)
{
    const TableFolder folder(static_cast<int>(state.range(0)));
    const std::string path = folder.dir.file("dictionary.html");
    test::writeBytes(path, folder.dictionary);
    const char* argv[] = {"tabledoc", "update", path.c_str()};
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    for (auto _ : state) {
        out.str({});
        if (cli::run(3, argv, out, err, in) != 0)
            state.SkipWithError("the update failed");
    }
    if (out.str().find("Nothing changes.") == std::string::npos)
        state.SkipWithError("the tables did not change, the dictionary must not");
    state.counters["dictionary_MB"] = static_cast<double>(folder.dictionary.size()) / 1e6;
}
BENCHMARK(BM_UpdateDictionary)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same work without the command line: reading the text and planning the update.
void BM_PlanUpdate(benchmark::State& state)
{
    const TableFolder folder(static_cast<int>(state.range(0)));
    data::PasswordKeeper passwords;
    const doc::TableReader readTable = core::engineTableReader(passwords);
    for (auto _ : state) {
        const doc::UpdatePlan plan =
            doc::planUpdate(doc::readDictionary(folder.dictionary), readTable);
        if (plan.changes())
            state.SkipWithError("the tables did not change, the dictionary must not");
        benchmark::DoNotOptimize(plan.text.data());
    }
}
BENCHMARK(BM_PlanUpdate)->Arg(1000)->Unit(benchmark::kMillisecond);

#ifdef TABLEDOC_PROGRAM
// A file of about bytes made of one piece repeated, written in steps so that this process
// does not hold it.
std::string repeatedFile(const test::TempDir& dir, const std::string& piece, std::size_t bytes)
{
    const std::string path = dir.file("dictionary.html");
    std::ofstream out(path, std::ios::binary);
    std::string block;
    while (block.size() < (std::size_t{1} << 20))
        block += piece;
    for (std::size_t written = 0; written < bytes; written += block.size())
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    return path;
}

// The built program's peak resident memory while it checks a dictionary of 200 MB that is
// the worst of its kind: page starts that do not read (as tabledoc writes them, and as an
// editor leaves them), pages whose descriptions hold a byte that is not UTF-8 on every line,
// pages of 255 rows without a blank between their tags, and described pages; their tables
// are missing.
void BM_CheckPeakMemory(benchmark::State& state)
{
    static const char* const Kinds[] = {"broken page starts", "edited broken page starts",
                                        "stray bytes in every line", "joined 255-row pages",
                                        "described pages"};
    const auto kind = state.range(0);
    std::string piece;
    if (kind == 0) {
        piece = "<html>\r\n  <head>\r\n";
    } else if (kind == 1) {
        piece = "<HTML>\n<head>\n";
    } else if (kind == 2) {
        data::TTable table(data::memoryTableFactory(test::tableOf(4)));
        doc::Page page = *core::documentTableFile(table, "/nowhere/CUSTOMER.DBF").page;
        for (doc::PageField& field : page.fields)
            for (int line = 0; line < 2000; ++line)
                field.description += "caf\xe9\r\n";
        piece = doc::renderPage(page);
    } else if (kind == 3) {
        piece = pageText(255);
        for (std::size_t at = piece.find("\r\n"); at != std::string::npos; at = piece.find("\r\n"))
            piece.erase(at, 2);
        for (std::size_t at = piece.find("  <"); at != std::string::npos; at = piece.find("  <"))
            piece.erase(at, 1);
        // Each page on a line of its own, where a page that is not as tabledoc writes it starts.
        piece += "\n";
    } else {
        data::TTable table(data::memoryTableFactory(test::tableOf(64)));
        piece = doc::renderPage(
            test::describedPage(*core::documentTableFile(table, "/nowhere/CUSTOMER.DBF").page));
    }
    const test::TempDir dir;
    constexpr std::size_t Size = 200'000'000;
    const std::string path = repeatedFile(dir, piece, Size);
    const auto fileBytes = static_cast<double>(std::filesystem::file_size(path));
    test::ProcessOptions options;
    options.outputFile = "/dev/null";
    long peak = 0;
    for (auto _ : state) {
        const test::ProcessResult result =
            test::runProcess(TABLEDOC_PROGRAM, {"check", path}, options);
        // 1: a page cannot be read or its table is missing; 2 from a reader that finds no
        // page at all.
        if (result.exitCode != 1 && result.exitCode != 2)
            state.SkipWithError("the check did not end as a check does");
        peak = std::max(peak, result.maxResidentKiB);
    }
    state.SetLabel(Kinds[kind]);
    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["peak_rss_MB"] = static_cast<double>(peak) * 1024 / 1e6;
    state.counters["peak_per_file_byte"] = static_cast<double>(peak) * 1024 / fileBytes;
}
BENCHMARK(BM_CheckPeakMemory)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

} // namespace

// Reading a dictionary back, and updating one whose tables did not change.
#include "CommandLine.h"
#include "Dictionaries.h"
#include "Dictionary.h"
#include "DictionaryUpdate.h"
#include "Documenting.h"
#include "EngineTables.h"
#include "MemoryTable.h"
#include "Page.h"
#include "Passwords.h"
#include "SampleDictionary.h"
#include "SampleFields.h"
#include "TTable.h"
#include "TestFiles.h"

#include <benchmark/benchmark.h>
#include <cstdio>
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

} // namespace

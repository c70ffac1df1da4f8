// Reading a dictionary back, and updating one whose tables did not change.
#include "DbaseBuilder.h"
#include "Dictionary.h"
#include "DictionaryUpdate.h"
#include "Documenting.h"
#include "MemoryTable.h"
#include "Page.h"
#include "Passwords.h"
#include "SampleDictionary.h"
#include "SampleFields.h"
#include "TTable.h"
#include "TestFiles.h"

#include <benchmark/benchmark.h>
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

// Tables on disk, as a folder of them is documented: dBase III tables of 20 fields of the
// common types, and their dictionary.
struct TableFolder
{
    test::TempDir dir;
    std::vector<std::string> paths;
    std::string dictionary;

    explicit TableFolder(int tables)
    {
        data::PasswordKeeper passwords;
        for (int t = 0; t < tables; ++t) {
            test::DbaseBuilder builder;
            for (int f = 0; f < 20; ++f) {
                const char type = "CNDLM"[f % 5];
                const auto length = static_cast<std::uint8_t>(type == 'D'   ? 8
                                                              : type == 'L' ? 1
                                                              : type == 'M' ? 10
                                                                            : 10 + f);
                builder.field("FIELD" + std::to_string(f + 1), type, length, type == 'N' ? 2 : 0);
            }
            const auto bytes = builder.bytes();
            paths.push_back(dir.file("T" + std::to_string(t) + ".DBF"));
            test::writeBytes(paths.back(), std::string(bytes.begin(), bytes.end()));
            dictionary += doc::renderPage(
                test::describedPage(*core::documentTableFile(paths.back(), passwords).page, t));
        }
    }
};

void BM_UpdateDictionary(benchmark::State& state)
{
    const TableFolder folder(static_cast<int>(state.range(0)));
    data::PasswordKeeper passwords;
    const doc::TableReader readTable = [&passwords](const std::string& path) {
        core::Documented documented = core::documentTableFile(path, passwords);
        return doc::TableRead{std::move(documented.page), std::move(documented.error)};
    };
    for (auto _ : state) {
        const doc::UpdatePlan plan =
            doc::planUpdate(doc::readDictionary(folder.dictionary), readTable);
        if (plan.changes())
            state.SkipWithError("the tables did not change, the dictionary must not");
        benchmark::DoNotOptimize(plan.text.data());
    }
    state.counters["dictionary_MB"] = static_cast<double>(folder.dictionary.size()) / 1e6;
}
BENCHMARK(BM_UpdateDictionary)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

// A dictionary of many tables kept over time: read, compared with a later one, and checked
// against its tables with the coverage of their folder. The floors they are held to are
// BM_ReadDictionary here and BM_FolderFloor (bench_folder.cpp) over a folder of the same
// tables.
#include "CommandLine.h"
#include "Dictionary.h"
#include "DictionaryFile.h"
#include "EngineTables.h"
#include "Page.h"
#include "Passwords.h"
#include "SampleDictionary.h"
#include "TablePage.h"
#include "TestFiles.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>

namespace {

using namespace tabledoc;

// Tables in data/, their dictionary in docs/ with the paths written from there, as
// `tabledoc document -o docs/dictionary.html data` writes them, every cell filled in; and a
// later dictionary in which one field in a hundred has another description.
struct DictionaryTree
{
    test::TempDir dir;
    std::string dictionary;
    std::string later;
    std::size_t changedFields = 0;

    explicit DictionaryTree(int tables)
    {
        const std::string table = bench::smallTable();
        data::PasswordKeeper passwords;
        std::string before;
        std::string after;
        std::size_t field = 0;
        for (int t = 0; t < tables; ++t) {
            char name[32];
            std::snprintf(name, sizeof name, "T%06d.DBF", t);
            const std::string path = (dir.path() / "data" / name).string();
            test::writeBytes(path, table);
            doc::Page page = test::describedPage(*core::documentTableFile(path, passwords).page,
                                                 static_cast<std::size_t>(t));
            page.path = std::string("../data/") + name;
            before += doc::renderPage(page);
            for (doc::PageField& each : page.fields) {
                if (field++ % 100 == 0) {
                    each.description += " (rewritten)";
                    ++changedFields;
                }
            }
            after += doc::renderPage(page);
        }
        dictionary = (dir.path() / "docs" / "dictionary.html").string();
        later = (dir.path() / "docs" / "later.html").string();
        test::writeBytes(dictionary, before);
        test::writeBytes(later, after);
    }
};

const DictionaryTree& treeOf(int tables)
{
    static std::map<int, std::unique_ptr<DictionaryTree>> trees;
    std::unique_ptr<DictionaryTree>& tree = trees[tables];
    if (!tree)
        tree = std::make_unique<DictionaryTree>(tables);
    return *tree;
}

// Counts the bytes and keeps none.
class Discarding : public std::streambuf
{
protected:
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

void BM_ReadDictionary(benchmark::State& state)
{
    const DictionaryTree& tree = treeOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const core::DictionaryFile file = core::readDictionaryFile(tree.dictionary);
        benchmark::DoNotOptimize(file.dictionary.pieces.data());
    }
    state.counters["dictionary_MB"] =
        static_cast<double>(std::filesystem::file_size(tree.dictionary)) / 1e6;
}
BENCHMARK(BM_ReadDictionary)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DiffDictionaries(benchmark::State& state)
{
    const DictionaryTree& tree = treeOf(static_cast<int>(state.range(0)));
    const char* argv[] = {"tabledoc", "diff", tree.dictionary.c_str(), tree.later.c_str()};
    Discarding discard;
    std::ostream out(&discard);
    std::ostringstream err;
    std::istringstream in;
    for (auto _ : state) {
        if (cli::run(4, argv, out, err, in) != 1)
            state.SkipWithError("the dictionaries differ, and diff must say so");
    }
    state.counters["changed_fields"] = static_cast<double>(tree.changedFields);
}
BENCHMARK(BM_DiffDictionaries)->Arg(10000)->Unit(benchmark::kMillisecond);

// `tabledoc check` of the dictionary, in-process: the file read, every table read again
// through the engine, the folder of the tables listed for tables without a page, the summary
// written to a stream that keeps nothing.
void BM_CheckDictionary(benchmark::State& state)
{
    const DictionaryTree& tree = treeOf(static_cast<int>(state.range(0)));
    const char* argv[] = {"tabledoc", "check", tree.dictionary.c_str()};
    Discarding discard;
    std::ostream out(&discard);
    std::ostringstream err;
    std::istringstream in;
    for (auto _ : state) {
        if (cli::run(3, argv, out, err, in) != 0)
            state.SkipWithError(("the dictionary is true to its tables: " + err.str()).c_str());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["us_per_table"] = benchmark::Counter(
        static_cast<double>(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CheckDictionary)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

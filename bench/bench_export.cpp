// Exporting a described dictionary of many tables, against documenting the same tables: the
// site beside document --split, the SQL beside document of the folder; and the program's
// peak memory over ten and ten thousand tables.
#include "CommandLine.h"
#include "EngineTables.h"
#include "Page.h"
#include "Passwords.h"
#include "Process.h"
#include "TablePage.h"
#include "TestFiles.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <sys/stat.h>

namespace {

using namespace tabledoc;
namespace fs = std::filesystem;

// count small tables (8 fields, 3 records), and their dictionary with every cell described:
// as one file, and as a folder of one page a table as document --split writes them.
struct Described
{
    // Null until describedOf has begun to fill the entry, which is how it knows a finished one.
    // The three paths below lie inside this folder.
    std::unique_ptr<test::TempDir> folder;
    std::string tables;
    std::string dictionary;
    std::string pages;
};

// Builds the tables once for each count and shares them among the benchmarks, which only read
// them. The reference stays good while other counts are added, because a std::map does not move
// its elements. Callers ask for it before their timed loop, so the building is not measured.
const Described& describedOf(int count)
{
    static std::map<int, Described> made;
    Described& described = made[count];
    if (described.folder)
        return described;
    described.folder = std::make_unique<test::TempDir>();
    described.tables = described.folder->file("tables");
    described.dictionary = described.folder->file("dictionary.html");
    described.pages = described.folder->file("pages");
    fs::create_directories(described.tables);
    fs::create_directories(described.pages);
    const std::string table = bench::smallTable();
    std::string dictionary;
    data::PasswordKeeper passwords;
    for (int i = 0; i < count; ++i) {
        char name[32];
        // Zero-padded, so that the order of the names is the order of the numbers: table 42 is
        // T000042.DBF.
        std::snprintf(name, sizeof name, "T%06d.DBF", i);
        const std::string path = described.tables + "/" + name;
        test::writeBytes(path, table);
        core::Documented documented = core::documentTableFile(path, passwords);
        // Refers into documented, which therefore has to outlive the edits and the rendering
        // below.
        doc::Page& page = *documented.page;
        page.alias = "Table " + std::to_string(i);
        page.description = "What table " + std::to_string(i) + " holds, in <b>a few</b> words.";
        for (doc::PageField& field : page.fields)
            field.description = "The " + field.name + " of the record, as the clerk typed it";
        // Rendered once for both forms: the dictionary file is the text of the pages joined in
        // table order, so an export from either reads the same bytes.
        const std::string text = doc::renderPage(page);
        test::writeBytes(described.pages + "/" + name + ".html", text);
        dictionary += text;
    }
    test::writeBytes(described.dictionary, dictionary);
    return described;
}

// Counts the bytes and keeps none.
class DiscardingBuffer : public std::streambuf
{
public:
    // Runs on for the life of the buffer, over all iterations of a benchmark.
    std::size_t bytes = 0;

protected:
    // Takes a whole block in one call. Returning less than count would tell the stream that the
    // write failed.
    std::streamsize xsputn(const char*, std::streamsize count) override
    {
        bytes += static_cast<std::size_t>(count);
        return count;
    }
    // No put area is ever set, so a character written singly arrives here. not_eof keeps the
    // result from being the end-of-file value, which would mean failure.
    int_type overflow(int_type c) override
    {
        ++bytes;
        return traits_type::not_eof(c);
    }
};

// Runs a command in this process and returns its exit code. The input is empty and the error text
// is dropped. The argument array borrows the strings of args, which outlive the call.
int runCommand(const std::vector<std::string>& args, std::ostream& out)
{
    std::vector<const char*> argv = {"tabledoc"};
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    std::ostringstream err;
    std::istringstream in;
    return cli::run(static_cast<int>(argv.size()), argv.data(), out, err, in);
}

// Call it after the loop, when the iterations are known. The rate is tables per second, then
// inverted: 1000 tables in 50 ms are 20,000 a second, so 50 us a table.
void perTable(benchmark::State& state, int count)
{
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["us_per_table"] = benchmark::Counter(
        static_cast<double>(count),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Zero for a file that is not there, where file_size alone would throw.
std::uintmax_t sizeOf(const fs::path& path)
{
    return fs::exists(path) ? fs::file_size(path) : 0;
}

void BM_DocumentSplit(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    const Described& described = describedOf(count);
    test::TempDir out;
    // One target for the whole benchmark: from the second iteration on, the command finds the
    // pages of the run before it.
    const std::string split = out.file("split");
    DiscardingBuffer discard;
    std::ostream stream(&discard);
    for (auto _ : state)
        if (runCommand({"document", "-q", "--split", split, described.tables}, stream) != 0)
            state.SkipWithError("the folder did not document");
    perTable(state, count);
}
BENCHMARK(BM_DocumentSplit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Exports from the folder of pages, not from the single file. The sizes below are read after the
// loop, from the site that the last iteration left.
void BM_ExportSite(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    const Described& described = describedOf(count);
    test::TempDir out;
    const std::string site = out.file("site");
    DiscardingBuffer discard;
    std::ostream stream(&discard);
    for (auto _ : state)
        if (runCommand({"export", "-q", "-f", "site", "--output-dir", site, described.pages},
                       stream) != 0)
            state.SkipWithError("the site was not exported");
    perTable(state, count);
    // The index page and the search index, which a reader's browser loads whole.
    state.counters["index_bytes_per_table"] =
        static_cast<double>(sizeOf(fs::path(site) / "index.html") +
                            sizeOf(fs::path(site) / "assets" / "search.js")) /
        count;
}
BENCHMARK(BM_ExportSite)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The SQL of the dictionary file, to a stream that keeps nothing.
void BM_ExportSql(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    const Described& described = describedOf(count);
    DiscardingBuffer discard;
    std::ostream stream(&discard);
    for (auto _ : state)
        if (runCommand({"export", "-q", "-f", "sql", described.dictionary}, stream) != 0)
            state.SkipWithError("the SQL was not exported");
    perTable(state, count);
    // The buffer has counted all iterations, so the total is divided by them too: 3 iterations
    // over 1000 tables divide by 3000.
    state.counters["bytes_per_table"] =
        static_cast<double>(discard.bytes) / static_cast<double>(state.iterations() * count);
}
BENCHMARK(BM_ExportSql)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

#if defined(TABLEDOC_PROGRAM) && defined(TABLEDOC_PEAK_MEMORY)
// The built program's peak resident memory exporting 10 or 10,000 tables: the site from the
// folder of pages (0), the SQL from the dictionary file (1) and from the folder of pages (2).
void BM_ExportPeakMemory(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    const Described& described = describedOf(count);
    test::TempDir out;
    // The program is itself the first argument, because the command that runs is
    // TABLEDOC_PEAK_MEMORY, which is handed the program and its arguments.
    std::vector<std::string> args = {TABLEDOC_PROGRAM, "export", "-q", "-f"};
    switch (state.range(1)) {
    case 0:
        args.insert(args.end(), {"site", "--output-dir", out.file("site"), described.pages});
        state.SetLabel("site from pages");
        break;
    case 1:
        args.insert(args.end(), {"sql", described.dictionary});
        state.SetLabel("sql from one file");
        break;
    default:
        args.insert(args.end(), {"sql", described.pages});
        state.SetLabel("sql from pages");
        break;
    }
    test::ProcessOptions options;
    // Ten minutes, to leave room for the runs over 10,000 tables.
    options.limit = std::chrono::seconds(600);
    long peak = 0;
    for (auto _ : state) {
        const test::ProcessResult result = test::runProcess(TABLEDOC_PEAK_MEMORY, args, options);
        if (result.exitCode != 0)
            state.SkipWithError("the program failed");
        // The helper's output must begin with a number, or stol throws. The highest of the runs is
        // kept, since a mean would hide a peak.
        peak = std::max(peak, std::stol(result.out));
    }
    state.counters["peak_rss_KiB"] = static_cast<double>(peak);
    // Stands beside the peak to show whether memory grows with the text. It is the single file's
    // size in all three cases, which is also what the separate pages add up to.
    state.counters["dictionary_KiB"] = static_cast<double>(sizeOf(described.dictionary)) / 1024;
}
// Two counts by three sources make six benchmarks, the count as range(0) and the source as
// range(1).
BENCHMARK(BM_ExportPeakMemory)
    ->ArgsProduct({{10, 10000}, {0, 1, 2}})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
#endif

} // namespace

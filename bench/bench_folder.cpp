// A folder of many small tables documented through the command line, against the floor of
// listing the folder and reading each file's header; and the peak memory of the program over
// ten and ten thousand tables.
#include "CommandLine.h"
#include "EngineTables.h"
#include "Process.h"
#include "TestFiles.h"

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tabledoc;

// One folder of count tables, made once per count and kept for the whole run.
const std::string& folderOf(int count)
{
    // Keyed by table count, so the benchmarks that ask for the same count share one folder. Being
    // static, the map keeps the folders until the program exits.
    static std::map<int, std::unique_ptr<test::TempDir>> folders;
    // A reference to the map's slot, null for a new count, so the assignment below stores the
    // folder in the map.
    std::unique_ptr<test::TempDir>& folder = folders[count];
    if (!folder) {
        folder = std::make_unique<test::TempDir>();
        const std::string table = bench::smallTable();
        for (int i = 0; i < count; ++i) {
            char name[32];
            // Six padded digits give names of equal length, T000000.DBF to T009999.DBF for 10,000
            // tables.
            std::snprintf(name, sizeof name, "T%06d.DBF", i);
            test::writeBytes(folder->path() / name, table);
        }
    }
    // The function returns a reference, so the string needs storage that outlives the call; map
    // entries stay in place when others are added.
    static std::map<int, std::string> paths;
    return paths[count] = folder->path().string();
}

// Counts the bytes and keeps none.
class DiscardingBuffer : public std::streambuf
{
public:
    std::size_t bytes = 0;

protected:
    // Returning the full count tells the stream that everything was written; a smaller number
    // would set its error state.
    std::streamsize xsputn(const char*, std::streamsize count) override
    {
        bytes += static_cast<std::size_t>(count);
        return count;
    }
    // No put area is ever set, so single characters arrive here. not_eof keeps the return value
    // from reading as a failure.
    int_type overflow(int_type c) override
    {
        ++bytes;
        return traits_type::not_eof(c);
    }
};

// Runs the command line in-process, with the documents going to a buffer that stores nothing, so
// neither process start nor output storage is timed.
void BM_DocumentFolder(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    const std::string folder = folderOf(count);
    const char* argv[] = {"tabledoc", "document", "-q", folder.c_str()};
    DiscardingBuffer discard;
    std::ostream out(&discard);
    std::ostringstream err;
    std::istringstream in;
    for (auto _ : state) {
        const int status = cli::run(4, argv, out, err, in);
        if (status != 0)
            state.SkipWithError("the folder did not document");
    }
    state.SetItemsProcessed(state.iterations() * count);
    // The flags multiply the count by the iterations, divide by the time and invert the result,
    // giving seconds per table: 1000 tables in 0.05 s are 20,000 per second, or 50 us each.
    state.counters["us_per_table"] = benchmark::Counter(
        static_cast<double>(count),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The buffer counts across all iterations, so the total is divided by iterations times tables.
    state.counters["bytes_per_table"] =
        static_cast<double>(discard.bytes) / static_cast<double>(state.iterations() * count);
}
BENCHMARK(BM_DocumentFolder)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Lists the whole folder first, leaving out names that begin with a dot, then reads up to 4096
// bytes of each file into one reused buffer.
void BM_FolderFloor(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    const std::string folder = folderOf(count);
    std::vector<char> header(4096);
    for (auto _ : state) {
        std::vector<std::string> names;
        DIR* dir = ::opendir(folder.c_str());
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        ::closedir(dir);
        for (const std::string& name : names) {
            const int fd = ::open((folder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
            benchmark::DoNotOptimize(::read(fd, header.data(), header.size()));
            ::close(fd);
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["us_per_table"] = benchmark::Counter(
        static_cast<double>(count),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FolderFloor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

#ifdef TABLEDOC_PROGRAM
// The built program's peak resident memory over a folder, in every format; the output goes
// to /dev/null.
void BM_PeakMemory(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    static const char* const Formats[] = {"html", "markdown", "json"};
    const char* format = Formats[state.range(1)];
    const std::string folder = folderOf(count);
    test::ProcessOptions options;
    options.outputFile = "/dev/null";
    // The highest peak of the runs is kept, not their mean. Each run is a separate process, so the
    // benchmark's own memory does not count.
    long peak = 0;
    for (auto _ : state) {
        const test::ProcessResult result =
            test::runProcess(TABLEDOC_PROGRAM, {"document", "-f", format, folder}, options);
        if (result.exitCode != 0)
            state.SkipWithError("the program failed");
        peak = std::max(peak, result.maxResidentKiB);
    }
    state.SetLabel(format);
    state.counters["peak_rss_KiB"] = static_cast<double>(peak);
}
// Two table counts times three indexes into Formats make six benchmarks, each running the program
// three times.
BENCHMARK(BM_PeakMemory)
    ->ArgsProduct({{10, 10000}, {0, 1, 2}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
#endif

} // namespace

// Opening and describing tables of each kind, against the floor of reading the header bytes;
// the facts; the first table of a fresh process.
#include "Engine.h"
#include "EngineTables.h"
#include "Passwords.h"
#include "TTable.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Times how the engine opens tables of several formats and reads their field descriptors or facts,
// and sets this against a bare read of the same number of header bytes. Most benchmarks run in
// this process: a helper gets the path of a ready table and loops over it, so building the file
// stays out of the time. The first-open ones cannot, since a process is fresh only once: they
// start this program again with a table's path in the environment. A static initializer there does
// the work before main and reports two times through a pipe.
extern char** environ;

namespace {

using namespace tabledoc;
using bench::Names;

// The handle is used only between open and close. The cursor properties come first because their
// iFields sizes the vector that the descriptors are read into.
void openDescribeOnce(data::TTable& table)
{
    table.open();
    data::CURProps props;
    data::Check(data::DbiGetCursorProps(table.handle(), props));
    std::vector<data::FLDDesc> descs(props.iFields);
    data::Check(data::DbiGetFieldDescs(table.handle(), descs));
    benchmark::DoNotOptimize(descs.data());
    table.close();
}

// The table is made and named once, so an iteration pays for open, properties, descriptors and
// close alone.
void openDescribe(benchmark::State& state, const std::string& path)
{
    data::TTable table;
    table.setTableName(path);
    for (auto _ : state)
        openDescribeOnce(table);
}

// For benchmarks registered with an Arg only; those without one, such as
// BM_OpenDescribe_protected, have no range to read.
int fieldsOf(const benchmark::State& state)
{
    return static_cast<int>(state.range(0));
}

void BM_OpenDescribe_dbase3(benchmark::State& state)
{
    openDescribe(state, bench::dbaseTable(fieldsOf(state)));
}

void BM_OpenDescribe_dbase3_cp1252(benchmark::State& state)
{
    // The accented names are as long as the plain ones, so this file differs from that of
    // BM_OpenDescribe_dbase3 at 255 fields by one byte a name, and the gap in time is what those
    // bytes cost.
    openDescribe(state, bench::dbaseTable(fieldsOf(state), 0x03, Names::Cp1252));
}

void BM_OpenDescribe_dbase7(benchmark::State& state)
{
    openDescribe(state, bench::dbase7Table(fieldsOf(state)));
}

void BM_OpenDescribe_vfp(benchmark::State& state)
{
    openDescribe(state, bench::dbaseTable(fieldsOf(state), 0x30));
}

void BM_OpenDescribe_paradox7(benchmark::State& state)
{
    openDescribe(state, bench::paradox7Table(fieldsOf(state)));
}

void BM_OpenDescribe_paradox7_cp1252(benchmark::State& state)
{
    openDescribe(state, bench::paradox7Table(fieldsOf(state), Names::Cp1252));
}

// The password is checked every time: a fresh keeper remembers no table.
void BM_OpenDescribe_protected(benchmark::State& state)
{
    data::TTable table;
    table.setTableName(bench::protectedTable());
    for (auto _ : state) {
        data::PasswordKeeper passwords(
            [](const std::string&, int) { return std::string("secret"); });
        // Set again before each open, since the keeper of the previous iteration has gone out of
        // scope.
        table.setPasswords(&passwords);
        openDescribeOnce(table);
    }
}

// The same table with its four password bytes zeroed: the difference from
// BM_OpenDescribe_protected is the price of the password, the making of the keeper included.
void BM_OpenDescribe_unprotected(benchmark::State& state)
{
    openDescribe(state, bench::unprotectedTwin());
}

// The path must be a table with an index file beside it, as dbaseTable and paradox7Table make
// them. An index not found is an error, as the time would then be that of a shorter search.
void facts(benchmark::State& state, const std::string& path)
{
    data::TTable table;
    table.setTableName(path);
    for (auto _ : state) {
        table.open();
        data::TableFacts facts;
        data::Check(data::DbiGetTableFacts(table.handle(), facts));
        if (!facts.index.present)
            state.SkipWithError("the index beside the table was not found");
        benchmark::DoNotOptimize(facts.fields.data());
        table.close();
    }
}

void BM_Facts_dbase3(benchmark::State& state)
{
    facts(state, bench::dbaseTable(fieldsOf(state)));
}

void BM_Facts_paradox7(benchmark::State& state)
{
    facts(state, bench::paradox7Table(fieldsOf(state)));
}

// 4 * 2^30 = 4,294,967,296, one more than 32 bits can hold, so the shift has to be done in 64
// bits.
constexpr std::uint64_t FourGiB = std::uint64_t{4} << 30U;

// Copies the table of 255 fields and only then lengthens the copy: the header stays as it was, and
// the added bytes read as zeros, without taking disk space where the file system supports holes.
std::string sparseTable()
{
    const std::string path = bench::benchFolder().file("d3_255_4g.DBF");
    if (!std::filesystem::exists(path)) {
        std::filesystem::copy_file(bench::dbaseTable(255), path);
        std::filesystem::resize_file(path, FourGiB);
    }
    return path;
}

// The header is that of BM_OpenDescribe_dbase3 at 255 fields, so a slower result here means work
// that grows with the size of the file.
void BM_OpenDescribeSparse4G(benchmark::State& state)
{
    openDescribe(state, sparseTable());
}

// The floor: open the file, read exactly the header bytes of 255 dBase III fields, close it.
constexpr std::size_t FloorHeaderBytes = 32 + 32 * 255 + 1;

bool readFloor(const char* path, std::vector<char>& buffer)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Kept in a variable so that the descriptor is closed whether or not the read succeeded.
    const bool read = ::pread(fd, buffer.data(), buffer.size(), 0) >= 0;
    benchmark::DoNotOptimize(buffer.data());
    ::close(fd);
    return read;
}

void BM_HeaderFloor(benchmark::State& state)
{
    const std::string path = sparseTable();
    // 32 + 8160 + 1 = 8193 bytes, allocated once so that the loop times the system calls and not
    // the allocation.
    std::vector<char> buffer(FloorHeaderBytes);
    for (auto _ : state) {
        if (!readFloor(path.c_str(), buffer)) {
            state.SkipWithError("cannot read the table");
            break;
        }
    }
}

// The first table of a fresh process: this program runs itself with the table's path in
// FirstOpenVariable; before main, the child opens and describes the table twice and writes
// the nanoseconds of each on its standard output.
constexpr const char* FirstOpenVariable = "TABLEDOC_BENCH_FIRST_OPEN";

std::int64_t nanosecondsOf(data::TTable& table)
{
    const auto start = std::chrono::steady_clock::now();
    openDescribeOnce(table);
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                start)
        .count();
}

// The same for the floor's read, so that what any program pays for its first file is seen
// beside what the engine adds to it.
constexpr const char* FirstFloorVariable = "TABLEDOC_BENCH_FIRST_FLOOR";

// A failed read ends the child with nothing printed, which firstTime sees as a missing report.
std::int64_t floorNanoseconds(const char* path, std::vector<char>& buffer)
{
    const auto start = std::chrono::steady_clock::now();
    if (!readFloor(path, buffer))
        std::_Exit(1);
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                start)
        .count();
}

// In an ordinary run neither variable is set, and the initializer returns false and lets main go
// on. In the child it never returns: _Exit ends the process before main, so no benchmark runs
// there and the child starts no children of its own.
[[maybe_unused]] const bool FirstOpenChild = [] {
    const char* path = std::getenv(FirstOpenVariable);
    const char* floorPath = std::getenv(FirstFloorVariable);
    if (path == nullptr && floorPath == nullptr)
        return false;
    std::int64_t first = 0;
    std::int64_t later = 0;
    if (path != nullptr) {
        data::TTable table;
        table.setTableName(path);
        first = nanosecondsOf(table);
        later = nanosecondsOf(table);
    } else {
        // The vector fills itself with zeros, so its memory has been touched before the first
        // clock reading.
        std::vector<char> buffer(FloorHeaderBytes);
        first = floorNanoseconds(floorPath, buffer);
        later = floorNanoseconds(floorPath, buffer);
    }
    std::printf("%lld %lld\n", static_cast<long long>(first), static_cast<long long>(later));
    // Output to a pipe is buffered and _Exit does not flush it: without this line the two numbers
    // would be lost.
    std::fflush(stdout);
    std::_Exit(0);
}();

// Starts one child per iteration and takes the child's own first figure as the iteration's time,
// so that starting the process is not counted. The second figures are averaged into later_us.
void firstTime(benchmark::State& state, const char* variableName, const std::string& path)
{
    // The environment array keeps a pointer into this string, so it must live until the last child
    // is started.
    const std::string variable = std::string(variableName) + "=" + path;
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.push_back(*e);
    env.push_back(const_cast<char*>(variable.c_str()));
    env.push_back(nullptr);
    // Linux's link to the running program, which works whatever folder or name the benchmark was
    // started with.
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    double later = 0;
    for (auto _ : state) {
        int out[2];
        if (::pipe(out) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        pid_t child = 0;
        const int spawned = posix_spawn(&child, self, &actions, nullptr, argv, env.data());
        // The parent's copy of the write end must be closed before reading: while it is open, the
        // read loop never meets the end of the pipe.
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        char text[64] = {};
        std::size_t got = 0;
        // The report may arrive in pieces. The break leaves before the increment, so a result of
        // -1 is not added to got. Two 64-bit numbers, a space and a newline take at most 42
        // characters, and the last of the 64 bytes stays zero to end the string.
        for (ssize_t n = 1; n > 0 && got < sizeof text - 1; got += static_cast<std::size_t>(n))
            if ((n = ::read(out[0], text + got, sizeof text - 1 - got)) <= 0)
                break;
        ::close(out[0]);
        int status = 0;
        // Waits only for a child that exists: a pid of 0 would mean any child of the process
        // group.
        if (spawned == 0)
            ::waitpid(child, &status, 0);
        long long first = 0;
        long long second = 0;
        if (spawned != 0 || std::sscanf(text, "%lld %lld", &first, &second) != 2) {
            state.SkipWithError("the child did not report");
            break;
        }
        // Manual time is given in seconds: 250,000 ns become 0.00025 s, shown as 250 us.
        state.SetIterationTime(static_cast<double>(first) / 1e9);
        later += static_cast<double>(second);
    }
    // The mean in microseconds: 30 children at 20,000 ns sum to 600,000, and 600,000 / 1e3 / 30 =
    // 20. The lower bound of 1 avoids a division by zero.
    state.counters["later_us"] =
        benchmark::Counter(later / 1e3 /
                           static_cast<double>(std::max<std::int64_t>(
                               1, static_cast<std::int64_t>(state.iterations()))));
}

void BM_FirstOpen(benchmark::State& state)
{
    firstTime(state, FirstOpenVariable, bench::dbaseTable(255));
}

void BM_FirstOpen_cp1252(benchmark::State& state)
{
    firstTime(state, FirstOpenVariable, bench::dbaseTable(255, 0x03, Names::Cp1252));
}

// Reads the same file as BM_FirstOpen, so subtracting the two leaves the engine's share.
void BM_FirstFloor(benchmark::State& state)
{
    firstTime(state, FirstFloorVariable, bench::dbaseTable(255));
}

BENCHMARK(BM_OpenDescribe_dbase3)->Arg(1)->Arg(64)->Arg(255)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenDescribe_dbase3_cp1252)->Arg(255)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenDescribe_dbase7)->Arg(1)->Arg(64)->Arg(255)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenDescribe_vfp)->Arg(1)->Arg(64)->Arg(255)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenDescribe_paradox7)->Arg(1)->Arg(64)->Arg(255)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenDescribe_paradox7_cp1252)->Arg(255)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenDescribe_protected)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenDescribe_unprotected)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Facts_dbase3)->Arg(255)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Facts_paradox7)->Arg(255)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenDescribeSparse4G)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeaderFloor)->Unit(benchmark::kMicrosecond);
// UseManualTime makes the library take SetIterationTime's figure. The count is fixed because the
// library would otherwise add iterations until the short manual times filled its minimum, starting
// far more processes.
BENCHMARK(BM_FirstOpen)->UseManualTime()->Iterations(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstOpen_cp1252)->UseManualTime()->Iterations(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstFloor)->UseManualTime()->Iterations(30)->Unit(benchmark::kMicrosecond);

} // namespace

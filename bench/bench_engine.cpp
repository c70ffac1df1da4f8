// Opening and describing tables of each kind, against the floor of reading the header bytes.
#include "Engine.h"
#include "TTable.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tabledoc;
namespace fs = std::filesystem;

class Bytes
{
public:
    explicit Bytes(std::size_t size) : m_bytes(size, 0) {}
    void u8(std::size_t at, unsigned v) { m_bytes.at(at) = static_cast<char>(v & 0xFFU); }
    void u16(std::size_t at, unsigned v)
    {
        u8(at, v);
        u8(at + 1, v >> 8U);
    }
    void u32(std::size_t at, std::uint32_t v)
    {
        u16(at, v & 0xFFFFU);
        u16(at + 2, v >> 16U);
    }
    void text(std::size_t at, const std::string& s) { m_bytes.replace(at, s.size(), s); }
    const std::string& str() const { return m_bytes; }

private:
    std::string m_bytes;
};

std::string fieldName(int i)
{
    return "FIELD" + std::to_string(i);
}

// dBase III (0x03) or Visual FoxPro (0x30): 32-byte descriptors of 10-byte character fields.
std::string dbaseTable(int fields, unsigned version)
{
    const bool vfp = version == 0x30;
    const std::size_t headerLength = 32 + 32 * fields + 1 + (vfp ? 263 : 0);
    Bytes b(headerLength + 1);
    b.u8(0, version);
    b.u16(8, static_cast<unsigned>(headerLength));
    b.u16(10, static_cast<unsigned>(1 + 10 * fields));
    b.u8(29, 0x03);
    for (int i = 0; i < fields; ++i) {
        const std::size_t at = 32 + 32 * static_cast<std::size_t>(i);
        b.text(at, fieldName(i + 1));
        b.u8(at + 11, 'C');
        if (vfp)
            b.u32(at + 12, static_cast<std::uint32_t>(1 + 10 * i));
        b.u8(at + 16, 10);
    }
    b.u8(32 + 32 * static_cast<std::size_t>(fields), 0x0D);
    b.u8(headerLength, 0x1A);
    return b.str();
}

// dBase 7 (0x04): 68-byte fixed part, 48-byte descriptors.
std::string dbase7Table(int fields)
{
    const std::size_t headerLength = 68 + 48 * fields + 1;
    Bytes b(headerLength + 1);
    b.u8(0, 0x04);
    b.u16(8, static_cast<unsigned>(headerLength));
    b.u16(10, static_cast<unsigned>(1 + 10 * fields));
    b.text(32, "DBWINUS0");
    for (int i = 0; i < fields; ++i) {
        const std::size_t at = 68 + 48 * static_cast<std::size_t>(i);
        b.text(at, fieldName(i + 1));
        b.u8(at + 32, 'C');
        b.u8(at + 33, 10);
    }
    b.u8(68 + 48 * static_cast<std::size_t>(fields), 0x0D);
    b.u8(headerLength, 0x1A);
    return b.str();
}

// Paradox 7, unkeyed, alpha fields of 10 characters.
std::string paradox7Table(int fields)
{
    const std::size_t n = static_cast<std::size_t>(fields);
    const std::size_t namesAt = 0x78 + 6 * n + 265;
    std::size_t namesLength = 0;
    for (int i = 1; i <= fields; ++i)
        namesLength += fieldName(i).size() + 1;
    const std::string sortOrder = "ANSIINTL";
    const std::size_t used = namesAt + namesLength + 2 * n + sortOrder.size() + 1;
    const std::size_t headerSize = (used + 2047) / 2048 * 2048;
    Bytes b(headerSize);
    b.u16(0x00, static_cast<unsigned>(10 * fields));
    b.u16(0x02, static_cast<unsigned>(headerSize));
    b.u8(0x04, 2);
    b.u8(0x05, 2);
    b.u16(0x21, static_cast<unsigned>(fields));
    b.u32(0x25, 0xFF00FF00U);
    b.u8(0x29, 0x62);
    b.u8(0x39, 12);
    b.u16(0x51, static_cast<unsigned>(used));
    b.u8(0x56, 0x20);
    b.u16(0x58, 0x010C);
    b.u16(0x5A, 0x010C);
    b.u16(0x64, static_cast<unsigned>(fields + 1));
    b.u16(0x6A, 1252);
    for (std::size_t i = 0; i < n; ++i) {
        b.u8(0x78 + 2 * i, 0x01);
        b.u8(0x78 + 2 * i + 1, 10);
    }
    b.text(0x78 + 6 * n + 4, "BENCH.DB");
    std::size_t at = namesAt;
    for (int i = 1; i <= fields; ++i) {
        b.text(at, fieldName(i));
        at += fieldName(i).size() + 1;
    }
    for (int i = 1; i <= fields; ++i, at += 2)
        b.u16(at, static_cast<unsigned>(i));
    b.text(at, sortOrder);
    return b.str();
}

// Tables are made once per run in a temporary folder and removed at exit.
class BenchTables
{
public:
    BenchTables()
    {
        std::string pattern = (fs::temp_directory_path() / "tabledoc-bench-XXXXXX").string();
        m_dir = ::mkdtemp(pattern.data());
    }
    ~BenchTables() { fs::remove_all(m_dir); }

    std::string path(const std::string& name, const std::string& bytes, std::uint64_t growTo = 0)
    {
        const fs::path p = m_dir / name;
        if (!fs::exists(p)) {
            std::ofstream(p, std::ios::binary) << bytes;
            if (growTo != 0)
                fs::resize_file(p, growTo);
        }
        return p.string();
    }

private:
    fs::path m_dir;
};

BenchTables& tables()
{
    static BenchTables instance;
    return instance;
}

void openDescribe(benchmark::State& state, const std::string& path)
{
    data::TTable table;
    table.setTableName(path);
    for (auto _ : state) {
        table.open();
        data::CURProps props;
        data::Check(data::DbiGetCursorProps(table.handle(), props));
        std::vector<data::FLDDesc> descs(props.iFields);
        data::Check(data::DbiGetFieldDescs(table.handle(), descs));
        benchmark::DoNotOptimize(descs.data());
        table.close();
    }
}

void BM_OpenDescribe_dbase3(benchmark::State& state)
{
    const int fields = static_cast<int>(state.range(0));
    openDescribe(state,
                 tables().path("d3_" + std::to_string(fields) + ".DBF", dbaseTable(fields, 0x03)));
}

void BM_OpenDescribe_dbase7(benchmark::State& state)
{
    const int fields = static_cast<int>(state.range(0));
    openDescribe(state,
                 tables().path("d7_" + std::to_string(fields) + ".DBF", dbase7Table(fields)));
}

void BM_OpenDescribe_vfp(benchmark::State& state)
{
    const int fields = static_cast<int>(state.range(0));
    openDescribe(state,
                 tables().path("vfp_" + std::to_string(fields) + ".DBF", dbaseTable(fields, 0x30)));
}

void BM_OpenDescribe_paradox7(benchmark::State& state)
{
    const int fields = static_cast<int>(state.range(0));
    openDescribe(state,
                 tables().path("px7_" + std::to_string(fields) + ".DB", paradox7Table(fields)));
}

constexpr std::uint64_t FourGiB = std::uint64_t{4} << 30U;

std::string sparseTable()
{
    return tables().path("d3_255_4g.DBF", dbaseTable(255, 0x03), FourGiB);
}

void BM_OpenDescribeSparse4G(benchmark::State& state)
{
    openDescribe(state, sparseTable());
}

// The floor: open the file, read exactly its header bytes, close it.
void BM_HeaderFloor(benchmark::State& state)
{
    const std::string path = sparseTable();
    const std::size_t headerLength = 32 + 32 * 255 + 1;
    std::vector<char> buffer(headerLength);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::pread(fd, buffer.data(), buffer.size(), 0) < 0) {
            state.SkipWithError("cannot read the table");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
        ::close(fd);
    }
}

BENCHMARK(BM_OpenDescribe_dbase3)->Arg(1)->Arg(64)->Arg(255)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenDescribe_dbase7)->Arg(1)->Arg(64)->Arg(255)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenDescribe_vfp)->Arg(1)->Arg(64)->Arg(255)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenDescribe_paradox7)->Arg(1)->Arg(64)->Arg(255)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenDescribeSparse4G)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeaderFloor)->Unit(benchmark::kMicrosecond);

} // namespace

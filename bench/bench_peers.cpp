// The same table files through the libraries the engine is measured against: pxlib for
// Paradox, shapelib for dBase. Each opens the file, reads every field descriptor, closes it.
// Built only where their Debian packages (pxlib-dev, libshp-dev) are installed.
#include "EngineTables.h"

#include <benchmark/benchmark.h>

#ifdef TABLEDOC_PEER_PXLIB
// pxlib's header declares its C functions without C linkage for C++.
extern "C" {
#include <paradox.h>
}
#endif
#ifdef TABLEDOC_PEER_SHAPELIB
#include <shapefil.h>
#endif

namespace {

using namespace tabledoc;
using bench::Names;

#ifdef TABLEDOC_PEER_PXLIB
void pxlib(benchmark::State& state, const std::string& path)
{
    PX_boot();
    for (auto _ : state) {
        pxdoc_t* doc = PX_new();
        if (doc == nullptr || PX_open_file(doc, path.c_str()) < 0) {
            state.SkipWithError("pxlib cannot open the table");
            break;
        }
        const int count = PX_get_num_fields(doc);
        pxfield_t* fields = PX_get_fields(doc);
        for (int i = 0; i < count; ++i) {
            benchmark::DoNotOptimize(fields[i].px_fname);
            benchmark::DoNotOptimize(fields[i].px_flen);
        }
        PX_close(doc);
        PX_delete(doc);
    }
    PX_shutdown();
}

void BM_Peer_pxlib(benchmark::State& state)
{
    pxlib(state, bench::paradox7Table(static_cast<int>(state.range(0))));
}

void BM_Peer_pxlib_cp1252(benchmark::State& state)
{
    pxlib(state, bench::paradox7Table(static_cast<int>(state.range(0)), Names::Cp1252));
}

// pxlib reads a protected table's header without its password.
void BM_Peer_pxlib_protected(benchmark::State& state)
{
    pxlib(state, bench::protectedTable());
}

BENCHMARK(BM_Peer_pxlib)->Arg(1)->Arg(64)->Arg(255)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Peer_pxlib_cp1252)->Arg(255)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Peer_pxlib_protected)->Unit(benchmark::kMicrosecond);
#endif

#ifdef TABLEDOC_PEER_SHAPELIB
void shapelib(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) {
        DBFHandle dbf = DBFOpen(path.c_str(), "rb");
        if (dbf == nullptr) {
            state.SkipWithError("shapelib cannot open the table");
            break;
        }
        const int count = DBFGetFieldCount(dbf);
        char name[XBASE_FLDNAME_LEN_READ + 1];
        for (int i = 0; i < count; ++i) {
            int width = 0;
            int decimals = 0;
            benchmark::DoNotOptimize(DBFGetFieldInfo(dbf, i, name, &width, &decimals));
            benchmark::DoNotOptimize(name);
        }
        DBFClose(dbf);
    }
}

void BM_Peer_shapelib(benchmark::State& state)
{
    shapelib(state, bench::dbaseTable(static_cast<int>(state.range(0))));
}

void BM_Peer_shapelib_cp1252(benchmark::State& state)
{
    shapelib(state, bench::dbaseTable(static_cast<int>(state.range(0)), 0x03, Names::Cp1252));
}

BENCHMARK(BM_Peer_shapelib)->Arg(1)->Arg(64)->Arg(255)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Peer_shapelib_cp1252)->Arg(255)->Unit(benchmark::kMicrosecond);
#endif

} // namespace

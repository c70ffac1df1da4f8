// What the companion files cost a table documented with its facts: a Visual FoxPro table with a
// compound index of ten tags and its database container, and a keyed Paradox table with three
// secondary indexes and a validity file, each against the same table with its companion files
// absent; and the relations that 10,000 documented tables imply.
#include "CompanionCache.h"
#include "KeyFileBuilders.h"
#include "Relations.h"
#include "TTable.h"
#include "TablePage.h"
#include "TestFiles.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tabledoc;

const fs::path Examples = TABLEDOC_EXAMPLES;
const fs::path Joins = fs::path(TABLEDOC_FIXTURES) / "keys" / "leonhad__paradoxdriver" / "joins";

// The folders of the tables, made once for the whole run: with the companions and without.
struct KeyFolders
{
    test::TempDir withKeys;
    test::TempDir bare;
};

KeyFolders& foxProFolders()
{
    static std::unique_ptr<KeyFolders> folders;
    if (!folders) {
        folders = std::make_unique<KeyFolders>();
        for (const char* name : {"CLIENTS.DBF", "SHOP.DBC", "SHOP.DCT"})
            fs::copy_file(Examples / name, folders->withKeys.path() / name);
        fs::copy_file(Examples / "CLIENTS.DBF", folders->bare.path() / "CLIENTS.DBF");
        // Ten tags: the container's primary key and nine more, of expressions and filters.
        test::CdxBuilder cdx;
        cdx.tag({"CLIENT_ID", "client_id", "", 0x64})
            .tag({"NAME", "UPPER(name)"})
            .tag({"CITY", "city", "!DELETED()"})
            .tag({"SINCE", "client_since", "", 0x60, true})
            .tag({"NAMECITY", "UPPER(name)+city"})
            .tag({"CITYNAME", "city+UPPER(name)"})
            .tag({"YEAR", "YEAR(client_since)"})
            .tag({"LONDON", "client_id", "city = 'London'"})
            .tag({"NAMEONLY", "name"})
            .tag({"SINCEID", "DTOS(client_since)+STR(client_id)"});
        const test::Bytes bytes = cdx.bytes();
        test::writeBytes(folders->withKeys.path() / "CLIENTS.CDX",
                         std::string(bytes.begin(), bytes.end()));
    }
    return *folders;
}

KeyFolders& paradoxFolders()
{
    static std::unique_ptr<KeyFolders> folders;
    if (!folders) {
        folders = std::make_unique<KeyFolders>();
        // C.DB is keyed, with secondary indexes on A and B and a validity file; a third index
        // is a copy of the first under the next number.
        for (const char* name : {"C.DB", "C.PX", "C.VAL", "C.X02", "C.Y02", "C.X03", "C.Y03"})
            fs::copy_file(Joins / name, folders->withKeys.path() / name);
        fs::copy_file(Joins / "C.X02", folders->withKeys.path() / "C.X04");
        fs::copy_file(Joins / "C.Y02", folders->withKeys.path() / "C.Y04");
        fs::copy_file(Joins / "C.DB", folders->bare.path() / "C.DB");
    }
    return *folders;
}

// Documents the table as a run over its folder documents each of its tables, its facts and
// companions included: the run's cache holds the folder's listing and its database container,
// read for the run's first table. cold: a run of this one table, every file read afresh.
void document(benchmark::State& state, const std::string& path, std::size_t wantedIndexes,
              bool cold = false)
{
    data::TTable table;
    data::CompanionCache run;
    if (!cold)
        table.setCompanionCache(&run);
    for (auto _ : state) {
        const core::Documented documented =
            core::documentTableFile(table, path, core::Facts::Include);
        if (!documented.ok() || documented.page->facts->keys.indexes.size() != wantedIndexes) {
            state.SkipWithError("the table did not document with the indexes expected");
            break;
        }
        benchmark::DoNotOptimize(documented.page->facts->keys.indexes.data());
    }
}

void BM_OpenDescribeKeys(benchmark::State& state)
{
    document(state, (foxProFolders().withKeys.path() / "CLIENTS.DBF").string(), 10);
}
BENCHMARK(BM_OpenDescribeKeys)->Unit(benchmark::kMicrosecond);

void BM_OpenDescribeKeys_bare(benchmark::State& state)
{
    document(state, (foxProFolders().bare.path() / "CLIENTS.DBF").string(), 0);
}
BENCHMARK(BM_OpenDescribeKeys_bare)->Unit(benchmark::kMicrosecond);

// The same tables as runs of their own, nothing kept from one to the next.
void BM_OpenDescribeKeys_cold(benchmark::State& state)
{
    document(state, (foxProFolders().withKeys.path() / "CLIENTS.DBF").string(), 10, true);
}
BENCHMARK(BM_OpenDescribeKeys_cold)->Unit(benchmark::kMicrosecond);

void BM_OpenDescribeKeys_cold_bare(benchmark::State& state)
{
    document(state, (foxProFolders().bare.path() / "CLIENTS.DBF").string(), 0, true);
}
BENCHMARK(BM_OpenDescribeKeys_cold_bare)->Unit(benchmark::kMicrosecond);

void BM_ParadoxKeys_cold(benchmark::State& state)
{
    document(state, (paradoxFolders().withKeys.path() / "C.DB").string(), 4, true);
}
BENCHMARK(BM_ParadoxKeys_cold)->Unit(benchmark::kMicrosecond);

void BM_ParadoxKeys_cold_bare(benchmark::State& state)
{
    document(state, (paradoxFolders().bare.path() / "C.DB").string(), 0, true);
}
BENCHMARK(BM_ParadoxKeys_cold_bare)->Unit(benchmark::kMicrosecond);

void BM_ParadoxKeys(benchmark::State& state)
{
    document(state, (paradoxFolders().withKeys.path() / "C.DB").string(), 4);
}
BENCHMARK(BM_ParadoxKeys)->Unit(benchmark::kMicrosecond);

void BM_ParadoxKeys_bare(benchmark::State& state)
{
    document(state, (paradoxFolders().bare.path() / "C.DB").string(), 0);
}
BENCHMARK(BM_ParadoxKeys_bare)->Unit(benchmark::kMicrosecond);

// The floor under what the Paradox table's companions add: opening, reading and closing its
// five companion files, and nothing else.
void BM_ParadoxKeys_floor(benchmark::State& state)
{
    const fs::path folder = paradoxFolders().withKeys.path();
    std::vector<std::uint8_t> head(16384);
    for (auto _ : state) {
        for (const char* name : {"C.PX", "C.X02", "C.X03", "C.X04", "C.VAL"}) {
            const int fd = ::open((folder / name).c_str(), O_RDONLY | O_CLOEXEC);
            benchmark::DoNotOptimize(::pread(fd, head.data(), head.size(), 0));
            ::close(fd);
        }
    }
}
BENCHMARK(BM_ParadoxKeys_floor)->Unit(benchmark::kMicrosecond);

// count documented tables: each keyed on a field of its own, with a field of the next table's
// key (implied), a field of a key that two tables share (implied by none), and names that
// imply nothing.
std::vector<doc::Page> documentedTables(int count)
{
    std::vector<doc::Page> pages;
    pages.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto id = [](int n) { return "ID" + std::to_string(n); };
        doc::Page page;
        page.path = "data/T" + std::to_string(i) + ".DBF";
        data::TableFacts facts;
        facts.format = "dBase";
        const std::vector<std::pair<std::string, std::uint16_t>> fields = {
            {id(i), data::fldINT32},
            {"NAME", data::fldZSTRING},
            {id((i + 1) % count), data::fldINT32},
            {"SHARED", data::fldINT32},
            {"CITY", data::fldZSTRING},
            {"AMOUNT", data::fldBCD}};
        std::uint16_t number = 1;
        for (const auto& [name, type] : fields) {
            data::FieldFacts field;
            field.number = number++;
            field.name = name;
            field.logicalType = type;
            field.size = 4;
            facts.fields.push_back(field);
            page.fields.push_back({field.number, name, type, 4, 0, {}});
        }
        facts.keys.primaryKey = {id(i)};
        if (i < 3) {
            data::IndexDefinition shared;
            shared.fields = {"SHARED"};
            shared.fieldsOnly = true;
            shared.unique = true;
            facts.keys.indexes.push_back(shared);
        }
        page.facts = std::move(facts);
        pages.push_back(std::move(page));
    }
    return pages;
}

void BM_ImpliedRelations(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    const std::vector<doc::Page> pages = documentedTables(count);
    std::size_t found = 0;
    for (auto _ : state) {
        doc::RelationFinder finder;
        for (const doc::Page& page : pages)
            finder.add(page);
        found = finder.relations().size();
        benchmark::DoNotOptimize(found);
    }
    if (found != static_cast<std::size_t>(count))
        state.SkipWithError("not one implied relation a table");
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ImpliedRelations)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

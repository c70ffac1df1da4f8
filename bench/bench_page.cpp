// Composing pages into a document already holding many pages.
#include "Document.h"
#include "MemoryDocument.h"
#include "MemoryTable.h"
#include "PageWriter.h"
#include "SampleFields.h"
#include "TTable.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tabledoc;
using test::tableOf;

// Closes the table after its page is appended, so every call, prefill or timed, starts from a
// closed table whose name the caller set once.
void writePage(data::TTable& table, doc::Document& document)
{
    doc::WritePageOpening(document, "/home/user/tables/CUSTOMER.DBF");
    doc::DocumentTable(table, document);
    table.close();
}

void BM_WritePage(benchmark::State& state)
{
    const auto fields = static_cast<int>(state.range(0));
    const auto pages = static_cast<int>(state.range(1));
    data::TTable table(data::memoryTableFactory(tableOf(fields)));
    table.setTableName("/home/user/tables/CUSTOMER.DBF");
    doc::MemoryDocument document;
    for (int i = 0; i < pages; ++i)
        writePage(table, document);
    // Cutting back to this length drops just the page a round added, so every round appends to the
    // same prefill; the cut itself is timed too.
    const std::size_t prefilled = document.text().size();
    for (auto _ : state) {
        writePage(table, document);
        document.truncate(prefilled);
    }
    state.counters["doc_MB"] = static_cast<double>(prefilled) / 1e6;
}
// Crosses field counts with prefilled pages, nine runs: {64, 100} appends a 64-field page after
// 100 like it.
BENCHMARK(BM_WritePage)->ArgsProduct({{1, 64, 255}, {0, 100, 1000}})->Unit(benchmark::kMicrosecond);

} // namespace

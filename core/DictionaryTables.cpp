#include "DictionaryTables.h"

#include "CompanionCache.h"
#include "KeysText.h"
#include "Relations.h"
#include "TTable.h"

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>

namespace tabledoc::core {

namespace {

// The pages' tables, read one after another until the run is cancelled; after that, every
// table is told cancelled without being read.
class PageTableReader
{
public:
    explicit PageTableReader(const TableReading& tables, Facts facts = Facts::Skip)
        : m_tables(tables), m_facts(facts)
    {
    }

    doc::TableReader reader()
    {
        return [this](const std::string& path) { return read(path); };
    }
    bool cancelled() const { return m_cancelled; }

private:
    doc::TableRead read(const std::string& path)
    {
        if (!m_cancelled && m_tables.starting && !m_tables.starting(m_done, path))
            m_cancelled = true;
        if (m_cancelled)
            return doc::TableRead{std::nullopt, "cancelled"};
        ++m_done;
        Documented documented = documentTableFile(
            m_tables.table, m_tables.fileName ? m_tables.fileName(path) : path, m_facts);
        return doc::TableRead{std::move(documented.page), std::move(documented.error)};
    }

    const TableReading& m_tables;
    Facts m_facts;
    std::size_t m_done = 0;
    bool m_cancelled = false;
};

// The companion files' cache of one run over a dictionary's tables, set on the caller's table
// component for as long as the run lasts: each folder listed and each database container read
// once, however many pages name its tables.
class RunCache
{
public:
    explicit RunCache(data::TTable& table) : m_table(table) { m_table.setCompanionCache(&m_cache); }
    ~RunCache() { m_table.setCompanionCache(nullptr); }
    RunCache(const RunCache&) = delete;
    RunCache& operator=(const RunCache&) = delete;

private:
    data::TTable& m_table;
    data::CompanionCache m_cache;
};

} // namespace

std::optional<doc::UpdatePlan> planDictionaryUpdate(const doc::Dictionary& dictionary,
                                                    const TableReading& tables,
                                                    ImportDescriptions import)
{
    if (import == ImportDescriptions::No) {
        PageTableReader reader(tables);
        doc::UpdatePlan plan = doc::planUpdate(dictionary, reader.reader());
        if (reader.cancelled())
            return std::nullopt;
        return plan;
    }
    // Each page's table read once, with what its companion files describe, for the import and
    // then for the update of the dictionary with the cells filled.
    const RunCache cache(tables.table);
    PageTableReader reader(tables, Facts::Include);
    const doc::TableReader read = reader.reader();
    std::unordered_map<std::string, doc::TableRead> kept;
    const auto readOnce = [&](const std::string& path) -> const doc::TableRead& {
        auto found = kept.find(path);
        if (found == kept.end())
            found = kept.emplace(path, read(path)).first;
        return found->second;
    };
    doc::DescriptionImport filled =
        doc::importDescriptions(dictionary, [&](std::size_t piece) -> const doc::Page* {
            const std::string& path = dictionary.pieces[piece].page.path;
            // A path with a control character names no table the page means.
            for (const char c : path)
                if (static_cast<unsigned char>(c) < 0x20)
                    return nullptr;
            const doc::TableRead& table = readOnce(path);
            return table.page ? &*table.page : nullptr;
        });
    if (reader.cancelled())
        return std::nullopt;
    const doc::TableReader cached = [&](const std::string& path) { return readOnce(path); };
    if (filled.cells.empty())
        return doc::planUpdate(dictionary, cached);
    doc::UpdatePlan plan = doc::planUpdate(doc::readDictionary(std::move(filled.text)), cached);
    if (reader.cancelled())
        return std::nullopt;
    plan.imported = std::move(filled.cells);
    return plan;
}

std::optional<doc::CheckReport> checkDictionaryTables(const doc::Dictionary& dictionary,
                                                      const TableReading& tables)
{
    // The tables are read with their companion files, for the relations they declare.
    const RunCache cache(tables.table);
    PageTableReader reader(tables, Facts::Include);
    const doc::TableReader read = reader.reader();
    std::unordered_map<std::string, std::vector<data::DeclaredRelation>> declared;
    const doc::TableReader keeping = [&](const std::string& path) {
        doc::TableRead table = read(path);
        if (table.page && table.page->facts)
            declared[path] = table.page->facts->keys.relations;
        return table;
    };
    doc::CheckReport report = doc::checkDictionary(dictionary, keeping);
    if (reader.cancelled())
        return std::nullopt;
    // Where each page's table is, as the relations' files are found beside it.
    const auto location = [&](const std::string& path) {
        return tables.fileName ? tables.fileName(path) : path;
    };
    doc::RelationFinder finder(false);
    for (const doc::PageCheck& page : report.pages) {
        doc::RelationTable table;
        table.name = page.path;
        table.location = location(page.path);
        const auto found = declared.find(page.path);
        if (found != declared.end())
            table.declared = found->second;
        finder.add(std::move(table));
    }
    for (const doc::Relation& relation : finder.relations()) {
        if (relation.parentFound() || !relation.childFound())
            continue;
        report.pages[*relation.child].parentsWithoutPage.push_back(
            {doc::relationLine(relation), relation.parentTable});
    }
    return report;
}

doc::TableReader engineTableReader(data::PasswordKeeper& passwords)
{
    // One table component for every page, as a run of the document command has.
    auto table = std::make_shared<data::TTable>();
    table->setPasswords(&passwords);
    return [table](const std::string& path) {
        Documented documented = documentTableFile(*table, path);
        return doc::TableRead{std::move(documented.page), std::move(documented.error)};
    };
}

} // namespace tabledoc::core

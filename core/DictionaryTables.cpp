#include "DictionaryTables.h"

#include "TTable.h"

#include <cstddef>
#include <memory>
#include <utility>

namespace tabledoc::core {

namespace {

// The pages' tables, read one after another until the run is cancelled; after that, every
// table is told cancelled without being read.
class PageTableReader
{
public:
    explicit PageTableReader(const TableReading& tables) : m_tables(tables) {}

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
        Documented documented =
            documentTableFile(m_tables.table, m_tables.fileName ? m_tables.fileName(path) : path);
        return doc::TableRead{std::move(documented.page), std::move(documented.error)};
    }

    const TableReading& m_tables;
    std::size_t m_done = 0;
    bool m_cancelled = false;
};

} // namespace

std::optional<doc::UpdatePlan> planDictionaryUpdate(const doc::Dictionary& dictionary,
                                                    const TableReading& tables)
{
    PageTableReader reader(tables);
    doc::UpdatePlan plan = doc::planUpdate(dictionary, reader.reader());
    if (reader.cancelled())
        return std::nullopt;
    return plan;
}

std::optional<doc::CheckReport> checkDictionaryTables(const doc::Dictionary& dictionary,
                                                      const TableReading& tables)
{
    PageTableReader reader(tables);
    doc::CheckReport report = doc::checkDictionary(dictionary, reader.reader());
    if (reader.cancelled())
        return std::nullopt;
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

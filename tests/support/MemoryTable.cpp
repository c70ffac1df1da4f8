/*
 * Serves a table description held in memory through the Cursor interface, without a file. The
 * factory keeps one MemoryTable and gives each cursor it makes a copy; the cursor then answers
 * from that copy, or with the failure codes set in it.
 */
#include "MemoryTable.h"

#include "Readers.h"

#include <algorithm>
#include <cstring>

namespace tabledoc::data {

FLDDesc makeField(std::uint16_t number, const std::string& name, std::uint16_t type,
                  std::int16_t units1, std::int16_t units2)
{
    FLDDesc field;
    field.iFldNum = number;
    // Leaves room for the NUL: a name of FieldNameCapacity characters or more loses its end.
    const std::size_t n = std::min(name.size(), FieldNameCapacity - 1);
    std::memcpy(field.szName, name.data(), n);
    field.szName[n] = '\0';
    field.iFldType = type;
    field.iUnits1 = units1;
    field.iUnits2 = units2;
    return field;
}

namespace {

class MemoryCursor : public Cursor
{
public:
    explicit MemoryCursor(const MemoryTable& table) : m_table(table) {}

    DBIResult cursorProps(CURProps& props) const override
    {
        // A nonzero status comes back before props is touched.
        if (m_table.cursorPropsStatus != 0)
            return m_table.cursorPropsStatus;
        props = CURProps{};
        props.iFields = static_cast<std::uint16_t>(m_table.fields.size());
        std::strcpy(props.szTableType, "MEMORY");
        return 0;
    }

    DBIResult fieldDescs(std::span<FLDDesc> descs) const override
    {
        if (m_table.fieldDescsStatus != 0)
            return m_table.fieldDescsStatus;
        if (descs.size() < m_table.fields.size())
            return static_cast<DBIResult>(Status::BufferTooSmall);
        std::copy(m_table.fields.begin(), m_table.fields.end(), descs.begin());
        return 0;
    }

    DBIResult tableFacts(TableFacts& facts) const override
    {
        facts = m_table.facts;
        return 0;
    }

private:
    MemoryTable m_table;
};

} // namespace

CursorFactory memoryTableFactory(MemoryTable table, int* opens)
{
    return [table = std::move(table), opens](const std::string& path,
                                             PasswordKeeper*) -> std::unique_ptr<Cursor> {
        // Counted before the chosen failure, so failed opens count too. The counter is not owned
        // and must outlive the factory.
        if (opens != nullptr)
            ++*opens;
        if (table.openFailure)
            fail(*table.openFailure, path, statusText(*table.openFailure));
        return std::make_unique<MemoryCursor>(table);
    };
}

} // namespace tabledoc::data

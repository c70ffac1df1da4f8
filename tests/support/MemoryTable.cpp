/*
 * Puts an in-memory table behind the engine's cursor interface. The factory closure owns the
 * table; a call to it counts the open, then either throws the chosen failure or hands out a cursor
 * with its own copy of the table. The cursor's base class is given the descriptors turned into
 * field facts, and the cursor itself adds only the status that an engine call is to return.
 */
#include "MemoryTable.h"

#include "Messages.h"
#include "ParadoxPassword.h"
#include "Passwords.h"

#include <algorithm>
#include <cstring>

namespace tabledoc::data {

FLDDesc makeField(std::uint16_t number, const std::string& name, std::uint16_t type,
                  std::int16_t units1, std::int16_t units2)
{
    FLDDesc field;
    field.iFldNum = number;
    // One byte is kept for the terminator, so a name of FieldNameCapacity characters or more loses
    // its tail.
    const std::size_t n = std::min(name.size(), FieldNameCapacity - 1);
    std::memcpy(field.szName, name.data(), n);
    field.szName[n] = '\0';
    field.iFldType = type;
    field.iUnits1 = units1;
    field.iUnits2 = units2;
    return field;
}

namespace {

// The facts whose fields the engine's calls turn back into the descriptors given.
TableFacts factsOf(const MemoryTable& table)
{
    TableFacts facts = table.facts;
    // Fields already in facts are dropped, which leaves the descriptors as the only source.
    facts.fields.clear();
    for (const FLDDesc& desc : table.fields) {
        FieldFacts& field = facts.fields.emplace_back();
        field.number = desc.iFldNum;
        field.name.assign(desc.szName, ::strnlen(desc.szName, sizeof desc.szName));
        field.logicalType = desc.iFldType;
        // The cast keeps the 16 bits, so units of -1 become 65535.
        field.size = static_cast<std::uint16_t>(desc.iUnits1);
        field.decimals = static_cast<std::uint16_t>(desc.iUnits2);
        field.offset = desc.iOffset;
        field.nativeCode = desc.iNativeType;
    }
    return facts;
}

class MemoryCursor : public Cursor
{
public:
    // The base is built before m_table, so factsOf must read the parameter and not the member.
    MemoryCursor(const std::string& path, const MemoryTable& table)
        : Cursor(path, factsOf(table)), m_table(table)
    {
    }

    DBIResult callStatus(EngineCall call) const override
    {
        switch (call) {
        case EngineCall::CursorProps:
            return m_table.cursorPropsStatus;
        case EngineCall::FieldDescs:
            return m_table.fieldDescsStatus;
        case EngineCall::TableFacts:
            break;
        }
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
        // Counted before the failure is thrown, so a failed open counts too; opens must outlive
        // the factory.
        if (opens != nullptr)
            ++*opens;
        if (table.openFailure)
            fail(*table.openFailure, path, statusText(*table.openFailure));
        return std::make_unique<MemoryCursor>(path, table);
    };
}

bool unlockedWith(PasswordKeeper* keeper, const std::string& path, std::string_view password)
{
    const unsigned codePages[] = {1252};
    return keeper != nullptr &&
           keeper->unlock(path, {}, paradoxPasswordChecksum(password), codePages);
}

} // namespace tabledoc::data

#include "Engine.h"

#include "Companions.h"
#include "Cursor.h"
#include "Messages.h"
#include "Readers.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace tabledoc::data {

std::string statusText(Status status)
{
    switch (status) {
    case Status::Ok:
        return "No error";
    case Status::FileNotFound:
        return "The table file does not exist";
    case Status::NotARegularFile:
        return "The name is not that of a regular file";
    case Status::ReadFailed:
        return "The table file could not be read";
    case Status::FileTooShort:
        return "The file is too short to be a table";
    case Status::UnknownFormat:
        return "The file is neither a dBase nor a Paradox table";
    case Status::UnknownVersion:
        return "The table's format version is not known";
    case Status::NotATable:
        return "The file belongs to a table but is not one";
    case Status::MemoFile:
        return "The file is a memo file, not a table";
    case Status::DamagedHeader:
        return "The table's header is damaged";
    case Status::PasswordCancelled:
        return "No password was given for the table";
    case Status::TableIsOpen:
        return "Cannot perform this operation on an open dataset";
    case Status::TableNotOpen:
        return "The table is not open";
    case Status::InvalidHandle:
        return "The cursor handle is not valid";
    case Status::BufferTooSmall:
        return "The buffer is too small for the field descriptors";
    }
    return "Engine error " + std::to_string(static_cast<unsigned>(status));
}

void Check(DBIResult status)
{
    if (status != 0) {
        const auto s = static_cast<Status>(status);
        throw EngineError(s, statusText(s));
    }
}

DBIResult DbiGetCursorProps(hDBICur cursor, CURProps& props)
{
    if (cursor == nullptr)
        return static_cast<DBIResult>(Status::InvalidHandle);
    return cursor->cursorProps(props);
}

DBIResult DbiGetFieldDescs(hDBICur cursor, std::span<FLDDesc> descs)
{
    if (cursor == nullptr)
        return static_cast<DBIResult>(Status::InvalidHandle);
    return cursor->fieldDescs(descs);
}

DBIResult DbiGetTableFacts(hDBICur cursor, TableFacts& facts)
{
    if (cursor == nullptr)
        return static_cast<DBIResult>(Status::InvalidHandle);
    return cursor->tableFacts(facts);
}

DBIResult DescribedCursor::tableFacts(TableFacts& facts) const
{
    facts = tableFactsOf(m_description);
    return 0;
}

namespace {

// A field's flags as FieldFacts' five booleans, looked up rather than tested one by one.
struct FlagWords
{
    bool nullable, binary, system, autoincrement, key;
};

constexpr auto FlagTable = [] {
    std::array<FlagWords, 32> table{};
    for (unsigned i = 0; i < table.size(); ++i)
        table[i] = {(i & StoredField::Nullable) != 0, (i & StoredField::Binary) != 0,
                    (i & StoredField::System) != 0, (i & StoredField::Autoincrement) != 0,
                    (i & StoredField::Key) != 0};
    return table;
}();

// The bytes a table's names are read from, shared by its facts and every copy of them.
struct NameStore
{
    std::shared_ptr<const std::uint8_t[]> header;
    std::string decoded;
};

} // namespace

TableFacts tableFactsOf(const TableDescription& d)
{
    TableFacts facts = d.facts;
    // Named only here: opening a table to describe it has no use for the words.
    facts.codePageName = codePageName(facts.codePage);
    // The names are views of the description's own bytes, which the facts keep alive: a field's
    // record needs no allocation of its own, and no name is copied.
    const auto store = std::make_shared<const NameStore>(NameStore{d.header, d.names});
    facts.nameStore = store;
    const StoredNames names(reinterpret_cast<const char*>(store->header.get()),
                            store->decoded.data());
    facts.fields.clear();
    facts.fields.reserve(d.storedFields.size());
    for (const StoredField& stored : d.storedFields) {
        const FlagWords& flags = FlagTable[stored.flags & 0x1FU];
        // The room is reserved. Telling the compiler so lets it write each record straight
        // into place: no empty record first, and no copy on the stack for a growth that
        // cannot happen.
        if (facts.fields.size() == facts.fields.capacity())
            __builtin_unreachable();
        facts.fields.push_back(FieldFacts{
            .number = stored.number,
            .logicalType = stored.logicalType,
            .size = stored.size,
            .decimals = stored.decimals,
            .offset = stored.offset,
            .nativeCode = stored.nativeCode,
            .name = std::string_view(names.of(stored), storedNameLength(stored)),
            .nativeTypeTexts = stored.texts,
            .nullable = flags.nullable,
            .binary = flags.binary,
            .system = flags.system,
            .autoincrement = flags.autoincrement,
            .key = flags.key,
        });
    }
    // The companions are looked for only now, so that describing a table never pays for it.
    if (d.memoExtension != nullptr) {
        facts.memo = findCompanion(d.path, d.memoExtension);
        if (!facts.memo.present)
            facts.notes.push_back("the memo file " + facts.memo.name +
                                  " that the table's fields need is not beside it");
    }
    if (d.indexExtension != nullptr) {
        facts.index = findCompanion(d.path, d.indexExtension);
        if (!facts.index.present)
            facts.notes.push_back(
                std::string(facts.keyed ? "the primary index " : "the production index ") +
                facts.index.name + " that the header announces is not beside it");
    }
    return facts;
}

DBIResult DescribedCursor::cursorProps(CURProps& props) const
{
    props = m_description.props;
    return 0;
}

DBIResult DescribedCursor::fieldDescs(std::span<FLDDesc> descs) const
{
    if (descs.size() < m_description.props.iFields)
        return static_cast<DBIResult>(Status::BufferTooSmall);
    writeFieldDescs(m_description, descs);
    return 0;
}

// The descriptor's members after its name and the stored field's that match them: the same
// order and sizes, with nothing between them.
constexpr std::size_t DescriptorTailBytes =
    offsetof(FLDDesc, iNativeType) + sizeof(std::uint16_t) - offsetof(FLDDesc, iFldType);
static_assert(DescriptorTailBytes == 5 * sizeof(std::uint16_t) &&
              offsetof(StoredField, nativeCode) - offsetof(StoredField, logicalType) ==
                  offsetof(FLDDesc, iNativeType) - offsetof(FLDDesc, iFldType) &&
              offsetof(StoredField, size) - offsetof(StoredField, logicalType) ==
                  offsetof(FLDDesc, iUnits1) - offsetof(FLDDesc, iFldType) &&
              offsetof(StoredField, decimals) - offsetof(StoredField, logicalType) ==
                  offsetof(FLDDesc, iUnits2) - offsetof(FLDDesc, iFldType) &&
              offsetof(StoredField, offset) - offsetof(StoredField, logicalType) ==
                  offsetof(FLDDesc, iOffset) - offsetof(FLDDesc, iFldType));

namespace {

template <bool AnyDecoded = true>
void writeFieldDesc(const StoredNames& names, const StoredField& stored, FLDDesc& desc)
{
    desc.iFldNum = stored.number;
    copyName(desc.szName, AnyDecoded ? names.of(stored) : names.inHeader(stored),
             storedNameLength(stored));
    // The members after the name, in one copy: the compiler keeps them apart, as the two
    // records might share bytes. A field of more than 32767 bytes keeps its bits: the size
    // is read unsigned.
    std::memcpy(reinterpret_cast<unsigned char*>(&desc) + offsetof(FLDDesc, iFldType),
                reinterpret_cast<const unsigned char*>(&stored) +
                    offsetof(StoredField, logicalType),
                DescriptorTailBytes);
}

} // namespace

// Written straight into the caller's descriptors, once, in field order: only the members and
// the name with its NUL, not the whole name slot. The readers number the reported fields
// from 1 in their order, a hidden system column left out.
void writeFieldDescs(const TableDescription& d, std::span<FLDDesc> descs)
{
    const StoredNames names(d);
    const std::vector<StoredField>& fields = d.storedFields;
    // Where every field is reported, as in all but a few Visual FoxPro tables, each is
    // written without asking whether it is hidden; and where no name was decoded, as in most
    // tables, without asking where its name is.
    if (d.props.iFields == fields.size() && descs.size() >= fields.size()) {
        FLDDesc* desc = descs.data();
        if (d.names.empty())
            for (const StoredField& stored : fields)
                writeFieldDesc<false>(names, stored, *desc++);
        else
            for (const StoredField& stored : fields)
                writeFieldDesc(names, stored, *desc++);
        return;
    }
    FLDDesc* desc = descs.data();
    FLDDesc* const end = desc + descs.size();
    for (const StoredField& stored : fields) {
        if (stored.number == 0 || desc == end)
            continue;
        writeFieldDesc(names, stored, *desc);
        ++desc;
    }
}

} // namespace tabledoc::data

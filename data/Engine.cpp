/*
 * Turns status codes into text and exceptions, and answers questions about an open table through
 * functions that take a cursor and return a code, 0 for success. The cursor functions share one
 * order: refuse a null handle, let callStatus stop the call with its own code, and only then look
 * at the cursor's facts. The caller's output argument stays untouched on those early returns.
 * Check leads from these codes to exceptions, by way of the same texts that statusText gives.
 */
#include "Engine.h"

#include "Ascii.h"
#include "Cursor.h"
#include "Formats.h"

#include <algorithm>
#include <cstring>

namespace tabledoc::data {

// The text is copied from m_message because the parameter has been moved from by then. This needs
// m_message to be declared before m_text, since members are initialised in declaration order.
EngineError::EngineError(Status status, std::string message)
    : m_status(status), m_message(std::move(message)), m_text(m_message)
{
}

// With file A.DBF, message "is empty" and no offset the text is "A.DBF: is empty"; offset 12 adds
// " (at offset 12)".
EngineError::EngineError(Status status, std::string file, std::optional<std::uint64_t> offset,
                         std::string message)
    : m_status(status), m_file(std::move(file)), m_offset(offset), m_message(std::move(message))
{
    // Built from the members, as the parameters they came from have been moved from.
    m_text = m_file + ": " + m_message;
    // Asks whether an offset was given, not whether it is nonzero, so offset 0 is reported too.
    if (m_offset)
        m_text += " (at offset " + std::to_string(*m_offset) + ")";
}

std::string statusText(Status status)
{
    // Without a default label a compiler can warn of a Status that has no text here. A number
    // outside the enumeration matches no case and reaches the numbered text after the switch.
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
    // The cast takes any number, and one that is no known Status still gets a text, "Engine error
    // N". The exception names neither file nor offset, because the code carries neither.
    if (status != 0) {
        const auto s = static_cast<Status>(status);
        throw EngineError(s, statusText(s));
    }
}

std::string_view codePageSourceText(CodePageSource source)
{
    switch (source) {
    case CodePageSource::LanguageDriver:
        return "dBase language driver byte";
    case CodePageSource::DriverName:
        return "dBase 7 language driver name";
    case CodePageSource::ParadoxCodePage:
        return "Paradox code page field";
    case CodePageSource::SortOrder:
        return "Paradox sort order";
    // Leaves the switch to share the final return with values that match no case.
    case CodePageSource::Default:
        break;
    }
    return "default";
}

namespace {

// The fields DbiGetFieldDescs reports: all but the hidden system columns.
std::uint16_t reportedFields(const TableFacts& facts)
{
    // DbiGetFieldDescs skips fields by the same test, a number of 0. The two must stay alike, or
    // its loop would write more descriptors than its size check allowed for.
    return static_cast<std::uint16_t>(
        std::count_if(facts.fields.begin(), facts.fields.end(),
                      [](const FieldFacts& field) { return field.number != 0; }));
}

} // namespace

DBIResult DbiGetCursorProps(hDBICur cursor, CURProps& props)
{
    if (cursor == nullptr)
        return static_cast<DBIResult>(Status::InvalidHandle);
    if (const DBIResult status = cursor->callStatus(EngineCall::CursorProps))
        return status;
    const TableFacts& facts = cursor->facts();
    // Clears what the caller left in the structure. The copying loop below stops at
    // TableTypeCapacity - 1 characters and writes no NUL, so it relies on this reset for the end
    // of szTableType.
    props = CURProps{};
    props.iFields = reportedFields(facts);
    props.iRecBufSize = static_cast<std::uint16_t>(facts.recordLength);
    props.iTblLevel = facts.level;
    props.iCodePage = static_cast<std::uint16_t>(facts.codePage);
    props.bProtected = facts.isProtected;
    // "DBASE", "PARADOX": the format's name in capitals.
    const std::size_t length = std::min(facts.format.size(), TableTypeCapacity - 1);
    for (std::size_t i = 0; i < length; ++i)
        props.szTableType[i] = system::upperAscii(facts.format[i]);
    return 0;
}

// Fills one descriptor for each reported field, packed from the start of descs, and leaves any
// descriptors beyond them alone. With five fields, one of them hidden, a span of four is enough
// and a span of three is refused before anything is written.
DBIResult DbiGetFieldDescs(hDBICur cursor, std::span<FLDDesc> descs)
{
    if (cursor == nullptr)
        return static_cast<DBIResult>(Status::InvalidHandle);
    if (const DBIResult status = cursor->callStatus(EngineCall::FieldDescs))
        return status;
    const TableFacts& facts = cursor->facts();
    // Fewer reported fields than fields there may be, never more.
    if (descs.size() < facts.fields.size() && descs.size() < reportedFields(facts))
        return static_cast<DBIResult>(Status::BufferTooSmall);
    // Only the members and the name with its NUL are written, in field order; the caller's
    // buffer keeps the rest of each name's slot.
    auto desc = descs.begin();
    for (const FieldFacts& field : facts.fields) {
        // A hidden field does not advance desc, so it leaves no gap among the descriptors.
        if (field.number == 0)
            continue;
        desc->iFldNum = field.number;
        // Keeps one byte of the slot free for the NUL written after the copy.
        const std::size_t length = std::min(field.name.size(), FieldNameCapacity - 1);
        std::memcpy(desc->szName, field.name.data(), length);
        desc->szName[length] = '\0';
        desc->iFldType = field.logicalType;
        // A field of more than 32767 bytes keeps its bits: the page reads the size unsigned.
        desc->iUnits1 = static_cast<std::int16_t>(field.size);
        desc->iUnits2 = static_cast<std::int16_t>(field.decimals);
        desc->iOffset = field.offset;
        desc->iNativeType = field.nativeCode;
        ++desc;
    }
    return 0;
}

DBIResult DbiGetTableFacts(hDBICur cursor, TableFacts& facts)
{
    if (cursor == nullptr)
        return static_cast<DBIResult>(Status::InvalidHandle);
    if (const DBIResult status = cursor->callStatus(EngineCall::TableFacts))
        return status;
    // Has to come before the companions are added, as it replaces the whole object. What they tell
    // goes into the caller's facts, so each call that gets this far asks for it again.
    facts = cursor->facts();
    // The companions are looked for only now, so that describing a table never pays for it.
    addCompanionFacts(cursor->path(), facts, cursor->header(), cursor->companionCache());
    return 0;
}

DBIResult DbiGetTableRelations(hDBICur cursor, std::vector<DeclaredRelation>& relations)
{
    if (cursor == nullptr)
        return static_cast<DBIResult>(Status::InvalidHandle);
    // What a table tells of its companions is one of its facts, and fails as they do.
    if (const DBIResult status = cursor->callStatus(EngineCall::TableFacts))
        return status;
    // Refers to the path and the header rather than holding copies, so it must not outlast this
    // call.
    const CompanionInput input{cursor->path(), cursor->header(), cursor->companionCache()};
    // Replaces whatever the caller's vector held; the relations are not added to it.
    relations = readDeclaredRelations(input, cursor->facts());
    return 0;
}

} // namespace tabledoc::data

/*
 * Turns a table file, or header bytes already in memory, into what the engine's own calls say of
 * it. The reader's facts go into a cursor, and the Dbi calls are then made on that cursor. The
 * entry points that give a full description differ only in where the bytes come from and which
 * reader is named; all end in the same helper.
 */
#include "DescribedTable.h"

#include "Cursor.h"
#include "Formats.h"

namespace tabledoc::data {

namespace {

// What the engine's calls make of a header's facts.
TableDescription described(TableRead read, const std::string& path)
{
    TableDescription d;
    d.passwordChecksum = read.passwordChecksum;
    const Cursor cursor(path, std::move(read.facts));
    Check(DbiGetCursorProps(&cursor, d.props));
    // The properties must come first: iFields decides how many descriptors the vector has room
    // for.
    d.fields.resize(d.props.iFields);
    Check(DbiGetFieldDescs(&cursor, d.fields));
    d.facts = cursor.facts();
    return d;
}

} // namespace

TableDescription describeTableFile(const std::string& path)
{
    system::FileIdentity identity;
    TableRead read = readTableFile(path, &identity);
    TableDescription d = described(std::move(read), path);
    d.file = identity;
    return d;
}

TableDescription describeBytes(std::span<const std::uint8_t> header, std::uint64_t fileSize,
                               const std::string& path, FormatHint hint)
{
    // With any other hint the pointer stays null and no reader is named.
    const TableReader* named = hint == FormatHint::Dbase     ? readerNamed("DBF")
                               : hint == FormatHint::Paradox ? readerNamed("DB")
                                                             : nullptr;
    return described(readTable({ByteView(header, path), fileSize}, named), path);
}

TableDescription readDbaseHeader(ByteView header, std::uint64_t fileSize, const std::string& path)
{
    return described(readTable({ByteView(header.getBytes(0, header.size()), path), fileSize},
                               readerNamed("DBF")),
                     path);
}

TableDescription readParadoxHeader(ByteView header, std::uint64_t fileSize, const std::string& path)
{
    return described(
        readTable({ByteView(header.getBytes(0, header.size()), path), fileSize}, readerNamed("DB")),
        path);
}

TableFacts describeTableFacts(const std::string& path)
{
    TableFacts facts = readTableFile(path).facts;
    // The header alone does not give these; the path is needed to look for them.
    addCompanionFacts(path, facts);
    return facts;
}

} // namespace tabledoc::data

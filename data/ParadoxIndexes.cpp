#include "ParadoxIndexes.h"

#include "Messages.h"

#include <algorithm>

namespace tabledoc::data {

namespace {

// The common header of every Paradox family file (formats.md §2.2, keys.md §4).
constexpr std::size_t FixedHeader = 0x58;
constexpr std::size_t HeaderSizeOffset = 0x02;
constexpr std::size_t FileTypeOffset = 0x04;
constexpr std::size_t BlockSizeOffset = 0x05;
constexpr std::size_t FieldCountOffset = 0x21;
constexpr std::size_t FileVersionOffset = 0x39;
constexpr std::size_t SortDirectionOffset = 0x55; // version 7 secondary indexes
constexpr std::size_t PrimaryFieldArray = 0x58;
constexpr std::size_t FieldArrayV3 = 0x58;
constexpr std::size_t FieldArrayV4 = 0x78;
constexpr std::uint8_t PrimaryIndexType = 1;
constexpr std::uint8_t SecondaryType = 3;
constexpr std::uint8_t TreeType = 4;
constexpr std::uint8_t MaintainedSecondaryType = 5;
constexpr std::uint8_t CompositeType = 6;
constexpr std::uint8_t CompositeTreeType = 7;
constexpr std::uint8_t MaintainedCompositeType = 8;
constexpr std::uint8_t Version7 = 12;
constexpr std::uint8_t DescendingBit = 0x10;
constexpr std::uint8_t UniqueBit = 0x20; // read so by one reader only, never seen set
constexpr std::uint16_t FieldNumberMask = 0x7FFF;
constexpr std::uint16_t DescendingFieldBit = 0x8000;
constexpr std::uint8_t BcdType = 0x17;
constexpr unsigned MaxFields = 255;
constexpr unsigned MaxKeyFields = 16;

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool familyHeader(ByteView head)
{
    const auto headerSize = head.u16le(HeaderSizeOffset);
    const auto blockSize = head.u8(BlockSizeOffset);
    const auto version = head.u8(FileVersionOffset);
    const auto fields = head.u16le(FieldCountOffset);
    return headerSize && *headerSize >= FixedHeader && blockSize && *blockSize >= 1 &&
           *blockSize <= 32 && version && *version >= 3 && *version <= Version7 && fields &&
           *fields >= 1 && *fields <= MaxFields;
}

bool secondaryType(std::uint8_t type)
{
    return type == SecondaryType || type == MaintainedSecondaryType || type == CompositeType ||
           type == MaintainedCompositeType;
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// A secondary index's header, laid out like its table's (keys.md §4.3).
struct SecondaryHeader
{
    std::uint8_t type = 0;
    std::uint8_t version = 0;
    std::uint8_t direction = 0;
    std::vector<std::string> names;
    std::vector<std::uint16_t> numbers;
    std::string indexName;
};

// Reads an ASCIIZ string at at, inside limit; nothing when no NUL ends it there.
std::optional<std::string> textAt(ByteView header, std::size_t& at, std::size_t limit,
                                  unsigned codePage)
{
    std::size_t end = at;
    while (end < limit && header.u8(end).value_or(1) != 0)
        ++end;
    if (end >= limit || !header.has(at, end - at))
        return std::nullopt;
    std::string text = slotText(ByteView(*header.bytes(at, end - at + 1)), codePage);
    at = end + 1;
    return text;
}

std::optional<SecondaryHeader> secondaryHeader(ByteView header, unsigned codePage,
                                               std::string& problem, std::size_t& where)
{
    SecondaryHeader read;
    read.type = *header.u8(FileTypeOffset);
    read.version = *header.u8(FileVersionOffset);
    read.direction = *header.u8(SortDirectionOffset);
    const unsigned count = *header.u16le(FieldCountOffset);
    const std::size_t limit = std::min<std::size_t>(*header.u16le(HeaderSizeOffset), header.size());
    const std::size_t array = read.version >= 5 ? FieldArrayV4 : FieldArrayV3;
    const std::size_t nameSlot = read.version >= Version7 ? 261 : 79;
    std::size_t at = array + 6 * std::size_t{count} + 4 + nameSlot;
    for (unsigned i = 0; i < count; ++i) {
        where = at;
        auto name = textAt(header, at, limit, codePage);
        if (!name) {
            problem = "the name of field " + number(i + 1) + " does not end inside the header";
            return std::nullopt;
        }
        read.names.push_back(std::move(*name));
    }
    where = at;
    if (!header.has(at, 2 * std::size_t{count}) || at + 2 * std::size_t{count} > limit) {
        problem = "the field numbers pass the end of the header";
        return std::nullopt;
    }
    for (unsigned i = 0; i < count; ++i)
        read.numbers.push_back(*header.u16le(at + 2 * std::size_t{i}));
    at += 2 * std::size_t{count};
    where = at;
    if (!textAt(header, at, limit, codePage)) {
        problem = "the sort order name does not end inside the header";
        return std::nullopt;
    }
    where = at;
    auto indexName = textAt(header, at, limit, codePage);
    if (!indexName) {
        problem = "the index name does not end inside the header";
        return std::nullopt;
    }
    read.indexName = std::move(*indexName);
    return read;
}

} // namespace

bool isSecondaryIndexExtension(std::string_view ext)
{
    if (ext.size() == 3 && (ext[0] == 'X' || ext[0] == 'Y') && isHex(ext[1]) && isHex(ext[2]))
        return true;
    return ext.size() >= 3 && ext.size() <= 4 && (ext[0] == 'X' || ext[0] == 'Y') &&
           ext[1] == 'G' && isHex(ext[2]) && (ext.size() == 3 || isHex(ext[3]));
}

std::optional<std::string> secondaryTreeExtension(std::string_view ext)
{
    if (!isSecondaryIndexExtension(ext) || ext[0] != 'X')
        return std::nullopt;
    std::string tree(ext);
    tree[0] = 'Y';
    return tree;
}

KeyFileBid bidParadoxPrimary(ByteView head, std::string_view extension)
{
    const auto type = head.u8(FileTypeOffset);
    if (!type || *type != PrimaryIndexType || !familyHeader(head))
        return KeyFileBid::None;
    return extension == "PX" ? KeyFileBid::Certain : KeyFileBid::Likely;
}

void readParadoxPrimary(KeyFileInput& input, TableKeys& keys)
{
    const TableOutline& table = input.table;
    const auto header = input.bytes.read(0, FixedHeader);
    if (!header || !familyHeader(*header) || *header->u8(FileTypeOffset) != PrimaryIndexType) {
        addNote(keys, input.name, FileTypeOffset, "the file is no Paradox primary index");
        return;
    }
    const unsigned count = *header->u16le(FieldCountOffset);
    if (table.format != TableFormat::Paradox || table.fileType != 0) {
        addNote(keys, input.name, "the table is not keyed, so its primary index is not used");
        return;
    }
    IndexDefinition index;
    index.file = input.name;
    index.kind = "PX";
    index.primary = true;
    index.unique = true; // a primary index holds each key once, in ascending order
    index.descending = false;
    index.rawFlags = PrimaryIndexType;
    for (unsigned i = 0; i < table.keyFieldCount && i < table.fields.size(); ++i)
        index.fields.push_back(table.fields[i].name);
    index.expression = joined(index.fields);
    index.fieldsOnly = !index.fields.empty();
    keys.indexes.push_back(index);
    if (count > MaxKeyFields) {
        addNote(keys, input.name, FieldCountOffset,
                "the primary index says it has " + number(count) +
                    " key fields, more than Paradox allows");
        return;
    }
    if (count != table.keyFieldCount) {
        addNote(keys, input.name, FieldCountOffset,
                "the primary index has " + number(count) + " key fields where the table says " +
                    number(table.keyFieldCount) + "; the key is taken from the table");
        return;
    }
    const auto fields = input.bytes.read(PrimaryFieldArray, 2 * std::size_t{count});
    if (!fields || count > table.fields.size()) {
        addNote(keys, input.name, PrimaryFieldArray,
                "the key fields' types pass the end of the primary index");
        return;
    }
    for (unsigned i = 0; i < count; ++i) {
        const OutlineField& field = table.fields[i];
        const std::uint8_t type = *fields->u8(2 * std::size_t{i});
        const std::uint8_t size = *fields->u8(2 * std::size_t{i} + 1);
        const std::uint8_t expected =
            field.nativeType == BcdType ? field.decimals : static_cast<std::uint8_t>(field.size);
        if (type != field.nativeType || size != expected) {
            addNote(keys, input.name, PrimaryFieldArray + 2 * std::size_t{i},
                    "key field " + number(i + 1) + " (" + field.name +
                        ") has another type or size in the primary index than in the table; "
                        "the index may belong to an older form of the table");
            return;
        }
    }
}

KeyFileBid bidParadoxSecondary(ByteView head, std::string_view extension)
{
    const auto type = head.u8(FileTypeOffset);
    if (!type || !secondaryType(*type) || !familyHeader(head))
        return KeyFileBid::None;
    return isSecondaryIndexExtension(extension) && extension[0] == 'X' ? KeyFileBid::Certain
                                                                       : KeyFileBid::Likely;
}

void readParadoxSecondary(KeyFileInput& input, TableKeys& keys)
{
    const TableOutline& table = input.table;
    const auto first = input.bytes.read(0, FixedHeader);
    if (!first || !familyHeader(*first) || !secondaryType(*first->u8(FileTypeOffset))) {
        addNote(keys, input.name, FileTypeOffset, "the file is no Paradox secondary index");
        return;
    }
    const std::size_t headerSize = *first->u16le(HeaderSizeOffset);
    const ByteView header = input.bytes.readUpTo(0, headerSize);
    std::string problem;
    std::size_t where = 0;
    const auto read = secondaryHeader(header, table.codePage, problem, where);
    if (!read) {
        addNote(keys, input.name, where, problem);
        return;
    }
    // The index record is the indexed fields, then the table's key fields and a block number
    // (keyed table) or three record-position fields (unkeyed).
    const std::size_t trailing = table.fileType == 0 ? table.keyFieldCount + 1 : 3;
    if (read->names.size() <= trailing) {
        addNote(keys, input.name, FieldCountOffset,
                "the index record has " + number(read->names.size()) +
                    " fields, too few to hold an indexed field beside the table's key");
        return;
    }
    const std::size_t indexed = read->names.size() - trailing;
    const bool composite = read->type == CompositeType || read->type == MaintainedCompositeType;
    IndexDefinition index;
    index.file = input.name;
    index.kind = composite ? "XGn" : "Xnn";
    index.rawFlags = read->type;
    bool descendingField = false;
    for (std::size_t i = 0; i < indexed; ++i) {
        const unsigned number1 = read->numbers[i] & FieldNumberMask;
        descendingField = descendingField || (read->numbers[i] & DescendingFieldBit) != 0;
        std::string name = read->names[i];
        if (number1 >= 1 && number1 <= table.fields.size()) {
            const std::string& own = table.fields[number1 - 1].name;
            if (!sameText(own, name))
                addNote(keys, input.name,
                        "indexed field " + number(i + 1) + " is named " + name +
                            " in the index but field " + number(number1) + " of the table is " +
                            own + "; the index may belong to an older form of the table");
            name = own;
        } else {
            addNote(keys, input.name,
                    "indexed field " + number(i + 1) + " (" + name + ") gives field number " +
                        number(number1) + ", which the table does not have");
        }
        index.fields.push_back(std::move(name));
    }
    index.expression = joined(index.fields);
    index.fieldsOnly = true;
    index.tag = composite || !read->indexName.empty() ? read->indexName : index.fields.front();
    index.maintained =
        read->type == MaintainedSecondaryType || read->type == MaintainedCompositeType;
    // A single-field index named after its field is case-sensitive by Paradox's rule; what a
    // named index does is not known to be stored anywhere.
    if (!composite)
        index.caseSensitive = true;
    if (read->version >= Version7)
        index.descending = (read->direction & DescendingBit) != 0 || descendingField;
    else
        index.descending = false;
    if (read->version >= Version7 && (read->direction & UniqueBit) != 0)
        addNote(keys, input.name, SortDirectionOffset,
                "the index's direction byte has bit 0x20 set, which one reader takes for a "
                "unique index; whether it is unique is not shown");
    keys.indexes.push_back(std::move(index));
}

KeyFileBid bidParadoxSecondaryTree(ByteView head, std::string_view extension)
{
    const auto type = head.u8(FileTypeOffset);
    if (!type || (*type != TreeType && *type != CompositeTreeType) || !familyHeader(head))
        return KeyFileBid::None;
    return isSecondaryIndexExtension(extension) && extension[0] == 'Y' ? KeyFileBid::Certain
                                                                       : KeyFileBid::Likely;
}

void readParadoxSecondaryTree(KeyFileInput& /*input*/, TableKeys& /*keys*/)
{
    // The tree holds keys only; its data file defines the index.
}

} // namespace tabledoc::data

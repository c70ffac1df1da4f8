/*
 * Reads from a table's first bytes the fields and the few header values that its companion files
 * are matched against. readTableOutline works out how many bytes it needs and hands them to
 * outlineTableBytes, which settles the format and passes them to the Paradox or the dBase parser.
 * Both parsers check positions against the header's stated length as well as the bytes at hand,
 * and give either an outline or nothing with the reason in why. An outline owns its data, so it
 * outlives the bytes it came from.
 */
#include "TableOutline.h"

#include "CodePage.h"
#include "FieldNames.h"
#include "KeysFolder.h"
#include "Messages.h"

#include <algorithm>

namespace tabledoc::data {

namespace {

// dBase: the fixed header (formats.md §1.1, §1.4).
constexpr std::size_t DbaseFixedHeader = 32;
constexpr std::size_t HeaderLengthOffset = 8;
constexpr std::size_t TableFlagsOffset = 28;
constexpr std::size_t Level7FixedHeader = 68;
constexpr std::size_t DescriptorSize = 32;
constexpr std::size_t Level7DescriptorSize = 48;
constexpr std::uint8_t Terminator = 0x0D;
constexpr std::size_t BacklinkSize = 263;

// Paradox: the common header (formats.md §2.2 - §2.4).
constexpr std::size_t ParadoxFixedHeader = 0x58;
constexpr std::size_t ParadoxHeaderSizeOffset = 0x02;
constexpr std::size_t FileTypeOffset = 0x04;
constexpr std::size_t FieldCountOffset = 0x21;
constexpr std::size_t KeyFieldCountOffset = 0x23;
constexpr std::size_t ChangeCountOffset = 0x2E;
constexpr std::size_t FileVersionOffset = 0x39;
constexpr std::size_t ValidityFlagOffset = 0x55;
constexpr std::size_t FieldArrayV3 = 0x58;
constexpr std::size_t FieldArrayV4 = 0x78;
constexpr std::uint8_t BcdType = 0x17;
constexpr std::size_t BcdBytes = 17;
constexpr unsigned MaxParadoxFields = 255;

// The name in slot, up to its NUL and without trailing blanks, decoded into name; ASCII as
// it is.
void writeNameFrom(std::string& name, std::span<const std::uint8_t> slot,
                   const NameDecoder& decoder)
{
    const StoredName stored = storedNameIn(slot, true);
    if (stored.ascii)
        name.assign(reinterpret_cast<const char*>(stored.bytes.data()), stored.bytes.size());
    else
        name = decoder.decode(stored.bytes);
}

// Tests type, version, field count and header size together, as no single one would tell the
// format. A value that lies past the end of head is missing and makes the answer false, so short
// input is never taken for Paradox.
bool looksLikeParadox(ByteView head)
{
    const auto type = head.u8(FileTypeOffset);
    const auto version = head.u8(FileVersionOffset);
    const auto fields = head.u16le(FieldCountOffset);
    const auto headerSize = head.u16le(ParadoxHeaderSizeOffset);
    return type && (*type == 0 || *type == 2) && version && *version >= 3 && *version <= 12 &&
           fields && *fields >= 1 && *fields <= MaxParadoxFields && headerSize &&
           *headerSize >= ParadoxFixedHeader;
}

// Walks two places at once: the type and size pairs, which have a fixed width, and the names,
// which follow one another and are told apart by their NULs.
std::optional<TableOutline> outlineParadox(ByteView head, std::uint64_t fileSize, unsigned codePage,
                                           std::string& why)
{
    TableOutline table;
    table.format = TableFormat::Paradox;
    table.codePage = codePage;
    table.versionByte = head.u8(FileVersionOffset).value_or(0);
    table.fileType = head.u8(FileTypeOffset).value_or(0);
    table.keyFieldCount = head.u16le(KeyFieldCountOffset).value_or(0);
    table.changeCount = head.u8(ChangeCountOffset).value_or(0);
    table.validityFlag = head.u8(ValidityFlagOffset).value_or(0);
    const unsigned count = head.u16le(FieldCountOffset).value_or(0);
    const std::size_t headerSize = head.u16le(ParadoxHeaderSizeOffset).value_or(0);
    if (headerSize > fileSize) {
        why = "the header size " + number(headerSize) + " passes the end of the file";
        return std::nullopt;
    }
    const std::size_t array = table.versionByte >= 5 ? FieldArrayV4 : FieldArrayV3;
    const std::size_t nameSlot = table.versionByte >= 12 ? 261 : 79;
    // The first name lies behind 6 bytes for each field, of which the pairs read below take 2,
    // then 4 more bytes and the table name's slot. With 3 fields, version 12 gives 120 + 18 + 4 +
    // 261 = 403, and version 4 gives 88 + 18 + 4 + 79 = 189.
    const std::size_t names = array + 6 * std::size_t{count} + 4 + nameSlot;
    const NameDecoder decoder(codePage);
    // The names run to the header's end, or to the end of what was read where that is sooner.
    const std::span<const std::uint8_t> area =
        head.bytes(0, std::min(headerSize, head.size())).value_or(std::span<const std::uint8_t>());
    std::size_t at = names;
    table.fields.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        OutlineField& field = table.fields.emplace_back();
        field.nativeType = head.u8(array + 2 * std::size_t{i}).value_or(0);
        const std::uint8_t size = head.u8(array + 2 * std::size_t{i} + 1).value_or(0);
        // For BCD the size byte holds the decimal places and the width is fixed: a size byte of 2
        // gives size 17 and decimals 2.
        field.size = field.nativeType == BcdType ? BcdBytes : size;
        field.decimals = field.nativeType == BcdType ? size : 0;
        // A name ends at its NUL; past what was read, as the bytes read end.
        const std::size_t end =
            at > area.size()
                ? headerSize
                : static_cast<std::size_t>(std::find(area.begin() + static_cast<std::ptrdiff_t>(at),
                                                     area.end(), std::uint8_t{0}) -
                                           area.begin());
        if (end >= headerSize) {
            why = "the name of field " + number(i + 1) + " does not end inside the header";
            return std::nullopt;
        }
        writeNameFrom(field.name, area.subspan(at, end - at), decoder);
        // Steps over the NUL: if "ID" starts at 403 its NUL is at 405, and the next name starts at
        // 406.
        at = end + 1;
    }
    table.headerLength = headerSize;
    return table;
}

// Reads descriptors of equal width up to the terminator, then whatever the version keeps behind
// it: the backlink for Visual FoxPro, the field properties for dBase 7.
std::optional<TableOutline> outlineDbase(ByteView head, std::uint64_t fileSize, unsigned codePage,
                                         std::string& why)
{
    TableOutline table;
    table.format = TableFormat::Dbase;
    table.codePage = codePage;
    table.versionByte = head.u8(0).value_or(0);
    table.tableFlags = head.u8(TableFlagsOffset).value_or(0);
    const std::size_t headerLength = head.u16le(HeaderLengthOffset).value_or(0);
    // The least length is 33, the fixed header and one byte for the terminator. A length beyond
    // the real file size is refused here, before it is used as a bound.
    if (headerLength < DbaseFixedHeader + 1 || headerLength > fileSize) {
        why = "the header length " + number(headerLength) + " does not fit the file";
        return std::nullopt;
    }
    table.headerLength = headerLength;
    // Depends on format and versionByte, which were set above. The level decides where descriptors
    // start, how wide they are and where name, type and length lie in them.
    const bool level7 = table.isDbase7();
    const std::size_t first = level7 ? Level7FixedHeader : DbaseFixedHeader;
    const std::size_t step = level7 ? Level7DescriptorSize : DescriptorSize;
    const std::size_t nameSize = level7 ? 32 : 11;
    const std::size_t typeAt = level7 ? 32 : 11;
    const std::size_t lengthAt = level7 ? 33 : 16;
    const NameDecoder decoder(codePage);
    const bool visualFoxPro = table.isVisualFoxPro();
    // The guard keeps the unsigned subtraction from wrapping, for instance with a length of 33 and
    // a level 7 start of 68. The quotient is just room to reserve: (161 - 32) / 32 gives 4.
    if (headerLength > first)
        table.fields.reserve((headerLength - first) / step);
    std::size_t at = first;
    bool terminated = false;
    while (at < headerLength && head.has(at, 1)) {
        if (head.u8(at) == Terminator) {
            terminated = true;
            break;
        }
        // A descriptor cut off by the header's end or by the bytes at hand ends the list; the
        // fields found so far are kept.
        if (at + step > headerLength || !head.has(at, step))
            break;
        const std::span<const std::uint8_t> descriptor = *head.bytes(at, step);
        OutlineField& field = table.fields.emplace_back();
        writeNameFrom(field.name, descriptor.first(nameSize), decoder);
        field.nativeType = descriptor[typeAt];
        field.size = descriptor[lengthAt];
        field.decimals = descriptor[lengthAt + 1];
        field.system = visualFoxPro && (descriptor[18] & 0x01U) != 0;
        at += step;
    }
    if (table.fields.empty()) {
        why = "the header holds no field descriptor";
        return std::nullopt;
    }
    // Without a terminator there is no telling where the part behind the descriptors starts, so
    // the backlink and the properties stay empty and propertiesStart stays 0.
    if (!terminated)
        return table;
    table.propertiesStart = at + 1;
    if (table.isVisualFoxPro()) {
        // Wants the whole slot of 263 bytes; if fewer were read, the backlink stays empty, as for
        // a table with no container. The path ends at its first NUL, or fills the slot if there is
        // none.
        if (const auto link = head.bytes(at + 1, BacklinkSize)) {
            std::size_t end = 0;
            while (end < link->size() && (*link)[end] != 0)
                ++end;
            table.backlink.assign(link->begin(), link->begin() + static_cast<std::ptrdiff_t>(end));
        }
    } else if (level7 && headerLength > at + 1) {
        // Takes everything from behind the terminator to the header's end, or nothing if the bytes
        // at hand stop sooner.
        if (const auto area = head.bytes(at + 1, headerLength - at - 1))
            table.properties.assign(area->begin(), area->end());
    }
    return table;
}

} // namespace

const OutlineField* TableOutline::field(std::string_view name) const
{
    // With duplicate names the first in header order wins. The pointer leads into fields and is
    // good only until that vector changes or goes away.
    for (const OutlineField& f : fields)
        if (sameText(f.name, name))
            return &f;
    return nullptr;
}

std::optional<TableOutline> outlineTableBytes(ByteView head, std::uint64_t fileSize,
                                              unsigned codePage, std::string& why,
                                              std::optional<TableFormat> format)
{
    // The guess can fail only one way: what does not look like Paradox is tried as dBase, whose
    // own checks then refuse it if need be.
    if (!format)
        format = looksLikeParadox(head) ? TableFormat::Paradox : TableFormat::Dbase;
    if (*format == TableFormat::Paradox) {
        // Needed for a format given by the caller: a .DB name alone does not make the bytes a
        // Paradox header.
        if (!looksLikeParadox(head)) {
            why = "the first bytes are no Paradox table header";
            return std::nullopt;
        }
        return outlineParadox(head, fileSize, codePage, why);
    }
    if (head.size() < DbaseFixedHeader) {
        why = "the file is too short for a table header";
        return std::nullopt;
    }
    return outlineDbase(head, fileSize, codePage, why);
}

// Takes the larger need, as the format is not settled yet. The dBase term adds the backlink and
// one byte to the header length: 296 gives 296 + 263 + 1 = 560. Both lengths are 16-bit values, so
// the result stays below 66000 even for a damaged file.
std::size_t outlineBytesNeeded(ByteView first)
{
    // Whichever of the two formats the file is, its header ends by one of these lengths.
    const std::size_t dbase = first.u16le(HeaderLengthOffset).value_or(0) + BacklinkSize + 1;
    const std::size_t paradox = first.u16le(ParadoxHeaderSizeOffset).value_or(0);
    return std::max({dbase, paradox, Level7FixedHeader + Level7DescriptorSize, FieldArrayV4});
}

// The extension is compared in upper case, so "a.dbf" counts too. No answer makes
// outlineTableBytes guess from the bytes.
std::optional<TableFormat> tableFormatOfName(std::string_view name)
{
    const std::string extension = upperExtensionOf(name);
    if (extension == "DB")
        return TableFormat::Paradox;
    if (extension == "DBF" || extension == "DBC")
        return TableFormat::Dbase;
    return std::nullopt;
}

std::optional<TableOutline> readTableOutline(const std::string& path, unsigned codePage,
                                             std::string& why)
{
    auto bytes = FileBytes::open(path, why);
    if (!bytes)
        return std::nullopt;
    // Two reads: the first 16 bytes hold both formats' length fields, and these set the size of
    // the second. A shorter file gives a shorter view, which the parsers check for.
    const ByteView head = bytes->readUpTo(0, outlineBytesNeeded(bytes->readUpTo(0, 16)));
    return outlineTableBytes(head, bytes->size(), codePage, why, tableFormatOfName(path));
}

} // namespace tabledoc::data

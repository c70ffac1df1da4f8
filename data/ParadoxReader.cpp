// Paradox table header reader (.DB, versions 3.0 to 7).
//
// Layout: a common part to 0x58; in data files of version 4 and later an extension to 0x78
// with the checksum and the code page. Then, in order: one (type code, size) pair per field,
// a 4-byte table-name pointer, a 4-byte name pointer per field, the table name in a fixed
// slot (79 bytes, 261 in version 7), and the field names as NUL-terminated strings in field
// order. Everything the reader uses lies before the header size at offset 2.
#include "ParadoxReader.h"

#include "CodePage.h"
#include "Readers.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace tabledoc::data {

namespace {

constexpr std::size_t RecordSizeOffset = 0x00; // bytes of one record
constexpr std::size_t HeaderSizeOffset = 0x02; // bytes before the first data block
constexpr std::size_t FileTypeOffset = 0x04;   // table or which kind of index
constexpr std::size_t BlockSizeOffset = 0x05;  // data block size in KiB
constexpr std::size_t FieldCountOffset = 0x21;
constexpr std::size_t OldChecksumOffset = 0x25; // the checksum up to version 3.5
constexpr std::size_t SortOrderOffset = 0x29;
constexpr std::size_t VersionOffset = 0x39;
constexpr std::size_t CommonHeaderEnd = 0x58;
constexpr std::size_t NewChecksumOffset = 0x5C; // version 4 on, when the old slot says so
constexpr std::size_t CodePageOffset = 0x6A;
constexpr std::size_t ExtendedHeaderEnd = 0x78;

constexpr std::uint32_t ChecksumMovedMark = 0xFF00FF00;
constexpr std::size_t TablePointerBytes = 4;
constexpr std::size_t NamePointerBytes = 4;
constexpr std::size_t MaxFields = 255;
constexpr unsigned DefaultCodePage = 437;
constexpr unsigned AnsiCodePage = 1252;

constexpr std::uint8_t KeyedTable = 0;
constexpr std::uint8_t UnkeyedTable = 2;

struct Version
{
    std::uint16_t level;        // as CURProps::iTblLevel reports it
    bool extendedHeader;        // fields start at 0x78 rather than 0x58
    std::size_t tableNameBytes; // the fixed slot before the field names
};

std::optional<Version> versionFor(std::uint8_t id)
{
    if (id == 3)
        return Version{3, false, 79};
    if (id == 4)
        return Version{35, false, 79};
    if (id >= 5 && id <= 9)
        return Version{4, true, 79};
    if (id == 10 || id == 11)
        return Version{5, true, 79};
    if (id == 12)
        return Version{7, true, 261};
    return std::nullopt;
}

bool validBlockSize(std::uint8_t kib)
{
    return kib == 1 || kib == 2 || kib == 3 || kib == 4 || kib == 8 || kib == 16 || kib == 32;
}

// What a file of another type is, for the refusal; nothing when the type is no Paradox type.
std::optional<std::string> indexKind(std::uint8_t fileType)
{
    switch (fileType) {
    case 1:
        return "a Paradox primary index (.PX)";
    case 3:
    case 5:
        return "a Paradox secondary index (.Xnn)";
    case 4:
        return "a Paradox secondary index (.Ynn)";
    case 6:
    case 8:
        return "a Paradox composite secondary index (.XGn)";
    case 7:
        return "a Paradox composite secondary index (.YGn)";
    default:
        return std::nullopt;
    }
}

// Sort orders of the Windows-era language drivers: their names are in the ANSI code page
// whatever the DOS code page slot says.
bool ansiSortOrder(std::uint8_t sortOrder)
{
    switch (sortOrder) {
    case 0x11: // ANSII850
    case 0x40: // DBWINWE0
    case 0x4C: // DBWINUS0
    case 0x62: // ANSIINTL
        return true;
    default:
        return false;
    }
}

// Versions 3.x say nothing but the sort order, which implies a DOS code page.
unsigned oemCodePageFor(std::uint8_t sortOrder)
{
    switch (sortOrder) {
    case 0x82: // nordan
    case 0xE6: // nordan40
        return 865;
    default: // ascii, intl, swedfin and the unknown
        return DefaultCodePage;
    }
}

unsigned codePageFor(ByteView header, const Version& version)
{
    const std::uint8_t sortOrder = *header.u8(SortOrderOffset);
    if (ansiSortOrder(sortOrder))
        return AnsiCodePage;
    if (!version.extendedHeader)
        return oemCodePageFor(sortOrder);
    const unsigned stated = *header.u16le(CodePageOffset);
    return stated != 0 && codePageKnown(stated) ? stated : DefaultCodePage;
}

std::uint32_t checksumFor(ByteView header, const Version& version)
{
    const std::uint32_t old = *header.u32le(OldChecksumOffset);
    if (version.extendedHeader && old == ChecksumMovedMark)
        return *header.u32le(NewChecksumOffset);
    return old;
}

LogicalType logicalType(std::uint8_t code)
{
    switch (code) {
    case 0x01:
        return fldZSTRING;
    case 0x02:
        return fldDATE;
    case 0x03:
        return fldINT16;
    case 0x04:
    case 0x16:
        return fldINT32;
    case 0x05:
    case 0x06:
        return fldFLOAT;
    case 0x09:
        return fldBOOL;
    case 0x0C:
    case 0x0D:
    case 0x0E:
    case 0x0F:
    case 0x10:
        return fldBLOB;
    case 0x14:
        return fldTIME;
    case 0x15:
        return fldTIMESTAMP;
    case 0x17:
        return fldBCD;
    case 0x18:
        return fldBYTES;
    default:
        return fldUNKNOWN;
    }
}

constexpr std::uint8_t BcdCode = 0x17;
constexpr std::size_t BcdBytes = 17;
constexpr std::size_t MaxBcdDecimals = 32;
constexpr std::size_t BlobReferenceBytes = 10; // offset, length and modification number in .MB
constexpr std::size_t MaxBlobBytes = 250;

// The size byte range a field of this type may have; for a type without a fixed size any
// size of at least one byte, so that the record size can still check it.
struct SizeRange
{
    std::size_t low;
    std::size_t high;
};

SizeRange sizeRange(std::uint8_t code)
{
    switch (code) {
    case 0x02:
    case 0x04:
    case 0x14:
    case 0x16:
        return {4, 4};
    case 0x03:
        return {2, 2};
    case 0x05:
    case 0x06:
    case 0x15:
        return {8, 8};
    case 0x09:
        return {1, 1};
    case 0x0C:
    case 0x0D:
    case 0x0E:
    case 0x0F:
    case 0x10:
        return {BlobReferenceBytes, MaxBlobBytes};
    case BcdCode:
        return {0, MaxBcdDecimals};
    default:
        return {1, 255};
    }
}

std::string number(std::size_t n)
{
    return std::to_string(n);
}

std::string hexByte(unsigned b)
{
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[(b >> 4U) & 0xFU] + digits[b & 0xFU];
}

// The bytes that tell a Paradox table from anything else, cheap enough for a first look.
struct Identity
{
    std::uint8_t fileType;
    std::uint8_t versionId;
    std::uint8_t blockSize;
};

Identity identityOf(ByteView header)
{
    return {*header.u8(FileTypeOffset), *header.u8(VersionOffset), *header.u8(BlockSizeOffset)};
}

} // namespace

std::size_t paradoxHeaderLength(ByteView prefix)
{
    if (prefix.size() < CommonHeaderEnd)
        return 0;
    const Identity id = identityOf(prefix);
    if ((id.fileType != KeyedTable && id.fileType != UnkeyedTable) || !versionFor(id.versionId) ||
        !validBlockSize(id.blockSize))
        return 0;
    return *prefix.u16le(HeaderSizeOffset);
}

TableDescription readParadoxHeader(ByteView header, std::uint64_t fileSize, const std::string& path)
{
    const std::size_t available =
        static_cast<std::size_t>(std::min<std::uint64_t>(header.size(), fileSize));
    if (available == 0)
        fail(Status::FileTooShort, path, "is empty");
    if (available < CommonHeaderEnd)
        fail(Status::FileTooShort, path,
             "is " + number(available) + " bytes long, shorter than the " +
                 number(CommonHeaderEnd) + "-byte header of a Paradox table");

    const Identity id = identityOf(header);
    if (id.fileType != KeyedTable && id.fileType != UnkeyedTable) {
        if (auto kind = indexKind(id.fileType))
            failAt(Status::NotATable, path, FileTypeOffset, "is " + *kind + ", not a table");
        failAt(Status::UnknownFormat, path, FileTypeOffset,
               "the file type " + number(id.fileType) + " is not one of a Paradox file");
    }
    const std::optional<Version> version = versionFor(id.versionId);
    if (!version)
        failAt(Status::UnknownVersion, path, VersionOffset,
               "the file version " + number(id.versionId) +
                   " is not one of Paradox 3.0 to 7 (3 to 12)");
    if (!validBlockSize(id.blockSize))
        failAt(Status::DamagedHeader, path, BlockSizeOffset,
               "the block size " + number(id.blockSize) +
                   " KiB is not one of 1, 2, 3, 4, 8, 16 or 32");
    const std::size_t fieldsStart = version->extendedHeader ? ExtendedHeaderEnd : CommonHeaderEnd;
    if (available < fieldsStart)
        fail(Status::FileTooShort, path,
             "is " + number(available) + " bytes long, shorter than the " + number(fieldsStart) +
                 "-byte header of a Paradox table of version 4 or later");

    const std::size_t fieldCount = *header.u16le(FieldCountOffset);
    if (fieldCount == 0 || fieldCount > MaxFields)
        failAt(Status::DamagedHeader, path, FieldCountOffset,
               "the field count " + number(fieldCount) + " is not between 1 and " +
                   number(MaxFields));

    const std::size_t headerSize = *header.u16le(HeaderSizeOffset);
    const std::size_t namesStart = fieldsStart + fieldCount * 2 + TablePointerBytes +
                                   fieldCount * NamePointerBytes + version->tableNameBytes;
    // Each name takes at least one byte and its NUL.
    if (headerSize < namesStart + 2 * fieldCount)
        failAt(Status::DamagedHeader, path, HeaderSizeOffset,
               "the header size " + number(headerSize) + " leaves no room for the names of " +
                   number(fieldCount) + " fields, which start at offset " + number(namesStart));
    if (headerSize > fileSize)
        failAt(Status::FileTooShort, path, HeaderSizeOffset,
               "the header size " + number(headerSize) + " runs past the end of the file (" +
                   std::to_string(fileSize) + " bytes)");
    if (headerSize > available)
        fail(Status::FileTooShort, path,
             "only " + number(available) + " of the " + number(headerSize) +
                 " header bytes could be read");

    const unsigned codePage = codePageFor(header, *version);
    TableDescription description;
    description.fields.reserve(fieldCount);

    std::size_t recordOffset = 0;
    std::size_t nameAt = namesStart;
    for (std::size_t i = 0; i < fieldCount; ++i) {
        const std::size_t infoAt = fieldsStart + 2 * i;
        const std::uint8_t code = *header.u8(infoAt);
        const std::size_t size = *header.u8(infoAt + 1);
        const std::string which = "field " + number(i + 1);

        const SizeRange range = sizeRange(code);
        if (size < range.low || size > range.high)
            failAt(Status::DamagedHeader, path, infoAt + 1,
                   which + " of type " + hexByte(code) + " has the size " + number(size) +
                       ", not " +
                       (range.low == range.high
                            ? number(range.low)
                            : "between " + number(range.low) + " and " + number(range.high)));

        // The names lie wholly inside the header, so the search is bounded by it.
        const std::size_t room = headerSize - nameAt;
        const auto slot = *header.bytes(nameAt, std::min(room, paradox::MaxFieldNameBytes + 1));
        const auto nul = std::find(slot.begin(), slot.end(), std::uint8_t{0});
        if (nul == slot.end()) {
            if (slot.size() > paradox::MaxFieldNameBytes)
                failAt(Status::DamagedHeader, path, nameAt,
                       "the name of " + which + " is longer than " +
                           number(paradox::MaxFieldNameBytes) + " bytes");
            failAt(Status::DamagedHeader, path, nameAt,
                   "the name of " + which + " runs past the end of the header at offset " +
                       number(headerSize));
        }
        const auto name = slot.first(static_cast<std::size_t>(nul - slot.begin()));
        if (name.empty())
            failAt(Status::DamagedHeader, path, nameAt, which + " has no name");

        const std::size_t bytes = code == BcdCode ? BcdBytes : size;
        FLDDesc& field = description.fields.emplace_back();
        field.iFldNum = static_cast<std::uint16_t>(i + 1);
        decodeNameInto(name, codePage, field.szName, sizeof field.szName);
        field.iFldType = logicalType(code);
        field.iUnits1 = static_cast<std::int16_t>(bytes);
        field.iUnits2 = static_cast<std::int16_t>(code == BcdCode ? size : 0);
        field.iOffset = static_cast<std::uint16_t>(recordOffset);
        field.iNativeType = code;

        recordOffset += bytes;
        nameAt += name.size() + 1;
    }

    // The strongest cross-check of the field list, and what makes the page's total true.
    const std::size_t recordSize = *header.u16le(RecordSizeOffset);
    if (recordOffset != recordSize)
        failAt(Status::DamagedHeader, path, RecordSizeOffset,
               "the fields add up to " + number(recordOffset) +
                   " bytes per record where the header says " + number(recordSize));

    description.props.iFields = static_cast<std::uint16_t>(fieldCount);
    description.props.iRecBufSize = static_cast<std::uint16_t>(recordSize);
    description.props.iTblLevel = version->level;
    description.props.iCodePage = static_cast<std::uint16_t>(codePage);
    description.passwordChecksum = checksumFor(header, *version);
    description.props.bProtected = description.passwordChecksum != 0;
    std::strcpy(description.props.szTableType, "PARADOX");
    return description;
}

} // namespace tabledoc::data

// dBase header reader. Every xBase dialect it knows keeps a fixed header at the start of the
// file (32 bytes; 68 for dBase 7, which adds the language driver's name), then one descriptor
// per field (32 bytes; 48 for dBase 7), then a 0x0D terminator, then whatever the dialect
// keeps before the records (the Visual FoxPro backlink, the dBase 7 field properties). The
// header length at offset 8 says where the records start; the record length at 10 counts the
// deletion flag plus every field's bytes. Both are cross-checked against the descriptors, so
// that the field list reported is one the header itself confirms.
#include "CodePage.h"
#include "Readers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace tabledoc::data {

namespace {

// Fixed header.
constexpr std::size_t VersionOffset = 0;
constexpr std::size_t HeaderLengthOffset = 8;    // where the first record starts
constexpr std::size_t RecordLengthOffset = 10;   // deletion flag + all field bytes
constexpr std::size_t LanguageDriverOffset = 29; // LDID: the code page of data and names
constexpr std::size_t Level7DriverNameOffset = 32;
constexpr std::size_t Level7DriverNameSize = 32;

constexpr std::uint8_t Terminator = 0x0D;
// What a damaged or missing terminator leaves in its place: a line-end conversion turns 0x0D
// into 0x0A, and some writers leave the byte zero.
constexpr std::uint8_t LineFeed = 0x0A;
constexpr std::uint8_t Nul = 0x00;

constexpr std::size_t MaxRecordLength = std::numeric_limits<std::uint16_t>::max();
constexpr std::size_t BytesPerUnitOfDecimals = 256; // Clipper's high byte of a C length

// Visual FoxPro field flag: a system column (such as _NullFlags) the user never sees.
constexpr std::uint8_t SystemColumnFlag = 0x01;

// Where the parts of a field descriptor lie.
struct Layout
{
    std::size_t fixedHeaderSize;
    std::size_t descriptorSize;
    std::size_t nameSize; // the slot; the name is cut at its first NUL
    std::size_t typeOffset;
    std::size_t lengthOffset;
    std::size_t decimalsOffset;
    std::optional<std::size_t> flagsOffset;
};

constexpr Layout ThirtyTwoByteLayout{32, 32, 11, 11, 16, 17, 18};
constexpr Layout Level7Layout{68, 48, 32, 32, 33, 34, std::nullopt};

// The field count no real file of the dialect exceeds. Clipper and Harbour write far more
// fields than dBase III's own 128 under the bytes they share with it, so those are bounded
// only by what a 16-bit header length can hold.
constexpr std::size_t DbaseIVAndFoxProMaxFields = 255; // also dBase V and Visual FoxPro
constexpr std::size_t Level7MaxFields = 1024;
constexpr std::size_t HeaderBoundMaxFields =
    (std::numeric_limits<std::uint16_t>::max() - 32 - 1) / 32;

struct Dialect
{
    const char* name;
    std::uint16_t level;
    const Layout* layout;
    std::size_t maxFields; // of the reported fields
    bool visualFoxPro;     // field flags, hidden system columns, B as a double
};

constexpr Dialect DbaseIII{"dBase III", 3, &ThirtyTwoByteLayout, HeaderBoundMaxFields, false};
constexpr Dialect DbaseIV{"dBase IV", 4, &ThirtyTwoByteLayout, DbaseIVAndFoxProMaxFields, false};
constexpr Dialect FoxBase{"FoxBase", 3, &ThirtyTwoByteLayout, DbaseIVAndFoxProMaxFields, false};
constexpr Dialect FoxPro{"FoxPro 2", 4, &ThirtyTwoByteLayout, DbaseIVAndFoxProMaxFields, false};
constexpr Dialect VisualObjects{"CA-Visual Objects", 3, &ThirtyTwoByteLayout, HeaderBoundMaxFields,
                                false};
constexpr Dialect HiPerSix{"HiPer-SIx", 3, &ThirtyTwoByteLayout, HeaderBoundMaxFields, false};
constexpr Dialect VisualFoxPro{"Visual FoxPro", 5, &ThirtyTwoByteLayout, DbaseIVAndFoxProMaxFields,
                               true};
constexpr Dialect Level7{"dBase 7", 7, &Level7Layout, Level7MaxFields, false};

// Whole version bytes, as the writers use them; the bit fields of the dBase 7 document do
// not describe the other vendors' values.
const Dialect* dialectFor(std::uint8_t version)
{
    switch (version) {
    case 0x03: // dBase III/IV/V, FoxBase+, FoxPro, Clipper, without memo
    case 0x83: // the same with a dBase III memo
        return &DbaseIII;
    case 0x8B: // dBase IV/V with memo
    case 0x43: // dBase IV SQL table
    case 0x63: // dBase IV SQL system file
    case 0xCB: // dBase IV SQL table with memo
        return &DbaseIV;
    case 0x02: // FoxBase; dBase II uses the same byte with another layout
    case 0xFB:
        return &FoxBase;
    case 0xF5:
        return &FoxPro;
    case 0x07: // ANSI, no memo
    case 0x87: // ANSI, with memo
        return &VisualObjects;
    case 0xE5: // with an .SMT memo
    case 0x06: // encrypted tables: the header stays readable
    case 0x86:
    case 0xE6:
    case 0xF6:
        return &HiPerSix;
    case 0x30:
    case 0x31: // autoincrement in use
    case 0x32: // varchar/varbinary in use
        return &VisualFoxPro;
    case 0x04:
    case 0x8C: // with memo
        return &Level7;
    default:
        return nullptr;
    }
}

// dBase II (version byte 0x02): record length at 6, then up to 32 descriptors of 16 bytes
// from offset 8 (name 11, type, length, address 2, decimals), ended by 0x0D.
constexpr std::size_t Dbase2RecordLengthOffset = 6;
constexpr std::size_t Dbase2FirstDescriptor = 8;
constexpr std::size_t Dbase2DescriptorSize = 16;
constexpr std::size_t Dbase2TypeOffset = 11;
constexpr std::size_t Dbase2LengthOffset = 12;
constexpr std::size_t Dbase2MaxFields = 32;
constexpr std::size_t Dbase2HeaderSize = 521;

// Whether the bytes read as a whole dBase II header: the descriptors end where they should
// and add up to the record length.
bool isDbase2Header(ByteView header)
{
    const auto recordLength = header.u16le(Dbase2RecordLengthOffset);
    if (!recordLength)
        return false;
    std::size_t sum = 1;
    std::size_t count = 0;
    for (std::size_t off = Dbase2FirstDescriptor; count < Dbase2MaxFields;
         off += Dbase2DescriptorSize, ++count) {
        const auto first = header.u8(off);
        if (!first)
            return false;
        if (*first == Terminator)
            break;
        const auto type = header.u8(off + Dbase2TypeOffset);
        const auto length = header.u8(off + Dbase2LengthOffset);
        if (!type || !length || *first == Nul || (*type != 'C' && *type != 'N' && *type != 'L'))
            return false;
        sum += *length;
    }
    return count > 0 && sum == *recordLength;
}

// LDID → code page.
constexpr std::pair<std::uint8_t, std::uint16_t> LanguageDrivers[] = {
    {0x01, 437},  {0x02, 850}, {0x03, 1252}, {0x04, 10000}, {0x08, 865},   {0x09, 437},
    {0x0A, 850},  {0x0B, 437}, {0x0D, 437},  {0x0E, 850},   {0x0F, 437},   {0x10, 850},
    {0x11, 437},  {0x12, 850}, {0x13, 932},  {0x14, 850},   {0x15, 437},   {0x16, 850},
    {0x17, 865},  {0x18, 437}, {0x19, 437},  {0x1A, 850},   {0x1B, 437},   {0x1C, 863},
    {0x1D, 850},  {0x1F, 852}, {0x20, 867},  {0x22, 852},   {0x23, 852},   {0x24, 860},
    {0x25, 850},  {0x26, 866}, {0x37, 850},  {0x40, 852},   {0x4D, 936},   {0x4E, 949},
    {0x4F, 950},  {0x50, 874}, {0x56, 932},  {0x57, 1252},  {0x58, 1252},  {0x59, 1252},
    {0x64, 852},  {0x65, 866}, {0x66, 865},  {0x67, 861},   {0x68, 895},   {0x69, 620},
    {0x6A, 737},  {0x6B, 857}, {0x6C, 863},  {0x78, 950},   {0x79, 949},   {0x7A, 936},
    {0x7B, 932},  {0x7C, 874}, {0x7D, 1255}, {0x7E, 1256},  {0x85, 862},   {0x86, 737},
    {0x87, 852},  {0x88, 857}, {0x8E, 868},  {0x96, 10007}, {0x97, 10029}, {0x98, 10006},
    {0x9B, 1250}, {0x9C, 850}, {0xC8, 1250}, {0xC9, 1251},  {0xCA, 1254},  {0xCB, 1253},
    {0xCC, 1257},
};

constexpr unsigned DefaultCodePage = 437;

std::optional<unsigned> codePageForLanguageDriver(std::uint8_t ldid)
{
    if (ldid == 0)
        return std::nullopt;
    for (const auto& [id, codePage] : LanguageDrivers)
        if (id == ldid)
            return codePage;
    return std::nullopt;
}

// dBase 7 names its language driver ("DBWINUS0", "DB437US0"): the Windows drivers use the
// ANSI code page, the others carry theirs in the 3 or 4 digits after "DB".
std::optional<unsigned> codePageForDriverName(std::span<const std::uint8_t> slot)
{
    const auto end = std::find(slot.begin(), slot.end(), Nul);
    const std::string name(slot.begin(), end);
    if (name.rfind("DBWIN", 0) == 0)
        return 1252;
    if (name.rfind("DB", 0) != 0)
        return std::nullopt;
    std::size_t digits = 0;
    unsigned codePage = 0;
    while (2 + digits < name.size() && name[2 + digits] >= '0' && name[2 + digits] <= '9') {
        codePage = codePage * 10 + static_cast<unsigned>(name[2 + digits] - '0');
        ++digits;
    }
    if (digits < 3 || digits > 4)
        return std::nullopt;
    return codePage;
}

unsigned codePageOf(ByteView header, const Dialect& dialect)
{
    std::optional<unsigned> codePage;
    if (dialect.layout == &Level7Layout)
        if (const auto slot = header.bytes(Level7DriverNameOffset, Level7DriverNameSize))
            codePage = codePageForDriverName(*slot);
    if (!codePage)
        codePage = codePageForLanguageDriver(header.u8(LanguageDriverOffset).value_or(0));
    // Names in a code page the C library cannot convert are read as the default one, so
    // that is the page they were decoded from.
    if (!codePage || !codePageKnown(*codePage))
        return DefaultCodePage;
    return *codePage;
}

std::uint16_t logicalType(std::uint8_t letter, std::uint8_t length, const Dialect& dialect)
{
    switch (letter) {
    case 'C':
    case 'V':
        return fldZSTRING;
    case 'N':
    case 'F':
    case 'Y':
    case 'O':
        return fldFLOAT;
    case 'D':
        return fldDATE;
    case 'L':
        return fldBOOL;
    case 'M':
    case 'G':
    case 'P':
    case 'W':
        return fldBLOB;
    case 'B':
        // A Visual FoxPro double; elsewhere a 10-byte binary memo, which an 8-byte field
        // cannot be.
        return dialect.visualFoxPro || length == 8 ? fldFLOAT : fldBLOB;
    case 'T':
    case '@':
        return fldTIMESTAMP;
    case 'I':
    case '+':
        return fldINT32;
    case 'Q':
        return fldVARBYTES;
    default:
        return fldUNKNOWN;
    }
}

// Only numbers stored with a scale keep the decimals byte; for the rest it means nothing.
bool hasDecimals(std::uint8_t letter, std::uint16_t logical)
{
    switch (letter) {
    case 'N':
    case 'F':
    case 'Y':
    case 'O':
        return true;
    case 'B':
        return logical == fldFLOAT;
    default:
        return false;
    }
}

struct RawField
{
    std::size_t offset;
    std::span<const std::uint8_t> nameSlot;
    std::uint8_t type;
    std::uint8_t length;
    std::uint8_t decimals;
    std::uint8_t flags;
};

bool isSystemColumn(const RawField& field, const Dialect& dialect)
{
    return dialect.visualFoxPro && (field.flags & SystemColumnFlag) != 0;
}

std::string hexByte(std::uint8_t value)
{
    char text[5];
    std::snprintf(text, sizeof text, "0x%02X", unsigned{value});
    return text;
}

std::string number(std::size_t value)
{
    return std::to_string(value);
}

// The name's bytes: up to the first NUL in the slot, without trailing blanks.
std::span<const std::uint8_t> nameBytes(std::span<const std::uint8_t> slot)
{
    auto end = std::find(slot.begin(), slot.end(), Nul);
    while (end != slot.begin() && *(end - 1) == ' ')
        --end;
    return slot.first(static_cast<std::size_t>(end - slot.begin()));
}

TableDescription readTable(ByteView header, std::uint64_t fileSize, const std::string& path,
                           const Dialect& dialect)
{
    const Layout& layout = *dialect.layout;
    const std::size_t available =
        static_cast<std::size_t>(std::min<std::uint64_t>(header.size(), fileSize));
    if (available < layout.fixedHeaderSize)
        fail(Status::FileTooShort, path,
             "is " + number(available) + " bytes long, shorter than the " +
                 number(layout.fixedHeaderSize) + "-byte header of a " + dialect.name + " table");

    const std::size_t headerLength = *header.u16le(HeaderLengthOffset);
    const std::size_t recordLength = *header.u16le(RecordLengthOffset);
    if (headerLength < layout.fixedHeaderSize)
        failAt(Status::DamagedHeader, path, HeaderLengthOffset,
               "the header length " + number(headerLength) + " is shorter than the " +
                   number(layout.fixedHeaderSize) + "-byte fixed header of a " + dialect.name +
                   " table");
    if (headerLength > fileSize)
        failAt(Status::FileTooShort, path, HeaderLengthOffset,
               "the header length " + number(headerLength) + " runs past the end of the file (" +
                   std::to_string(fileSize) + " bytes)");

    // Descriptors are read only where both the header length and the bytes read hold them
    // whole, so their number is bounded by what was read.
    const std::size_t end = std::min(headerLength, available);
    std::vector<RawField> raw;
    raw.reserve((end - std::min(end, layout.fixedHeaderSize)) / layout.descriptorSize);
    std::optional<std::size_t> terminatorAt;
    std::size_t off = layout.fixedHeaderSize;
    for (; off < end; off += layout.descriptorSize) {
        if (*header.u8(off) == Terminator) {
            terminatorAt = off;
            break;
        }
        if (end - off < layout.descriptorSize)
            break;
        raw.push_back(
            RawField{off, *header.bytes(off, layout.nameSize), *header.u8(off + layout.typeOffset),
                     *header.u8(off + layout.lengthOffset), *header.u8(off + layout.decimalsOffset),
                     layout.flagsOffset ? *header.u8(off + *layout.flagsOffset) : std::uint8_t{0}});
    }
    if (!terminatorAt && available < headerLength)
        failAt(Status::FileTooShort, path, off,
               "the field descriptors are cut off: only " + number(available) + " of the " +
                   number(headerLength) + " header bytes could be read");

    // Without a terminator the list ends where one should have been: at a slot a line-end
    // conversion or a careless writer left as 0x0A or 0x00, else where the header ends.
    std::size_t listEnd = terminatorAt.value_or(off);
    if (!terminatorAt) {
        const auto damaged = std::find_if(raw.begin(), raw.end(), [](const RawField& field) {
            return field.nameSlot[0] == LineFeed || field.nameSlot[0] == Nul;
        });
        if (damaged != raw.end()) {
            listEnd = damaged->offset;
            raw.erase(damaged, raw.end());
        }
    }

    std::size_t plainSum = 1;
    std::size_t extendedSum = 1;
    std::size_t visible = 0;
    std::size_t firstTooMany = 0;
    for (const RawField& field : raw) {
        plainSum += field.length;
        extendedSum += field.length;
        if (field.type == 'C')
            extendedSum += BytesPerUnitOfDecimals * field.decimals;
        if (!isSystemColumn(field, dialect) && ++visible == dialect.maxFields + 1)
            firstTooMany = field.offset;
    }
    if (visible > dialect.maxFields)
        failAt(Status::DamagedHeader, path, firstTooMany,
               "the header lists " + number(visible) + " fields, more than the " +
                   number(dialect.maxFields) + " a " + dialect.name + " table can have");

    // Clipper, FoxPro and Harbour keep the high byte of a long C field's length in its
    // decimals byte, but other writers put a display hint there: only the record length can
    // tell which.
    const bool extended = plainSum != recordLength && extendedSum == recordLength;
    const std::size_t sum = extended ? extendedSum : plainSum;
    if (!terminatorAt && sum != recordLength)
        failAt(Status::DamagedHeader, path, listEnd,
               "no terminator (0x0D) ends the field descriptors, and the " + number(raw.size()) +
                   " found add up to " + number(sum) + " bytes per record where the header says " +
                   number(recordLength));
    if (sum > MaxRecordLength)
        failAt(Status::DamagedHeader, path, RecordLengthOffset,
               "the fields add up to " + number(sum) + " bytes per record, more than the " +
                   number(MaxRecordLength) + " a record can hold");

    const unsigned codePage = codePageOf(header, dialect);
    TableDescription description;
    description.props.iRecBufSize = static_cast<std::uint16_t>(recordLength);
    description.props.iTblLevel = dialect.level;
    description.props.iCodePage = static_cast<std::uint16_t>(codePage);
    std::strcpy(description.props.szTableType, "DBASE");
    description.fields.reserve(visible);

    std::size_t recordOffset = 1; // after the deletion flag
    std::size_t index = 0;
    for (const RawField& field : raw) {
        ++index;
        const auto name = nameBytes(field.nameSlot);
        if (name.empty())
            failAt(Status::DamagedHeader, path, field.offset,
                   "field " + number(index) + " has no name");
        std::size_t bytes = field.length;
        if (extended && field.type == 'C')
            bytes += BytesPerUnitOfDecimals * field.decimals;
        const std::size_t fieldOffset = recordOffset;
        recordOffset += bytes;
        if (isSystemColumn(field, dialect))
            continue;

        FLDDesc& desc = description.fields.emplace_back();
        desc.iFldNum = static_cast<std::uint16_t>(description.fields.size());
        decodeNameInto(name, codePage, desc.szName, sizeof desc.szName);
        desc.iFldType = logicalType(field.type, field.length, dialect);
        // A field of more than 32767 bytes keeps its bits: the size is read unsigned.
        desc.iUnits1 = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes));
        desc.iUnits2 = hasDecimals(field.type, desc.iFldType)
                           ? static_cast<std::int16_t>(field.decimals)
                           : std::int16_t{0};
        desc.iOffset = static_cast<std::uint16_t>(fieldOffset);
        desc.iNativeType = field.type;
    }
    description.props.iFields = static_cast<std::uint16_t>(description.fields.size());
    return description;
}

} // namespace

std::size_t dbaseHeaderLength(ByteView prefix)
{
    const auto version = prefix.u8(VersionOffset);
    const auto headerLength = prefix.u16le(HeaderLengthOffset);
    if (!version || !headerLength)
        return prefix.size();
    const Dialect* dialect = dialectFor(*version);
    if (dialect == nullptr)
        return prefix.size();
    std::size_t wanted = std::max<std::size_t>(*headerLength, dialect->layout->fixedHeaderSize);
    if (*version == 0x02)
        wanted = std::max(wanted, Dbase2HeaderSize);
    return wanted;
}

TableDescription readDbaseHeader(ByteView header, std::uint64_t fileSize, const std::string& path)
{
    const auto version = header.u8(VersionOffset);
    if (!version || fileSize == 0)
        fail(Status::FileTooShort, path, "is empty");
    const Dialect* dialect = dialectFor(*version);
    if (dialect == nullptr)
        failAt(Status::UnknownVersion, path, VersionOffset,
               "the version byte " + hexByte(*version) + " is not that of a known dBase table");
    if (*version != 0x02)
        return readTable(header, fileSize, path, *dialect);
    try {
        return readTable(header, fileSize, path, *dialect);
    } catch (const EngineError&) {
        if (isDbase2Header(header))
            failAt(Status::UnknownVersion, path, VersionOffset,
                   "the version byte 0x02 begins a dBase II header (16-byte field descriptors), "
                   "a format this engine does not read");
        throw;
    }
}

} // namespace tabledoc::data

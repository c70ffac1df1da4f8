// Paradox table header reader (.DB, versions 3.0 to 7).
//
// Layout: a common part to 0x58; in data files of version 4 and later an extension to 0x78
// with the checksum and the code page. Then, in order: one (type code, size) pair per field,
// a 4-byte table-name pointer, a 4-byte name pointer per field, the table name in a fixed
// slot (79 bytes, 261 in version 7), and the field names as NUL-terminated strings in field
// order; from version 4 on, the field numbers and the sort order's name follow. Everything
// the reader uses lies before the header size at offset 2.
//
// The reader goes in steps: the fixed header, the field types and sizes with the cross-check
// of the record size, the fields with their names, and the facts.
#include "ParadoxReader.h"

#include "Companions.h"
#include "HeaderBytes.h"
#include "Readers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace tabledoc::data {

namespace {

constexpr std::size_t RecordSizeOffset = 0x00; // bytes of one record
constexpr std::size_t HeaderSizeOffset = 0x02; // bytes before the first data block
constexpr std::size_t FileTypeOffset = 0x04;   // table or which kind of index
constexpr std::size_t BlockSizeOffset = 0x05;  // data block size in KiB
constexpr std::size_t RecordCountOffset = 0x06;
constexpr std::size_t FieldCountOffset = 0x21;
constexpr std::size_t KeyFieldCountOffset = 0x23; // the key is the first N fields
constexpr std::size_t OldChecksumOffset = 0x25;   // the checksum up to version 3.5
constexpr std::size_t SortOrderOffset = 0x29;
constexpr std::size_t VersionOffset = 0x39;
constexpr std::size_t CommonHeaderEnd = 0x58;
constexpr std::size_t NewChecksumOffset = 0x5C; // version 4 on, when the old slot says so
constexpr std::size_t CodePageOffset = 0x6A;
constexpr std::size_t ExtendedHeaderEnd = 0x78;

constexpr std::uint32_t ChecksumMovedMark = 0xFF00FF00;
constexpr std::size_t TablePointerBytes = 4;
constexpr std::size_t NamePointerBytes = 4;
constexpr std::size_t FieldNumberBytes = 2;
constexpr std::size_t MaxFields = 255;
constexpr std::size_t MaxSortOrderName = 32;
constexpr unsigned AnsiCodePage = 1252;

constexpr std::uint8_t KeyedTable = 0;
constexpr std::uint8_t UnkeyedTable = 2;

struct Version
{
    std::uint16_t level;        // as CURProps::iTblLevel reports it
    bool extendedHeader;        // fields start at 0x78 rather than 0x58
    std::size_t tableNameBytes; // the fixed slot before the field names
    const char* words;
};

std::optional<Version> versionFor(std::uint8_t id)
{
    if (id == 3)
        return Version{3, false, 79, "Paradox 3.0"};
    if (id == 4)
        return Version{35, false, 79, "Paradox 3.5"};
    if (id >= 5 && id <= 9)
        return Version{4, true, 79, "Paradox 4"};
    if (id == 10 || id == 11)
        return Version{5, true, 79, "Paradox 5"};
    if (id == 12)
        return Version{7, true, 261, "Paradox 7"};
    return std::nullopt;
}

bool validBlockSize(std::uint8_t kib)
{
    return kib == 1 || kib == 2 || kib == 3 || kib == 4 || kib == 8 || kib == 16 || kib == 32;
}

// What a file of another type is, for the refusal; nothing when the type is no Paradox type.
struct IndexType
{
    CompanionKind kind;
    const char* extension;
};

std::optional<IndexType> indexType(std::uint8_t fileType)
{
    switch (fileType) {
    case 1:
        return IndexType{CompanionKind::PrimaryIndex, "PX"};
    case 3:
    case 5:
        return IndexType{CompanionKind::SecondaryIndex, "Xnn"};
    case 4:
        return IndexType{CompanionKind::SecondaryIndex, "Ynn"};
    case 6:
    case 8:
        return IndexType{CompanionKind::CompositeIndex, "XGn"};
    case 7:
        return IndexType{CompanionKind::CompositeIndex, "YGn"};
    default:
        return std::nullopt;
    }
}

// Sort orders of the Windows-era language drivers: their names are in the ANSI code page,
// unless the code page slot names another one than the DOS pages those drivers came with.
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

struct SortOrder
{
    std::uint8_t id;
    const char* name;
    unsigned oemCodePage; // what versions 3.x imply by it
};

constexpr SortOrder SortOrders[] = {
    {0x00, "ascii", 437},     {0xB7, "intl", 437},      {0x82, "nordan", 865},
    {0xE6, "nordan40", 865},  {0xF0, "swedfin", 437},   {0x62, "ANSIINTL", 1252},
    {0x11, "ANSII850", 1252}, {0x4C, "DBWINUS0", 1252}, {0x40, "DBWINWE0", 1252},
};

const SortOrder* sortOrderFor(std::uint8_t id)
{
    for (const SortOrder& s : SortOrders)
        if (s.id == id)
            return &s;
    return nullptr;
}

struct CodePageChoice
{
    unsigned codePage;
    CodePageSource source;
};

CodePageChoice codePageFor(const HeaderBytes& header, const Version& version)
{
    const std::uint8_t sortOrder = header.u8(SortOrderOffset);
    if (!version.extendedHeader) {
        // Versions 3.x say nothing but the sort order, which implies a DOS code page.
        if (ansiSortOrder(sortOrder))
            return {AnsiCodePage, CodePageSource::SortOrder};
        if (const SortOrder* known = sortOrderFor(sortOrder))
            return {known->oemCodePage, CodePageSource::SortOrder};
        return {DefaultCodePage, CodePageSource::Default};
    }
    const unsigned stated = header.u16(CodePageOffset);
    const bool statedKnown = stated != 0 && codePageKnown(stated);
    // pxlib keeps ANSIINTL whatever code page it writes: a code page other than the DOS and
    // ANSI ones the ANSI drivers went with is the table's own.
    if (ansiSortOrder(sortOrder) &&
        (!statedKnown || stated == 437 || stated == 850 || stated == AnsiCodePage))
        return {AnsiCodePage, CodePageSource::SortOrder};
    if (statedKnown)
        return {stated, CodePageSource::ParadoxCodePage};
    return {DefaultCodePage, CodePageSource::Default};
}

std::uint32_t checksumFor(const HeaderBytes& header, const Version& version)
{
    const std::uint32_t old = header.u32(OldChecksumOffset);
    if (version.extendedHeader && old == ChecksumMovedMark)
        return header.u32(NewChecksumOffset);
    return old;
}

constexpr std::size_t BlobReferenceBytes = 10; // offset, length and modification number in .MB
constexpr std::size_t MaxBlobBytes = 250;
constexpr std::size_t BcdBytes = 17;
constexpr std::size_t MaxBcdDecimals = 32;

// The native types: letter, name, logical type, the range of the size byte, the bytes in a
// record (0: the size byte), whether the size byte is the decimals, whether it is a BLOb.
struct ParadoxType
{
    std::uint8_t code;
    char letter; // 0 for a code no Paradox version knows
    std::string_view name;
    LogicalType logical;
    std::uint8_t lowSize;
    std::uint8_t highSize;
    std::uint8_t recordBytes;
    bool sizeIsDecimals;
    bool blob;
    std::uint8_t flags = 0;  // the StoredField flags every field of the type has
    NativeTypeTexts texts{}; // set for each code in ParadoxTypeFor
};

constexpr ParadoxType ParadoxTypes[] = {
    {0x01, 'A', "Alpha", fldZSTRING, 1, 255, 0, false, false},
    {0x02, 'D', "Date", fldDATE, 4, 4, 0, false, false},
    {0x03, 'S', "Short", fldINT16, 2, 2, 0, false, false},
    {0x04, 'I', "Long integer", fldINT32, 4, 4, 0, false, false},
    {0x05, '$', "Money", fldFLOAT, 8, 8, 0, false, false},
    {0x06, 'N', "Number", fldFLOAT, 8, 8, 0, false, false},
    {0x09, 'L', "Logical", fldBOOL, 1, 1, 0, false, false},
    {0x0C, 'M', "Memo", fldBLOB, BlobReferenceBytes, MaxBlobBytes, 0, false, true},
    {0x0D, 'B', "Binary", fldBLOB, BlobReferenceBytes, MaxBlobBytes, 0, false, true},
    {0x0E, 'F', "Formatted memo", fldBLOB, BlobReferenceBytes, MaxBlobBytes, 0, false, true},
    {0x0F, 'O', "OLE", fldBLOB, BlobReferenceBytes, MaxBlobBytes, 0, false, true},
    {0x10, 'G', "Graphic", fldBLOB, BlobReferenceBytes, MaxBlobBytes, 0, false, true},
    {0x14, 'T', "Time", fldTIME, 4, 4, 0, false, false},
    {0x15, '@', "Timestamp", fldTIMESTAMP, 8, 8, 0, false, false},
    {0x16, '+', "Autoincrement", fldINT32, 4, 4, 0, false, false},
    {0x17, '#', "BCD", fldBCD, 0, MaxBcdDecimals, BcdBytes, true, false},
    {0x18, 'Y', "Bytes", fldBYTES, 1, 255, 0, false, false},
};

// A code no description names: any size of at least one byte, so that the record size can
// still check it.
constexpr ParadoxType UnknownType{0, '\0', "Unknown", fldUNKNOWN, 1, 255, 0, false, false};

// Every code's type in one entry, so that a field's type is one load away.
constexpr auto ParadoxTypeFor = [] {
    std::array<ParadoxType, 256> types{};
    types.fill(UnknownType);
    for (const ParadoxType& type : ParadoxTypes) {
        types[type.code] = type;
        if (type.letter == '+')
            types[type.code].flags = StoredField::Autoincrement;
    }
    for (std::size_t code = 0; code < types.size(); ++code)
        types[code].texts =
            nativeTypeTexts(static_cast<std::uint8_t>(code), types[code].letter, types[code].name);
    return types;
}();

const ParadoxType& paradoxType(std::uint8_t code)
{
    return ParadoxTypeFor[code];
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
    return {header.u8(FileTypeOffset).value_or(0xFF), header.u8(VersionOffset).value_or(0),
            header.u8(BlockSizeOffset).value_or(0)};
}

struct FixedHeader
{
    Identity id;
    Version version;
    std::size_t fieldsStart;
    std::size_t fieldCount;
    std::size_t headerSize;
    std::size_t namesStart;
};

FixedHeader readFixedHeader(const HeaderBytes& header, ByteView view, std::uint64_t fileSize)
{
    const std::string& path = header.path();
    const std::size_t available =
        static_cast<std::size_t>(std::min<std::uint64_t>(header.size(), fileSize));
    if (available == 0)
        fail(Status::FileTooShort, path, "is empty");
    if (available < CommonHeaderEnd)
        fail(Status::FileTooShort, path,
             "is " + number(available) + " bytes long, shorter than the " +
                 number(CommonHeaderEnd) + "-byte header of a Paradox table");

    const Identity id = identityOf(view);
    if (id.fileType != KeyedTable && id.fileType != UnkeyedTable) {
        if (const auto index = indexType(id.fileType))
            failAt(companionStatus(index->kind), path, FileTypeOffset,
                   companionRefusal(index->kind, index->extension));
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

    const std::size_t fieldCount = header.u16(FieldCountOffset);
    if (fieldCount == 0 || fieldCount > MaxFields)
        failAt(Status::DamagedHeader, path, FieldCountOffset,
               "the field count " + number(fieldCount) + " is not between 1 and " +
                   number(MaxFields));

    const std::size_t headerSize = header.u16(HeaderSizeOffset);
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
                   number(fileSize) + " bytes)");
    if (headerSize > available)
        fail(Status::FileTooShort, path,
             "only " + number(available) + " of the " + number(headerSize) +
                 " header bytes could be read");
    return {id, *version, fieldsStart, fieldCount, headerSize, namesStart};
}

std::size_t recordBytes(const ParadoxType& type, std::size_t size)
{
    return type.recordBytes != 0 ? type.recordBytes : size;
}

[[noreturn]] void failOnType(const HeaderBytes& header, const FixedHeader& fixed, std::size_t field,
                             std::uint8_t code, std::size_t size, const ParadoxType& type)
{
    if (size < type.lowSize || size > type.highSize)
        failAt(Status::DamagedHeader, header.path(), fixed.fieldsStart + 2 * field + 1,
               "field " + number(field + 1) + " of type " + hexByte(code) + " has the size " +
                   number(size) + ", not " +
                   (type.lowSize == type.highSize
                        ? number(type.lowSize)
                        : "between " + number(type.lowSize) + " and " + number(type.highSize)));
    fail(Status::UnknownFormat, header.path(),
         "is not clearly a Paradox table: field " + number(field + 1) + " has the type " +
             hexByte(code) + ", which no Paradox version knows");
}

// The type and size of each field, checked against what the type allows as each field is
// written; then their sum against the record size, the strongest cross-check of the field
// list, and what makes the page's total true. Returns whether a field keeps its data in the
// BLOb file.
bool readFieldTypes(const HeaderBytes& header, const FixedHeader& fixed, Evidence evidence,
                    TableDescription& description)
{
    const std::uint8_t* const info = header.bytes(fixed.fieldsStart, 2 * fixed.fieldCount).data();
    const std::size_t keyFields = header.u16(KeyFieldCountOffset);
    const std::size_t count = fixed.fieldCount;
    const bool strict = evidence == Evidence::Strict;
    // Each field is written in place: one built aside and copied in is read back before its
    // stores have landed.
    description.storedFields.resize(count);
    StoredField* const out = description.storedFields.data();
    std::uint32_t recordOffset = 0;
    bool blobs = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t code = info[2 * i];
        const std::size_t size = info[2 * i + 1];
        const ParadoxType& type = paradoxType(code);
        if (size < type.lowSize || size > type.highSize || (strict && type.letter == '\0'))
            [[unlikely]]
            failOnType(header, fixed, i, code, size, type);
        const auto bytes = static_cast<std::uint32_t>(recordBytes(type, size));
        StoredField& stored = out[i];
        stored.texts = &type.texts;
        stored.offset = static_cast<std::uint16_t>(recordOffset);
        stored.size = static_cast<std::uint16_t>(bytes);
        stored.nativeCode = code;
        stored.logicalType = type.logical;
        stored.decimals = static_cast<std::uint16_t>(type.sizeIsDecimals ? size : 0);
        stored.flags =
            static_cast<std::uint8_t>(type.flags | (i < keyFields ? StoredField::Key : 0));
        stored.number = static_cast<std::uint16_t>(i + 1);
        blobs |= type.blob;
        recordOffset += bytes;
    }
    const std::size_t recordSize = header.u16(RecordSizeOffset);
    if (recordOffset != recordSize)
        failAt(Status::DamagedHeader, header.path(), RecordSizeOffset,
               "the fields add up to " + number(recordOffset) +
                   " bytes per record where the header says " + number(recordSize));
    description.props.iFields = static_cast<std::uint16_t>(count);
    return blobs;
}

[[noreturn]] void failOnName(const HeaderBytes& header, const FixedHeader& fixed, std::size_t field,
                             std::size_t nameAt, const ScannedName& name, std::size_t room)
{
    const std::string& path = header.path();
    if (name.bytes.size() == room) {
        if (room > paradox::MaxFieldNameBytes)
            failAt(Status::DamagedHeader, path, nameAt,
                   "the name of field " + number(field + 1) + " is longer than " +
                       number(paradox::MaxFieldNameBytes) + " bytes");
        failAt(Status::DamagedHeader, path, nameAt,
               "the name of field " + number(field + 1) +
                   " runs past the end of the header at offset " + number(fixed.headerSize));
    }
    if (name.bytes.empty())
        failAt(Status::DamagedHeader, path, nameAt, "field " + number(field + 1) + " has no name");
    failAt(Status::DamagedHeader, path, nameAt,
           "the name of field " + number(field + 1) + " holds the control character " +
               hexByte(controlCharacterIn(name.bytes).value_or(0)));
}

// Where every name ends, and which of their bytes are not plain ASCII, found sixteen bytes at
// a time ahead of the walk: where each name starts then waits only for a bit of the name
// before it, not for that name's scan.
class NameBits
{
public:
    static constexpr std::size_t MaxBytes = MaxFields * (paradox::MaxFieldNameBytes + 1);

    /// The size bytes from names, no more than MaxBytes, of which readable (at least size)
    /// may be read. The bits are found as the names are walked: the bytes after the last name
    /// can be many more than the names.
    NameBits(const std::uint8_t* names, std::size_t size, std::size_t readable)
        : m_names(names), m_size(size), m_readable(readable), m_words((size + 63) / 64)
    {
        m_unusual[m_words] = 0;
        m_control[m_words] = 0;
    }

    /// Finds the bits of the first words of them, or all there are.
    void prepare(std::size_t words)
    {
        for (const std::size_t end = std::min(words, m_words); m_ready < end; ++m_ready)
            setWord(m_ready);
    }

    std::size_t words() const { return m_words; }
    std::uint64_t nulWord(std::size_t word) const { return m_nul[word]; }

    /// Whether every byte whose bits are found so far is a NUL or plain ASCII: most tables
    /// have no other name, and then no name needs looking at on its own.
    bool plain() const { return m_unusualSeen == 0; }

    /// Whether a byte from from to before to, fewer than 64 bytes on, is a control character
    /// or not ASCII.
    bool anyUnusual(std::size_t from, std::size_t to) const { return anyOf(m_unusual, from, to); }

    /// Whether a byte from from to before to, fewer than 64 bytes on, is a control character.
    bool anyControl(std::size_t from, std::size_t to) const { return anyOf(m_control, from, to); }

private:
    void setWord(std::size_t word)
    {
        const std::size_t at = 64 * word;
        std::uint64_t nul = 0;
        std::uint64_t unusual = 0;
        std::uint64_t control = 0;
        std::size_t i = 0; // bytes of the word looked at
#if defined(__SSE2__)
        const auto sixtyFour = [&] {
            for (unsigned part = 0; part < 4; ++part) {
                const SixteenBytes kinds(m_names + at + 16 * part);
                const unsigned controls = kinds.control & ~kinds.nul;
                nul |= std::uint64_t{kinds.nul} << (16 * part);
                control |= std::uint64_t{controls} << (16 * part);
                unusual |= std::uint64_t{controls | kinds.high} << (16 * part);
            }
            i = 64;
        };
        if (m_size - at >= 64) {
            sixtyFour();
        } else if (m_readable - at >= 64) {
            // The last word, where the header goes on after the names: the bits past them
            // are cleared.
            sixtyFour();
            const std::uint64_t kept = (std::uint64_t{1} << (m_size - at)) - 1;
            nul &= kept;
            control &= kept;
            unusual &= kept;
        }
#endif
        for (; i < 64 && at + i < m_size; ++i) {
            const std::uint8_t b = m_names[at + i];
            nul |= std::uint64_t{b == 0} << i;
            control |= std::uint64_t{b != 0 && b < 0x20} << i;
            unusual |= std::uint64_t{b != 0 && (b < 0x20 || b >= 0x80)} << i;
        }
        m_nul[word] = nul;
        m_control[word] = control;
        m_unusual[word] = unusual;
        m_unusualSeen |= unusual;
    }

    static constexpr std::size_t Words = (MaxBytes + 63) / 64;
    using Bits = std::array<std::uint64_t, Words + 1>; // and a word of none after the last

    static bool anyOf(const Bits& bits, std::size_t from, std::size_t to)
    {
        const std::size_t word = from / 64;
        const std::size_t bit = from % 64;
        // Two shifts, so that a bit of 0 takes nothing from the next word.
        const std::uint64_t run = (bits[word] >> bit) | ((bits[word + 1] << 1) << (63 - bit));
        return (run & ((std::uint64_t{1} << (to - from)) - 1)) != 0;
    }

    std::array<std::uint64_t, Words> m_nul;
    Bits m_unusual;
    Bits m_control;
    const std::uint8_t* m_names;
    std::size_t m_size;
    std::size_t m_readable;
    std::size_t m_words;
    std::size_t m_ready = 0; // words whose bits are found
    std::uint64_t m_unusualSeen = 0;
};

constexpr std::size_t NameSlot = paradox::MaxFieldNameBytes + 1;

// A name that its bits show to be damaged: empty, longer than a slot, running past the
// header or holding a control character. Refused with what is wrong with it.
[[noreturn, gnu::noinline]] void refuseName(const HeaderBytes& header, const FixedHeader& fixed,
                                            std::size_t field, std::size_t nameAt)
{
    const std::size_t room = std::min(fixed.headerSize - nameAt, NameSlot);
    const ScannedName name =
        room == NameSlot && header.has(nameAt, slotReadBytes(NameSlot))
            ? scanNameSlot<NameSlot>(header.bytes(nameAt, NameSlot).data(), false)
            : scanName(header.bytes(nameAt, room), false);
    failOnName(header, fixed, field, nameAt, name, room);
}

// The names, one after another, each ended by the next NUL of the bits; returns where the
// last one ends.
std::size_t readNames(const HeaderBytes& header, const FixedHeader& fixed,
                      const NameDecoder& decoder, TableDescription& description)
{
    // The names lie wholly inside the header and never take more than their longest each.
    const std::size_t namesBytes =
        std::min(fixed.headerSize - fixed.namesStart, fixed.fieldCount * NameSlot);
    const std::size_t readable = readableBytes(header);
    NameWriter names(description.names, namesBytes, readable);
    const std::uint8_t* const bytes = header.bytes(fixed.namesStart, namesBytes).data();
    NameBits bits(bytes, namesBytes, readable - fixed.namesStart);
    StoredField* const out = description.storedFields.data();
    const std::size_t count = fixed.fieldCount;
    const std::size_t namesStart = fixed.namesStart;
    std::size_t field = 0;
    std::size_t start = 0; // where the field's name starts, from namesStart
    for (std::size_t word = 0; word < bits.words(); ++word) {
        // The bits of the next word too: a name may start in one word and end in the next.
        bits.prepare(word + 2);
        const bool plain = bits.plain();
        for (std::uint64_t pending = bits.nulWord(word); pending != 0; pending &= pending - 1) {
            const std::size_t nul = 64 * word + static_cast<std::size_t>(std::countr_zero(pending));
            const std::size_t length = nul - start;
            // A NUL found lies inside the header: the name fits when it is shorter than a slot.
            const bool fits = length - 1 < NameSlot - 1;
            if (fits && (plain || !bits.anyUnusual(start, nul))) [[likely]]
                NameWriter::keep(namesStart + start, length, out[field]);
            else if (fits && !bits.anyControl(start, nul))
                names.write(decoder, ScannedName{std::span(bytes + start, length), 0x20, false},
                            namesStart + start, out[field]);
            else
                refuseName(header, fixed, field, namesStart + start);
            start = nul + 1;
            if (++field == count)
                return namesStart + start;
        }
    }
    // No NUL ends this name inside the header.
    refuseName(header, fixed, field, namesStart + start);
}

// A NUL-terminated text of printable bytes at offset, inside the header; nothing otherwise.
std::optional<std::span<const std::uint8_t>> textAt(const HeaderBytes& header, std::size_t end,
                                                    std::size_t offset, std::size_t longest)
{
    if (offset >= end)
        return std::nullopt;
    const auto slot = header.bytes(offset, std::min(longest, end - offset));
    const auto nul = std::find(slot.begin(), slot.end(), std::uint8_t{0});
    const auto text = slot.first(static_cast<std::size_t>(nul - slot.begin()));
    if (nul == slot.end() || controlCharacterIn(text))
        return std::nullopt;
    return text;
}

// namesEnd: where the last name ends; blobs: whether a field keeps its data in the BLOb file.
void readFacts(const HeaderBytes& header, std::uint64_t fileSize, const FixedHeader& fixed,
               std::size_t namesEnd, bool blobs, const CodePageChoice& codePage,
               const NameDecoder& decoder, TableDescription& description)
{
    TableFacts& facts = description.facts;
    facts.format = "Paradox";
    facts.version = fixed.version.words;
    facts.versionByte = fixed.id.versionId;
    facts.codePage = codePage.codePage;
    facts.codePageSource = codePage.source;
    facts.recordCount = header.u32(RecordCountOffset);
    facts.recordLength = header.u16(RecordSizeOffset);
    facts.headerLength = static_cast<std::uint32_t>(fixed.headerSize);
    facts.fileSize = fileSize;
    facts.keyed = fixed.id.fileType == KeyedTable;
    facts.keyFields = header.u16(KeyFieldCountOffset);
    facts.blockSizeKiB = fixed.id.blockSize;
    const std::uint8_t sortOrder = header.u8(SortOrderOffset);
    facts.sortOrder = sortOrder;
    facts.isProtected = description.passwordChecksum != 0;

    // From version 4 on the sort order's own name follows the field numbers.
    const std::size_t sortNameAt = namesEnd + FieldNumberBytes * fixed.fieldCount;
    const auto stored = fixed.version.extendedHeader
                            ? textAt(header, fixed.headerSize, sortNameAt, MaxSortOrderName)
                            : std::nullopt;
    if (stored && !stored->empty())
        facts.sortOrderName.assign(stored->begin(), stored->end());
    else if (const SortOrder* known = sortOrderFor(sortOrder))
        facts.sortOrderName = known->name;

    const std::size_t tableNameAt = fixed.namesStart - fixed.version.tableNameBytes;
    if (const auto name =
            textAt(header, fixed.headerSize, tableNameAt, fixed.version.tableNameBytes))
        facts.storedTableName = decoder.decode(*name);

    if (blobs)
        description.memoExtension = "MB";
    if (facts.keyed)
        description.indexExtension = "PX";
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
    return prefix.u16le(HeaderSizeOffset).value_or(0);
}

TableDescription readParadoxHeader(ByteView view, std::uint64_t fileSize, const std::string& path,
                                   Evidence evidence, Descriptors descriptors,
                                   const std::shared_ptr<const std::uint8_t[]>* buffer)
{
    const HeaderBytes header(view, path, buffer);
    const FixedHeader fixed = readFixedHeader(header, view, fileSize);
    TableDescription description;
    const bool blobs = readFieldTypes(header, fixed, evidence, description);

    const CodePageChoice codePage = codePageFor(header, fixed.version);
    const NameDecoder decoder(codePage.codePage);
    const std::size_t namesEnd = readNames(header, fixed, decoder, description);
    description.props.iRecBufSize = header.u16(RecordSizeOffset);
    description.props.iTblLevel = fixed.version.level;
    description.props.iCodePage = static_cast<std::uint16_t>(codePage.codePage);
    description.passwordChecksum = checksumFor(header, fixed.version);
    description.props.bProtected = description.passwordChecksum != 0;
    std::strcpy(description.props.szTableType, "PARADOX");
    description.header = keepHeader(header, namesEnd);
    readFacts(header, fileSize, fixed, namesEnd, blobs, codePage, decoder, description);
    if (descriptors == Descriptors::Filled)
        fillFieldDescs(description);
    return description;
}

} // namespace tabledoc::data

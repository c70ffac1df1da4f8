// Paradox table header reader (.DB, versions 3.0 to 7).
//
// Layout: a common part to 0x58; in data files of version 4 and later an extension to 0x78
// with the checksum and the code page. Then, in order: one (type code, size) pair per field,
// a 4-byte table-name pointer, a 4-byte name pointer per field, the table name in a fixed
// slot (79 bytes, 261 in version 7), and the field names as NUL-terminated strings in field
// order; from version 4 on, the field numbers and the sort order's name follow. Everything
// the reader uses lies before the header size at offset 2.
//
// The header is read in named steps (ParadoxHeader), each of which either does its part or
// says why the header is refused. The reader takes the steps and throws the refusal; the
// detector takes the same steps and the check a file of another name must pass besides,
// and bids only when none refuses.
#include "ByteView.h"
#include "CodePage.h"
#include "CompanionFiles.h"
#include "Companions.h"
#include "Engine.h"
#include "FieldNames.h"
#include "Formats.h"
#include "InPlace.h"
#include "Messages.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

CodePageChoice codePageFor(ByteView header, const Version& version)
{
    const std::uint8_t sortOrder = header.get8(SortOrderOffset);
    if (!version.extendedHeader) {
        // Versions 3.x say nothing but the sort order, which implies a DOS code page.
        if (ansiSortOrder(sortOrder))
            return {AnsiCodePage, CodePageSource::SortOrder};
        if (const SortOrder* known = sortOrderFor(sortOrder))
            return {known->oemCodePage, CodePageSource::SortOrder};
        return {DefaultCodePage, CodePageSource::Default};
    }
    const unsigned stated = header.get16(CodePageOffset);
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

std::uint32_t checksumFor(ByteView header, const Version& version)
{
    const std::uint32_t old = header.get32(OldChecksumOffset);
    if (version.extendedHeader && old == ChecksumMovedMark)
        return header.get32(NewChecksumOffset);
    return old;
}

constexpr std::size_t BlobReferenceBytes = 10; // offset, length and modification number in .MB
constexpr std::size_t MaxBlobBytes = 250;
constexpr std::size_t BcdBytes = 17;
constexpr std::size_t MaxBcdDecimals = 32;
/// Longest field name accepted, in bytes of the table's code page, and the slot it takes.
constexpr std::size_t MaxFieldNameBytes = 31;
constexpr std::size_t NameSlot = MaxFieldNameBytes + 1;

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

constexpr auto ParadoxTypeFor = [] {
    std::array<const ParadoxType*, 256> types{};
    types.fill(&UnknownType);
    for (const ParadoxType& type : ParadoxTypes)
        types[type.code] = &type;
    return types;
}();

const ParadoxType& paradoxType(std::uint8_t code)
{
    return *ParadoxTypeFor[code];
}

std::size_t recordBytes(const ParadoxType& type, std::size_t size)
{
    return type.recordBytes != 0 ? type.recordBytes : size;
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

// Why a header is refused, as the reader throws it.
struct Refusal
{
    Status status;
    std::optional<std::size_t> offset;
    std::string message;
};

// The steps of reading one header, each returning whether it could do its part; when one
// could not, refusal() says why.
class ParadoxHeader
{
public:
    /// The steps fill table.
    ParadoxHeader(const FileStart& file, TableRead& table)
        : m_view(file.bytes), m_fileSize(file.fileSize), m_facts(table.facts),
          m_checksum(table.passwordChecksum)
    {
    }

    bool readFixedHeader();
    bool readFieldTypes();
    bool readNames();
    /// What a file of another name must show besides: no type no Paradox version knows.
    bool checkTypesKnown();
    void readFacts();

    const Refusal& refusal() const { return m_refusal; }

private:
    bool refuse(Status status, std::optional<std::size_t> offset, std::string message)
    {
        m_refusal = {status, offset, std::move(message)};
        return false;
    }
    bool refuseSize(std::size_t field, std::uint8_t code, std::size_t size);
    bool refuseName(std::size_t field, std::size_t nameAt, std::span<const std::uint8_t> name,
                    std::size_t room);
    std::optional<std::span<const std::uint8_t>> textAt(std::size_t offset,
                                                        std::size_t longest) const;

    ByteView m_view;
    std::uint64_t m_fileSize;
    Refusal m_refusal{};
    Identity m_id{};
    Version m_version{};
    std::size_t m_fieldsStart = 0;
    std::size_t m_fieldCount = 0;
    std::size_t m_headerSize = 0;
    std::size_t m_namesStart = 0;
    std::size_t m_namesEnd = 0; // where the last name ends
    bool m_blobs = false;       // a field keeps its data in the BLOb file
    CodePageChoice m_codePage{};
    TableFacts& m_facts;
    std::uint32_t& m_checksum;
};

bool ParadoxHeader::readFixedHeader()
{
    const std::size_t available =
        static_cast<std::size_t>(std::min<std::uint64_t>(m_view.size(), m_fileSize));
    if (available == 0)
        return refuse(Status::FileTooShort, std::nullopt, "is empty");
    if (available < CommonHeaderEnd)
        return refuse(Status::FileTooShort, std::nullopt,
                      "is " + number(available) + " bytes long, shorter than the " +
                          number(CommonHeaderEnd) + "-byte header of a Paradox table");

    m_id = identityOf(m_view);
    if (m_id.fileType != KeyedTable && m_id.fileType != UnkeyedTable) {
        if (const auto index = indexType(m_id.fileType))
            return refuse(companionStatus(index->kind), FileTypeOffset,
                          companionRefusal(index->kind, index->extension));
        return refuse(Status::UnknownFormat, FileTypeOffset,
                      "the file type " + number(m_id.fileType) + " is not one of a Paradox file");
    }
    const std::optional<Version> version = versionFor(m_id.versionId);
    if (!version)
        return refuse(Status::UnknownVersion, VersionOffset,
                      "the file version " + number(m_id.versionId) +
                          " is not one of Paradox 3.0 to 7 (3 to 12)");
    m_version = *version;
    if (!validBlockSize(m_id.blockSize))
        return refuse(Status::DamagedHeader, BlockSizeOffset,
                      "the block size " + number(m_id.blockSize) +
                          " KiB is not one of 1, 2, 3, 4, 8, 16 or 32");
    m_fieldsStart = m_version.extendedHeader ? ExtendedHeaderEnd : CommonHeaderEnd;
    if (available < m_fieldsStart)
        return refuse(Status::FileTooShort, std::nullopt,
                      "is " + number(available) + " bytes long, shorter than the " +
                          number(m_fieldsStart) +
                          "-byte header of a Paradox table of version 4 or later");

    m_fieldCount = m_view.get16(FieldCountOffset);
    if (m_fieldCount == 0 || m_fieldCount > MaxFields)
        return refuse(Status::DamagedHeader, FieldCountOffset,
                      "the field count " + number(m_fieldCount) + " is not between 1 and " +
                          number(MaxFields));

    m_headerSize = m_view.get16(HeaderSizeOffset);
    m_namesStart = m_fieldsStart + m_fieldCount * 2 + TablePointerBytes +
                   m_fieldCount * NamePointerBytes + m_version.tableNameBytes;
    // Each name takes at least one byte and its NUL.
    if (m_headerSize < m_namesStart + 2 * m_fieldCount)
        return refuse(Status::DamagedHeader, HeaderSizeOffset,
                      "the header size " + number(m_headerSize) +
                          " leaves no room for the names of " + number(m_fieldCount) +
                          " fields, which start at offset " + number(m_namesStart));
    if (m_headerSize > m_fileSize)
        return refuse(Status::FileTooShort, HeaderSizeOffset,
                      "the header size " + number(m_headerSize) +
                          " runs past the end of the file (" + number(m_fileSize) + " bytes)");
    if (m_headerSize > available)
        return refuse(Status::FileTooShort, std::nullopt,
                      "only " + number(available) + " of the " + number(m_headerSize) +
                          " header bytes could be read");
    return true;
}

// A field whose size its type does not allow.
bool ParadoxHeader::refuseSize(std::size_t field, std::uint8_t code, std::size_t size)
{
    const ParadoxType& type = paradoxType(code);
    return refuse(Status::DamagedHeader, m_fieldsStart + 2 * field + 1,
                  "field " + number(field + 1) + " of type " + hexByte(code) + " has the size " +
                      number(size) + ", not " +
                      (type.lowSize == type.highSize
                           ? number(type.lowSize)
                           : "between " + number(type.lowSize) + " and " + number(type.highSize)));
}

// The type and size of each field, checked against what the type allows; then their sum
// against the record size, the strongest cross-check of the field list, and what makes the
// page's total true.
bool ParadoxHeader::readFieldTypes()
{
    const std::size_t count = m_fieldCount;
    const std::span<const std::uint8_t> info = m_view.getBytes(m_fieldsStart, 2 * count);
    const std::size_t keyFields = m_view.get16(KeyFieldCountOffset);
    std::size_t recordOffset = 0;
    bool blobs = false;
    std::vector<FieldFacts>& fields = m_facts.fields;
    fields.clear();
    fields.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t code = info[2 * i];
        const std::size_t size = info[2 * i + 1];
        const ParadoxType& type = paradoxType(code);
        if (size < type.lowSize || size > type.highSize)
            return refuseSize(i, code, size);
        const std::size_t bytes = recordBytes(type, size);
        // Every member given, in the order FieldFacts declares them, so that the record is
        // made once where it stays; the name follows in readNames.
        emplaceRecord(fields, static_cast<std::uint16_t>(i + 1),                  // number
                      type.logical,                                               // logicalType
                      static_cast<std::uint16_t>(bytes),                          // size
                      static_cast<std::uint16_t>(type.sizeIsDecimals ? size : 0), // decimals
                      static_cast<std::uint16_t>(recordOffset),                   // offset
                      code,                                                       // nativeCode
                      "",                                                         // name
                      typeCodeText(code, type.letter),                            // nativeType
                      type.name,                                                  // nativeTypeName
                      false,                                                      // nullable
                      false,                                                      // binary
                      false,                                                      // system
                      type.letter == '+',                                         // autoincrement
                      i < keyFields);                                             // key
        blobs |= type.blob;
        recordOffset += bytes;
    }
    m_blobs = blobs;
    const std::size_t recordSize = m_view.get16(RecordSizeOffset);
    if (recordOffset != recordSize)
        return refuse(Status::DamagedHeader, RecordSizeOffset,
                      "the fields add up to " + number(recordOffset) +
                          " bytes per record where the header says " + number(recordSize));
    return true;
}

bool ParadoxHeader::checkTypesKnown()
{
    for (std::size_t i = 0; i < m_fieldCount; ++i) {
        const std::uint8_t code = m_view.get8(m_fieldsStart + 2 * i);
        if (paradoxType(code).letter == '\0')
            return refuse(Status::UnknownFormat, std::nullopt,
                          "is not clearly a Paradox table: field " + number(i + 1) +
                              " has the type " + hexByte(code) +
                              ", which no Paradox version knows");
    }
    return true;
}

// A name that is empty, longer than a slot, running past the header or holding a control
// character. room: the bytes the name could take, its NUL included.
bool ParadoxHeader::refuseName(std::size_t field, std::size_t nameAt,
                               std::span<const std::uint8_t> name, std::size_t room)
{
    if (name.size() == room) {
        if (room > MaxFieldNameBytes)
            return refuse(Status::DamagedHeader, nameAt,
                          "the name of field " + number(field + 1) + " is longer than " +
                              number(MaxFieldNameBytes) + " bytes");
        return refuse(Status::DamagedHeader, nameAt,
                      "the name of field " + number(field + 1) +
                          " runs past the end of the header at offset " + number(m_headerSize));
    }
    if (name.empty())
        return refuse(Status::DamagedHeader, nameAt, "field " + number(field + 1) + " has no name");
    return refuse(Status::DamagedHeader, nameAt,
                  "the name of field " + number(field + 1) + " holds the control character " +
                      hexByte(controlCharacterIn(name).value_or(0)));
}

// The names, one after another, each ended by its NUL inside the header.
bool ParadoxHeader::readNames()
{
    m_codePage = codePageFor(m_view, m_version);
    const NameDecoder decoder(m_codePage.codePage);
    const std::size_t headerSize = m_headerSize;
    std::size_t at = m_namesStart;
    std::size_t field = 0;
    for (FieldFacts& facts : m_facts.fields) {
        const std::size_t room = std::min(headerSize - at, NameSlot);
        const StoredName name = storedNameIn(m_view.getBytes(at, room), false);
        if (!name.ended || name.bytes.empty() || name.control)
            return refuseName(field, at, name.bytes, room);
        writeFieldName(facts.name, name, decoder);
        at += name.bytes.size() + 1;
        ++field;
    }
    m_namesEnd = at;
    return true;
}

// A NUL-terminated text of printable bytes at offset, inside the header; nothing otherwise.
std::optional<std::span<const std::uint8_t>> ParadoxHeader::textAt(std::size_t offset,
                                                                   std::size_t longest) const
{
    if (offset >= m_headerSize)
        return std::nullopt;
    const auto slot = m_view.getBytes(offset, std::min(longest, m_headerSize - offset));
    const auto nul = std::find(slot.begin(), slot.end(), std::uint8_t{0});
    const auto text = slot.first(static_cast<std::size_t>(nul - slot.begin()));
    if (nul == slot.end() || controlCharacterIn(text))
        return std::nullopt;
    return text;
}

void ParadoxHeader::readFacts()
{
    m_checksum = checksumFor(m_view, m_version);
    TableFacts& facts = m_facts;
    facts.format = "Paradox";
    facts.version = m_version.words;
    facts.versionByte = m_id.versionId;
    facts.level = m_version.level;
    facts.codePage = m_codePage.codePage;
    facts.codePageName = codePageName(facts.codePage);
    facts.codePageSource = m_codePage.source;
    facts.recordCount = m_view.get32(RecordCountOffset);
    facts.recordLength = m_view.get16(RecordSizeOffset);
    facts.headerLength = static_cast<std::uint32_t>(m_headerSize);
    facts.fileSize = m_fileSize;
    facts.keyed = m_id.fileType == KeyedTable;
    facts.keyFields = m_view.get16(KeyFieldCountOffset);
    facts.blockSizeKiB = m_id.blockSize;
    const std::uint8_t sortOrder = m_view.get8(SortOrderOffset);
    facts.sortOrder = sortOrder;
    facts.isProtected = m_checksum != 0;

    // From version 4 on the sort order's own name follows the field numbers.
    const auto stored = m_version.extendedHeader
                            ? textAt(m_namesEnd + FieldNumberBytes * m_fieldCount, MaxSortOrderName)
                            : std::nullopt;
    if (stored && !stored->empty())
        facts.sortOrderName.assign(stored->begin(), stored->end());
    else if (const SortOrder* known = sortOrderFor(sortOrder))
        facts.sortOrderName = known->name;

    if (const auto name = textAt(m_namesStart - m_version.tableNameBytes, m_version.tableNameBytes))
        facts.storedTableName = NameDecoder(m_codePage.codePage).decode(*name);

    if (m_blobs) {
        facts.memo.expected = true;
        facts.memo.extension = "MB";
    }
    if (facts.keyed) {
        facts.index.expected = true;
        facts.index.extension = "PX";
    }
}

} // namespace

std::size_t paradoxHeaderBytes(ByteView first)
{
    if (first.size() < CommonHeaderEnd)
        return 0;
    const Identity id = identityOf(first);
    if ((id.fileType != KeyedTable && id.fileType != UnkeyedTable) || !versionFor(id.versionId) ||
        !validBlockSize(id.blockSize))
        return 0;
    return first.u16le(HeaderSizeOffset).value_or(0);
}

Bid paradoxBid(const FileStart& file)
{
    TableRead table;
    ParadoxHeader header(file, table);
    return header.readFixedHeader() && header.readFieldTypes() && header.checkTypesKnown() &&
                   header.readNames()
               ? Bid::Marked
               : Bid::None;
}

TableRead readParadox(const FileStart& file)
{
    TableRead table;
    ParadoxHeader header(file, table);
    if (!header.readFixedHeader() || !header.readFieldTypes() || !header.readNames()) {
        const Refusal& refusal = header.refusal();
        throw EngineError(refusal.status, std::string(file.bytes.file()), refusal.offset,
                          refusal.message);
    }
    header.readFacts();
    return table;
}

} // namespace tabledoc::data

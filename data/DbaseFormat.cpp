// dBase header reader. Every xBase dialect it knows keeps a fixed header at the start of the
// file (32 bytes; 68 for dBase 7, which adds the language driver's name), then one descriptor
// per field (32 bytes; 48 for dBase 7), then a 0x0D terminator, then whatever the dialect
// keeps before the records (the Visual FoxPro backlink, the dBase 7 field properties). The
// header length at offset 8 says where the records start; the record length at 10 counts the
// deletion flag plus every field's bytes. Both are cross-checked against the descriptors, so
// that the field list reported is one the header itself confirms.
//
// The header is read in named steps (DbaseHeader), each of which either does its part or
// says why the header is refused. The reader takes the steps and throws the refusal; the
// detector takes the same steps and the checks a file of another name must pass besides,
// and bids only when none refuses.
#include "ByteView.h"
#include "CodePage.h"
#include "Engine.h"
#include "FieldNames.h"
#include "Formats.h"
#include "InPlace.h"
#include "Messages.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tabledoc::data {

namespace {

// The year of a header's last update: writers keep it as years since 1900 or as its last two
// digits, so a byte below 80 is 2000 and later, 80 to 99 is 1980 to 1999, and 100 and above
// is 1900 plus the byte.
unsigned lastUpdateYear(unsigned yearByte)
{
    return yearByte < 80 ? 2000 + yearByte : 1900 + yearByte;
}

// The date of the last update as the header keeps it; nothing when the bytes name no real day.
std::optional<CalendarDate> calendarDate(unsigned yearByte, unsigned month, unsigned day)
{
    if (month < 1 || month > 12 || day < 1)
        return std::nullopt;
    const unsigned year = lastUpdateYear(yearByte);
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    constexpr unsigned Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const unsigned last = month == 2 && leap ? 29 : Days[month - 1];
    if (day > last)
        return std::nullopt;
    return CalendarDate{static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month),
                        static_cast<std::uint8_t>(day)};
}

// Fixed header.
constexpr std::size_t VersionOffset = 0;
constexpr std::size_t LastUpdateOffset = 1;      // year, month, day
constexpr std::size_t RecordCountOffset = 4;     // as the header states it
constexpr std::size_t HeaderLengthOffset = 8;    // where the first record starts
constexpr std::size_t RecordLengthOffset = 10;   // deletion flag + all field bytes
constexpr std::size_t EncryptionOffset = 15;     // dBase IV: 1 when the data is encrypted
constexpr std::size_t TableFlagsOffset = 28;     // bit 0: a production .MDX or structural .CDX
constexpr std::size_t LanguageDriverOffset = 29; // LDID: the code page of data and names
constexpr std::size_t Level7DriverNameOffset = 32;
constexpr std::size_t Level7DriverNameSize = 32;

constexpr std::uint8_t ProductionIndexFlag = 0x01;
constexpr std::uint8_t EncryptedMark = 0x01;

constexpr std::uint8_t Terminator = 0x0D;
// What a damaged or missing terminator leaves in its place: a line-end conversion turns 0x0D
// into 0x0A, and some writers leave the byte zero.
constexpr std::uint8_t LineFeed = 0x0A;
constexpr std::uint8_t Nul = 0x00;

constexpr std::size_t BytesPerUnitOfDecimals = 256; // Clipper's high byte of a C length
constexpr std::size_t BacklinkSize = 263; // Visual FoxPro: the .DBC path after the terminator

// Visual FoxPro field flags.
constexpr std::uint8_t SystemColumnFlag = 0x01; // such as _NullFlags, which the user never sees
constexpr std::uint8_t NullableFlag = 0x02;
constexpr std::uint8_t BinaryFlag = 0x04;
constexpr std::uint8_t AutoincrementFlag = 0x08;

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
    std::size_t maxFields;      // of the reported fields
    bool visualFoxPro;          // field flags, hidden system columns, B as a double
    const char* indexExtension; // of the production or structural index
};

constexpr Dialect DbaseIII{"dBase III",          3,     &ThirtyTwoByteLayout,
                           HeaderBoundMaxFields, false, "MDX"};
constexpr Dialect DbaseIV{"dBase IV", 4,    &ThirtyTwoByteLayout, DbaseIVAndFoxProMaxFields,
                          false,      "MDX"};
constexpr Dialect FoxBase{"FoxBASE", 3,    &ThirtyTwoByteLayout, DbaseIVAndFoxProMaxFields,
                          false,     "CDX"};
constexpr Dialect FoxPro{"FoxPro 2", 4,    &ThirtyTwoByteLayout, DbaseIVAndFoxProMaxFields,
                         false,      "CDX"};
constexpr Dialect VisualObjects{"CA-Visual Objects",  3,     &ThirtyTwoByteLayout,
                                HeaderBoundMaxFields, false, "MDX"};
constexpr Dialect HiPerSix{"HiPer-SIx",          3,     &ThirtyTwoByteLayout,
                           HeaderBoundMaxFields, false, "CDX"};
constexpr Dialect VisualFoxPro{"Visual FoxPro",           5,    &ThirtyTwoByteLayout,
                               DbaseIVAndFoxProMaxFields, true, "CDX"};
constexpr Dialect Level7{"dBase 7", 7, &Level7Layout, Level7MaxFields, false, "MDX"};

// Whole version bytes, as the writers use them; the bit fields of the dBase 7 document do
// not describe the other vendors' values.
struct Version
{
    std::uint8_t byte;
    const Dialect* dialect;
    const char* words;
    const char* memoExtension;
};

constexpr Version Versions[] = {
    {0x02, &FoxBase, "FoxBASE", "FPT"},    // dBase II uses the same byte with another layout
    {0x03, &DbaseIII, "dBase III", "DBT"}, // also dBase IV/V, FoxBASE+, FoxPro, Clipper
    {0x04, &Level7, "dBase 7", "DBT"},
    {0x06, &HiPerSix, "HiPer-SIx", "DBT"}, // encrypted tables: the header stays readable
    {0x07, &VisualObjects, "CA-Visual Objects", "DBT"},
    {0x30, &VisualFoxPro, "Visual FoxPro", "FPT"},
    {0x31, &VisualFoxPro, "Visual FoxPro with autoincrement", "FPT"},
    {0x32, &VisualFoxPro, "Visual FoxPro with varchar", "FPT"},
    {0x43, &DbaseIV, "dBase IV SQL table", "DBT"},
    {0x63, &DbaseIV, "dBase IV SQL table", "DBT"}, // its system file
    {0x83, &DbaseIII, "dBase III with memo", "DBT"},
    {0x86, &HiPerSix, "HiPer-SIx", "DBT"},
    {0x87, &VisualObjects, "CA-Visual Objects", "DBT"},
    {0x8B, &DbaseIV, "dBase IV", "DBT"},
    {0x8C, &Level7, "dBase 7", "DBT"},
    {0xCB, &DbaseIV, "dBase IV SQL table", "DBT"},
    {0xE5, &HiPerSix, "HiPer-SIx", "SMT"},
    {0xE6, &HiPerSix, "HiPer-SIx", "SMT"},
    {0xF5, &FoxPro, "FoxPro 2", "FPT"},
    {0xF6, &HiPerSix, "HiPer-SIx", "FPT"},
    {0xFB, &FoxBase, "FoxBASE", "FPT"},
};

const Version* versionFor(std::uint8_t byte)
{
    for (const Version& v : Versions)
        if (v.byte == byte)
            return &v;
    return nullptr;
}

// The native types: the logical type, whether the decimals byte means decimals, whether a
// C-style length may carry a high byte in the decimals byte, whether the memo file holds it.
enum class DecimalsRule : std::uint8_t
{
    Ignored,
    Scale,
};

enum class SizeRule : std::uint8_t
{
    Length,
    LengthAndHighByte, // Clipper, FoxPro, Harbour: + 256 x decimals, where the record says so
};

struct DbaseType
{
    std::uint8_t letter;
    std::string_view name;
    LogicalType logical;
    DecimalsRule decimals;
    SizeRule size;
    bool memo;
};

constexpr DbaseType DbaseTypes[] = {
    {'C', "Character", fldZSTRING, DecimalsRule::Ignored, SizeRule::LengthAndHighByte, false},
    {'V', "Varchar", fldZSTRING, DecimalsRule::Ignored, SizeRule::Length, false},
    {'N', "Numeric", fldFLOAT, DecimalsRule::Scale, SizeRule::Length, false},
    {'F', "Float", fldFLOAT, DecimalsRule::Scale, SizeRule::Length, false},
    {'Y', "Currency", fldFLOAT, DecimalsRule::Scale, SizeRule::Length, false},
    {'O', "Double", fldFLOAT, DecimalsRule::Scale, SizeRule::Length, false},
    {'D', "Date", fldDATE, DecimalsRule::Ignored, SizeRule::Length, false},
    {'L', "Logical", fldBOOL, DecimalsRule::Ignored, SizeRule::Length, false},
    {'M', "Memo", fldBLOB, DecimalsRule::Ignored, SizeRule::Length, true},
    {'G', "General", fldBLOB, DecimalsRule::Ignored, SizeRule::Length, true},
    {'P', "Picture", fldBLOB, DecimalsRule::Ignored, SizeRule::Length, true},
    {'W', "Blob", fldBLOB, DecimalsRule::Ignored, SizeRule::Length, true},
    {'B', "Binary", fldBLOB, DecimalsRule::Ignored, SizeRule::Length, true}, // dBase 5 and 7
    {'T', "DateTime", fldTIMESTAMP, DecimalsRule::Ignored, SizeRule::Length, false},
    {'@', "Timestamp", fldTIMESTAMP, DecimalsRule::Ignored, SizeRule::Length, false},
    {'I', "Integer", fldINT32, DecimalsRule::Ignored, SizeRule::Length, false},
    {'+', "Autoincrement", fldINT32, DecimalsRule::Ignored, SizeRule::Length, false},
    {'Q', "Varbinary", fldVARBYTES, DecimalsRule::Ignored, SizeRule::Length, false},
    {'0', "Null flags", fldUNKNOWN, DecimalsRule::Ignored, SizeRule::Length, false},
    // Harbour's own types, which no other engine reads.
    {'2', "Short integer", fldUNKNOWN, DecimalsRule::Ignored, SizeRule::Length, false},
    {'4', "Long integer", fldUNKNOWN, DecimalsRule::Ignored, SizeRule::Length, false},
    {'8', "Double", fldUNKNOWN, DecimalsRule::Ignored, SizeRule::Length, false},
    {'=', "Modification time", fldUNKNOWN, DecimalsRule::Ignored, SizeRule::Length, false},
    {'^', "Row version", fldUNKNOWN, DecimalsRule::Ignored, SizeRule::Length, false},
};

// Visual FoxPro's B is a double; elsewhere a 10-byte binary memo, which an 8-byte field
// cannot be.
constexpr DbaseType FoxProDouble{'B',  "Double", fldFLOAT, DecimalsRule::Scale, SizeRule::Length,
                                 false};
constexpr DbaseType UnknownType{
    0, "Unknown", fldUNKNOWN, DecimalsRule::Ignored, SizeRule::Length, false};

constexpr auto DbaseTypeFor = [] {
    std::array<const DbaseType*, 256> types{};
    types.fill(&UnknownType);
    for (const DbaseType& type : DbaseTypes)
        types[type.letter] = &type;
    return types;
}();

const DbaseType& dbaseType(std::uint8_t letter, std::uint8_t length, bool visualFoxPro)
{
    if (letter == 'B' && (visualFoxPro || length == 8))
        return FoxProDouble;
    return *DbaseTypeFor[letter];
}

// A letter is written as itself where it is printable, else as its code.
constexpr auto TypeCodes = [] {
    std::array<std::string_view, 256> codes{};
    for (std::size_t letter = 0; letter < codes.size(); ++letter)
        codes[letter] =
            typeCodeText(static_cast<std::uint8_t>(letter),
                         letter > 0x20 && letter < 0x7F ? static_cast<char>(letter) : '\0');
    return codes;
}();

std::string_view typeCode(std::uint8_t letter)
{
    return TypeCodes[letter];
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

struct CodePageChoice
{
    unsigned codePage;
    CodePageSource source;
    std::optional<unsigned> undecodable; // what the header names, when the engine cannot read it
};

// Why a header is refused, as the reader throws it.
struct Refusal
{
    Status status;
    std::optional<std::size_t> offset;
    std::string message;
};

struct DescriptorList
{
    std::size_t count = 0;
    std::optional<std::size_t> terminatorAt;
    std::size_t end = 0;  // where the list ends: the terminator or what stands in its place
    bool scanned = false; // false: taken from the header length, no earlier terminator sought
};

// The steps of reading one header, each returning whether it could do its part; when one
// could not, refusal() says why.
class DbaseHeader
{
public:
    /// The steps fill facts.
    DbaseHeader(const FileStart& file, TableFacts& facts)
        : m_view(file.bytes), m_fileSize(file.fileSize), m_facts(facts)
    {
    }

    bool readVersion();
    bool readFixedHeader();
    bool findDescriptors();
    bool readFields();
    bool checkSizes();
    bool checkNames();
    /// What a file of another name must show besides.
    bool checkEvidence();
    void widenLengths();
    void readFacts();

    const Refusal& refusal() const { return m_refusal; }
    bool isVersion(std::uint8_t byte) const
    {
        return m_version != nullptr && m_version->byte == byte;
    }

private:
    bool refuse(Status status, std::optional<std::size_t> offset, std::string message)
    {
        m_refusal = {status, offset, std::move(message)};
        return false;
    }
    std::span<const std::uint8_t> descriptor(std::size_t field) const
    {
        return m_view.getBytes(m_layout->fixedHeaderSize + field * m_layout->descriptorSize,
                               m_layout->descriptorSize);
    }
    std::size_t descriptorAt(std::size_t field) const
    {
        return m_layout->fixedHeaderSize + field * m_layout->descriptorSize;
    }
    CodePageChoice codePage() const;
    std::optional<std::size_t> firstEmptyField(bool extended) const;
    std::size_t extendedSum() const;
    void readFieldFlags();
    void walkFields();
    template <const Layout& layout>
    void walkFieldsOf();

    ByteView m_view;
    std::uint64_t m_fileSize;
    Refusal m_refusal{};
    const Version* m_version = nullptr;
    const Dialect* m_dialect = nullptr;
    const Layout* m_layout = nullptr;
    std::size_t m_available = 0; // header bytes read, never more than the file holds
    std::size_t m_headerLength = 0;
    std::size_t m_recordLength = 0;
    DescriptorList m_list;
    CodePageChoice m_codePage{};
    // What the walk over the descriptors learns.
    std::size_t m_plainSum = 1; // the deletion flag
    std::size_t m_visible = 0;
    bool m_needsMemo = false;
    bool m_anyEmpty = false;   // a field of length 0
    bool m_anyBadName = false; // a name that is empty or holds a control character
    // What the cross-check of the sizes decides.
    bool m_extended = false; // C lengths carry a high byte in their decimals byte
    std::size_t m_sum = 0;
    TableFacts& m_facts;
};

bool DbaseHeader::readVersion()
{
    if (m_view.size() == 0 || m_fileSize == 0)
        return refuse(Status::FileTooShort, std::nullopt, "is empty");
    const std::uint8_t byte = m_view.get8(VersionOffset);
    m_version = versionFor(byte);
    if (m_version == nullptr)
        return refuse(Status::UnknownVersion, VersionOffset,
                      "the version byte " + hexByte(byte) + " is not that of a known dBase table");
    m_dialect = m_version->dialect;
    m_layout = m_dialect->layout;
    return true;
}

bool DbaseHeader::readFixedHeader()
{
    m_available = static_cast<std::size_t>(std::min<std::uint64_t>(m_view.size(), m_fileSize));
    if (m_available < m_layout->fixedHeaderSize)
        return refuse(Status::FileTooShort, std::nullopt,
                      "is " + number(m_available) + " bytes long, shorter than the " +
                          number(m_layout->fixedHeaderSize) + "-byte header of a " +
                          m_dialect->name + " table");
    m_headerLength = m_view.get16(HeaderLengthOffset);
    m_recordLength = m_view.get16(RecordLengthOffset);
    if (m_headerLength < m_layout->fixedHeaderSize)
        return refuse(Status::DamagedHeader, HeaderLengthOffset,
                      "the header length " + number(m_headerLength) + " is shorter than the " +
                          number(m_layout->fixedHeaderSize) + "-byte fixed header of a " +
                          m_dialect->name + " table");
    if (m_headerLength > m_fileSize)
        return refuse(Status::FileTooShort, HeaderLengthOffset,
                      "the header length " + number(m_headerLength) +
                          " runs past the end of the file (" + number(m_fileSize) + " bytes)");
    return true;
}

// Nearly every header ends its list where its length says: one byte after the last
// descriptor, or before the backlink of a Visual FoxPro table. An earlier terminator is then
// found by the walk over the names, which sees the first byte of every name: a terminator
// there is a control character, and the list is looked for again from its start.
bool DbaseHeader::findDescriptors()
{
    const std::size_t start = m_layout->fixedHeaderSize;
    const std::size_t descriptorSize = m_layout->descriptorSize;
    if (!m_list.scanned) {
        const std::size_t trailer = m_dialect->visualFoxPro ? BacklinkSize : 0;
        if (m_headerLength <= m_available && m_headerLength >= start + 1 + trailer) {
            const std::size_t at = m_headerLength - 1 - trailer;
            if ((at - start) % descriptorSize == 0 && m_view.get8(at) == Terminator) {
                m_list = {(at - start) / descriptorSize, at, at, false};
                return true;
            }
        }
    }
    // Descriptors are read only where both the header length and the bytes read hold them
    // whole, so their number is bounded by what was read.
    const std::size_t end = std::min(m_headerLength, m_available);
    const std::size_t count = end > start ? (end - start) / descriptorSize : 0;
    for (std::size_t i = 0; i < count; ++i)
        if (m_view.get8(descriptorAt(i)) == Terminator) {
            m_list = {i, descriptorAt(i), descriptorAt(i), true};
            return true;
        }
    // The terminator may also stand where too few bytes are left for a whole descriptor.
    const std::size_t off = descriptorAt(count);
    if (off < end && m_view.get8(off) == Terminator) {
        m_list = {count, off, off, true};
        return true;
    }
    if (m_available < m_headerLength)
        return refuse(Status::FileTooShort, off,
                      "the field descriptors are cut off: only " + number(m_available) +
                          " of the " + number(m_headerLength) + " header bytes could be read");
    // Without a terminator the list ends where one should have been: at a slot a line-end
    // conversion or a careless writer left as 0x0A or 0x00, else where the header ends.
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t first = m_view.get8(descriptorAt(i));
        if (first == LineFeed || first == Nul) {
            m_list = {i, std::nullopt, descriptorAt(i), true};
            return true;
        }
    }
    m_list = {count, std::nullopt, off, true};
    return true;
}

CodePageChoice DbaseHeader::codePage() const
{
    std::optional<unsigned> stated;
    CodePageSource source = CodePageSource::LanguageDriver;
    if (m_layout == &Level7Layout) {
        stated =
            codePageForDriverName(m_view.getBytes(Level7DriverNameOffset, Level7DriverNameSize));
        source = CodePageSource::DriverName;
    }
    if (!stated) {
        stated = codePageForLanguageDriver(m_view.get8(LanguageDriverOffset));
        source = CodePageSource::LanguageDriver;
    }
    if (!stated)
        return {DefaultCodePage, CodePageSource::Default, std::nullopt};
    // Names in a code page the engine cannot decode are read as the default one, so that is
    // the page they were decoded from.
    if (!codePageKnown(*stated))
        return {DefaultCodePage, CodePageSource::Default, stated};
    return {*stated, source, std::nullopt};
}

// Sizes are the plain lengths until the record length has told whether C lengths carry a
// high byte (widenLengths). Each layout of descriptors has a walk of its own, its offsets
// fixed.
void DbaseHeader::walkFields()
{
    if (m_layout == &Level7Layout)
        walkFieldsOf<Level7Layout>();
    else
        walkFieldsOf<ThirtyTwoByteLayout>();
    if (m_dialect->visualFoxPro)
        readFieldFlags();
}

// Visual FoxPro's own flags: nullable, binary, an autoincrementing integer, and the hidden
// system columns, which are not numbered. Most fields have none, and keep what the walk made.
void DbaseHeader::readFieldFlags()
{
    const Layout& layout = *m_layout;
    const std::uint8_t* descriptor =
        m_view.getBytes(layout.fixedHeaderSize, m_list.count * layout.descriptorSize).data();
    std::size_t hidden = 0;
    for (std::size_t i = 0; i < m_list.count; ++i, descriptor += layout.descriptorSize) {
        const std::uint8_t stated = descriptor[*layout.flagsOffset];
        if (stated == 0 && hidden == 0)
            continue;
        FieldFacts& field = m_facts.fields[i];
        field.nullable = (stated & NullableFlag) != 0;
        field.binary = (stated & BinaryFlag) != 0;
        field.system = (stated & SystemColumnFlag) != 0;
        field.autoincrement |= field.nativeCode == 'I' && (stated & AutoincrementFlag) != 0;
        hidden += field.system ? 1 : 0;
        field.number = field.system ? std::uint16_t{0} : static_cast<std::uint16_t>(i + 1 - hidden);
    }
    m_visible = m_list.count - hidden;
}

template <const Layout& layout>
void DbaseHeader::walkFieldsOf()
{
    const bool visualFoxPro = m_dialect->visualFoxPro;
    const std::size_t count = m_list.count;
    const NameDecoder decoder(m_codePage.codePage);
    const std::uint8_t* descriptor =
        m_view.getBytes(layout.fixedHeaderSize, count * layout.descriptorSize).data();
    // Summed here and kept when the walk is done.
    std::size_t plainSum = 1; // the deletion flag
    bool needsMemo = false;
    bool anyEmpty = false;
    bool anyBadName = false;
    std::vector<FieldFacts>& fields = m_facts.fields;
    fields.clear();
    fields.reserve(count);
    for (std::size_t i = 0; i < count; ++i, descriptor += layout.descriptorSize) {
        const std::uint8_t letter = descriptor[layout.typeOffset];
        const std::uint8_t length = descriptor[layout.lengthOffset];
        const std::uint8_t decimalsByte = descriptor[layout.decimalsOffset];
        const DbaseType& type = dbaseType(letter, length, visualFoxPro);
        const StoredName name = storedNameIn(std::span(descriptor, layout.nameSize), true);
        const bool badName = name.bytes.empty() || name.control;

        // Every member given, in the order FieldFacts declares them, so that the record is
        // made once where it stays.
        FieldFacts& field = emplaceRecord(
            fields,
            static_cast<std::uint16_t>(i + 1),                                     // number
            type.logical,                                                          // logicalType
            length,                                                                // size
            type.decimals == DecimalsRule::Scale ? decimalsByte : std::uint8_t{0}, // decimals
            static_cast<std::uint16_t>(plainSum), // offset, after the deletion flag
            letter,                               // nativeCode
            "",                                   // name, set below
            typeCode(letter),                     // nativeType
            type.name,                            // nativeTypeName
            false,                                // nullable: Visual FoxPro's flags
            false,                                // binary: are read after the walk
            false,                                // system
            letter == '+',                        // autoincrement, or an I by its flag
            false);                               // key
        if (!badName)
            writeFieldName(field.name, name, decoder);

        plainSum += length;
        needsMemo |= type.memo;
        anyEmpty |= length == 0;
        anyBadName |= badName;
    }
    m_plainSum = plainSum;
    m_visible = count;
    m_needsMemo = needsMemo;
    m_anyEmpty = anyEmpty;
    m_anyBadName = anyBadName;
}

// The fields in one walk, each written where it stays. A bad name in a list taken from the
// header length may be an earlier terminator: the list is then looked for from its start.
bool DbaseHeader::readFields()
{
    m_codePage = codePage();
    walkFields();
    if (m_anyBadName && !m_list.scanned) {
        m_list.scanned = true;
        if (!findDescriptors())
            return false;
        walkFields();
    }
    return true;
}

// The bytes of a record where every C-style length carries a high byte in its decimals byte.
std::size_t DbaseHeader::extendedSum() const
{
    const Layout& layout = *m_layout;
    std::size_t sum = 1; // the deletion flag
    for (std::size_t i = 0; i < m_list.count; ++i) {
        const std::span<const std::uint8_t> d = descriptor(i);
        const std::uint8_t length = d[layout.lengthOffset];
        sum += length;
        if (dbaseType(d[layout.typeOffset], length, m_dialect->visualFoxPro).size ==
            SizeRule::LengthAndHighByte)
            sum += BytesPerUnitOfDecimals * d[layout.decimalsOffset];
    }
    return sum;
}

// The first field without bytes; with extended lengths, the first without them even where
// the high byte is read.
std::optional<std::size_t> DbaseHeader::firstEmptyField(bool extended) const
{
    const Layout& layout = *m_layout;
    for (std::size_t i = 0; i < m_list.count; ++i) {
        const std::span<const std::uint8_t> d = descriptor(i);
        const std::uint8_t length = d[layout.lengthOffset];
        const bool highByte =
            dbaseType(d[layout.typeOffset], length, m_dialect->visualFoxPro).size ==
            SizeRule::LengthAndHighByte;
        if (length == 0 && !(extended && highByte && d[layout.decimalsOffset] != 0))
            return i;
    }
    return std::nullopt;
}

bool DbaseHeader::checkSizes()
{
    const Dialect& dialect = *m_dialect;
    if (m_visible > dialect.maxFields) {
        const auto& fields = m_facts.fields;
        const auto beyond = std::find_if(fields.begin(), fields.end(), [&](const FieldFacts& f) {
            return f.number == dialect.maxFields + 1;
        });
        return refuse(Status::DamagedHeader,
                      descriptorAt(static_cast<std::size_t>(beyond - fields.begin())),
                      "the header lists " + number(m_visible) + " fields, more than the " +
                          number(dialect.maxFields) + " a " + dialect.name + " table can have");
    }
    // Clipper, FoxPro and Harbour keep the high byte of a long C field's length in its
    // decimals byte, but other writers put a display hint there: only the record length can
    // tell which.
    m_extended = m_plainSum != m_recordLength && extendedSum() == m_recordLength;
    m_sum = m_extended ? static_cast<std::size_t>(m_recordLength) : m_plainSum;
    // A field without bytes is what a stray byte in place of the terminator leaves.
    if (m_anyEmpty)
        if (const auto empty = firstEmptyField(m_extended))
            return refuse(Status::DamagedHeader, descriptorAt(*empty) + m_layout->lengthOffset,
                          "field " + number(*empty + 1) + " has the length 0");
    if (!m_list.terminatorAt && m_sum != m_recordLength)
        return refuse(Status::DamagedHeader, m_list.end,
                      "no terminator (0x0D) ends the field descriptors, and the " +
                          number(m_list.count) + " found add up to " + number(m_sum) +
                          " bytes per record where the header says " + number(m_recordLength));
    // Fewer bytes than the record holds are padding real writers leave; more is damage.
    if (m_sum > m_recordLength)
        return refuse(Status::DamagedHeader, RecordLengthOffset,
                      "the fields add up to " + number(m_sum) +
                          " bytes per record, more than the " + number(m_recordLength) +
                          " the header says a record holds");
    return true;
}

bool DbaseHeader::checkNames()
{
    if (!m_anyBadName)
        return true;
    for (std::size_t field = 0; field < m_list.count; ++field) {
        const std::size_t at = descriptorAt(field);
        const std::span<const std::uint8_t> name =
            storedNameIn(descriptor(field).first(m_layout->nameSize), true).bytes;
        if (name.empty())
            return refuse(Status::DamagedHeader, at, "field " + number(field + 1) + " has no name");
        if (const auto control = controlCharacterIn(name))
            return refuse(Status::DamagedHeader, at,
                          "the name of field " + number(field + 1) +
                              " holds the control character " + hexByte(*control));
    }
    return refuse(Status::DamagedHeader, m_layout->fixedHeaderSize, "a field name is damaged");
}

// What a file of another name must show before it is taken for a table: every one of these
// holds for the real tables of every dialect, and hardly any for a text file.
bool DbaseHeader::checkEvidence()
{
    const auto refuseAs = [this](const std::string& why) {
        return refuse(Status::UnknownFormat, std::nullopt, "is not clearly a dBase table: " + why);
    };
    const unsigned year = m_view.get8(LastUpdateOffset);
    const unsigned month = m_view.get8(LastUpdateOffset + 1);
    const unsigned day = m_view.get8(LastUpdateOffset + 2);
    if (!calendarDate(year, month, day) && (year | month | day) != 0)
        return refuseAs("its date of last update is no date");
    if (m_sum != m_recordLength)
        return refuseAs("its fields do not add up to its record length");
    // After the list: the terminator, an old writer's extra NUL, the backlink a FoxPro
    // writer adds, or the dBase 7 field properties.
    const std::size_t after = m_headerLength - m_list.end;
    const bool fits = m_layout == &Level7Layout || after <= 2 ||
                      (after >= BacklinkSize && after <= BacklinkSize + 2);
    if (!fits || (m_dialect->visualFoxPro && after != 0 && after < BacklinkSize))
        return refuseAs("its header length does not fit its " + number(m_list.count) + " fields");
    for (std::size_t i = 0; i < m_list.count; ++i) {
        const std::uint8_t type = descriptor(i)[m_layout->typeOffset];
        if (type <= 0x20 || type >= 0x7F)
            return refuseAs("field " + number(i + 1) + " has no type letter");
    }
    return true;
}

// Where the record length shows that C lengths carry a high byte, the sizes and offsets the
// walk took from the plain lengths are widened.
void DbaseHeader::widenLengths()
{
    if (!m_extended)
        return;
    const Layout& layout = *m_layout;
    std::uint32_t recordOffset = 1;
    for (std::size_t i = 0; i < m_list.count; ++i) {
        const std::span<const std::uint8_t> d = descriptor(i);
        FieldFacts& field = m_facts.fields[i];
        if (dbaseType(d[layout.typeOffset], d[layout.lengthOffset], m_dialect->visualFoxPro).size ==
            SizeRule::LengthAndHighByte)
            field.size = static_cast<std::uint16_t>(field.size + BytesPerUnitOfDecimals *
                                                                     d[layout.decimalsOffset]);
        field.offset = static_cast<std::uint16_t>(recordOffset);
        recordOffset += field.size;
    }
}

void DbaseHeader::readFacts()
{
    const Dialect& dialect = *m_dialect;
    const Version& version = *m_version;
    TableFacts& facts = m_facts;
    facts.format = "dBase";
    facts.version = m_extended && m_layout == &ThirtyTwoByteLayout &&
                            (&dialect == &DbaseIII || &dialect == &VisualObjects)
                        ? "Clipper"
                        : version.words;
    facts.versionByte = version.byte;
    facts.level = dialect.level;
    facts.codePage = m_codePage.codePage;
    facts.codePageName = codePageName(facts.codePage);
    facts.codePageSource = m_codePage.source;
    if (m_codePage.undecodable)
        facts.notes.push_back("the header names code page " + number(*m_codePage.undecodable) +
                              ", which the engine cannot decode; the names were read as " +
                              codePageName(DefaultCodePage));

    facts.recordCount = m_view.get32(RecordCountOffset);
    facts.recordLength = static_cast<std::uint32_t>(m_recordLength);
    facts.headerLength = static_cast<std::uint32_t>(m_headerLength);
    facts.fileSize = m_fileSize;
    const std::uint64_t data = m_fileSize - m_headerLength;
    const std::uint64_t stated = std::uint64_t{facts.recordCount} * m_recordLength;
    // An end-of-file byte 0x1A may follow the last record.
    if (data != stated && data != stated + 1 && m_recordLength > 0) {
        facts.recordsInFile = data / m_recordLength;
        const std::uint64_t rest = data % m_recordLength;
        std::string note = "the header says " + number(facts.recordCount) +
                           (facts.recordCount == 1 ? " record" : " records") + ", the file holds " +
                           number(*facts.recordsInFile);
        if (rest > 1)
            note += " and " + number(rest) + " bytes more";
        facts.notes.push_back(note);
    }

    const unsigned year = m_view.get8(LastUpdateOffset);
    const unsigned month = m_view.get8(LastUpdateOffset + 1);
    const unsigned day = m_view.get8(LastUpdateOffset + 2);
    facts.lastUpdate = calendarDate(year, month, day);
    if (!facts.lastUpdate && (year | month | day) != 0)
        facts.notes.push_back("the date of the last update (" + number(lastUpdateYear(year)) + "-" +
                              number(month) + "-" + number(day) + ") is no real date");

    facts.unusedRecordBytes = static_cast<std::uint32_t>(m_recordLength - m_sum);
    if (facts.unusedRecordBytes > 0)
        facts.notes.push_back("the fields leave " + number(facts.unusedRecordBytes) +
                              (facts.unusedRecordBytes == 1 ? " byte" : " bytes") +
                              " of each record unused");

    if (m_needsMemo) {
        facts.memo.expected = true;
        facts.memo.extension = version.memoExtension;
    }
    facts.productionIndex = (m_view.get8(TableFlagsOffset) & ProductionIndexFlag) != 0;
    if (facts.productionIndex) {
        facts.index.expected = true;
        facts.index.extension = dialect.indexExtension;
    }
    facts.encrypted = m_view.get8(EncryptionOffset) == EncryptedMark &&
                      (&dialect == &DbaseIV || &dialect == &DbaseIII);

    // The backlink: the database container's path, NUL-padded; all zero for a free table.
    const auto& terminator = m_list.terminatorAt;
    if (dialect.visualFoxPro && terminator && m_view.has(*terminator + 1, BacklinkSize) &&
        m_headerLength >= *terminator + 1 + BacklinkSize) {
        const auto backlink = m_view.getBytes(*terminator + 1, BacklinkSize);
        const auto end = std::find(backlink.begin(), backlink.end(), Nul);
        const auto path = backlink.first(static_cast<std::size_t>(end - backlink.begin()));
        if (!path.empty() && !controlCharacterIn(path))
            facts.databaseContainer = NameDecoder(m_codePage.codePage).decode(path);
    }
}

// The steps every header takes, reader and detector alike.
bool readStructure(DbaseHeader& header)
{
    return header.readVersion() && header.readFixedHeader() && header.findDescriptors() &&
           header.readFields() && header.checkSizes();
}

} // namespace

std::size_t dbaseHeaderBytes(ByteView first)
{
    const auto version = first.u8(VersionOffset);
    const auto headerLength = first.u16le(HeaderLengthOffset);
    if (!version || !headerLength)
        return first.size();
    const Version* v = versionFor(*version);
    if (v == nullptr)
        return first.size();
    std::size_t wanted = std::max<std::size_t>(*headerLength, v->dialect->layout->fixedHeaderSize);
    if (*version == 0x02)
        wanted = std::max(wanted, Dbase2HeaderSize);
    return wanted;
}

Bid dbaseBid(const FileStart& file)
{
    TableFacts facts;
    DbaseHeader header(file, facts);
    return readStructure(header) && header.checkEvidence() && header.checkNames() ? Bid::Marked
                                                                                  : Bid::None;
}

TableRead readDbase(const FileStart& file)
{
    TableRead read;
    DbaseHeader header(file, read.facts);
    const std::string_view path = file.bytes.file();
    if (!readStructure(header) || !header.checkNames()) {
        // FoxBASE's version byte begins dBase II headers too, which this engine does not read.
        if (header.isVersion(0x02) && isDbase2Header(file.bytes))
            failAt(Status::UnknownVersion, path, VersionOffset,
                   "the version byte 0x02 begins a dBase II header (16-byte field descriptors), "
                   "a format this engine does not read");
        const Refusal& refusal = header.refusal();
        throw EngineError(refusal.status, std::string(path), refusal.offset, refusal.message);
    }
    header.widenLengths();
    header.readFacts();
    return read;
}

} // namespace tabledoc::data

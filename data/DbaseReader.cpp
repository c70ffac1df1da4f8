// dBase header reader. Every xBase dialect it knows keeps a fixed header at the start of the
// file (32 bytes; 68 for dBase 7, which adds the language driver's name), then one descriptor
// per field (32 bytes; 48 for dBase 7), then a 0x0D terminator, then whatever the dialect
// keeps before the records (the Visual FoxPro backlink, the dBase 7 field properties). The
// header length at offset 8 says where the records start; the record length at 10 counts the
// deletion flag plus every field's bytes. Both are cross-checked against the descriptors, so
// that the field list reported is one the header itself confirms.
//
// The reader goes in steps: the fixed header, the descriptors and the end of their list, the
// cross-checks of the sizes, the fields, and the facts.
#include "HeaderBytes.h"
#include "Readers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace tabledoc::data {

namespace {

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

template <bool VisualFoxPro>
const DbaseType& dbaseType(std::uint8_t letter, std::uint8_t length)
{
    if (letter == 'B' && (VisualFoxPro || length == 8))
        return FoxProDouble;
    return *DbaseTypeFor[letter];
}

// What the walk over the fields needs of a type, by letter, in one entry: looked up through
// a pointer, each field waited for two loads in a row.
struct TypeEntry
{
    const NativeTypeTexts* texts;
    std::uint16_t logical;
    std::uint8_t decimalsMask; // 0xFF where the decimals byte means decimals
    std::uint8_t highByteMask; // 0xFF where a C length may carry a high byte
    bool memo;
    std::uint8_t flags;
    std::uint8_t statedFlags; // the StoredField flags a Visual FoxPro field may state
};

// A letter is written as itself where it is printable, else as its code.
constexpr NativeTypeTexts textsFor(const DbaseType& type, std::uint8_t letter)
{
    return nativeTypeTexts(
        letter, letter > 0x20 && letter < 0x7F ? static_cast<char>(letter) : '\0', type.name);
}

constexpr auto TypeTexts = [] {
    std::array<NativeTypeTexts, 256> texts{};
    for (std::size_t letter = 0; letter < texts.size(); ++letter)
        texts[letter] = textsFor(*DbaseTypeFor[letter], static_cast<std::uint8_t>(letter));
    return texts;
}();

constexpr NativeTypeTexts FoxProDoubleTexts = textsFor(FoxProDouble, 'B');

constexpr TypeEntry entryFor(const DbaseType& type, std::uint8_t letter,
                             const NativeTypeTexts& texts)
{
    return {
        &texts,
        static_cast<std::uint16_t>(type.logical),
        static_cast<std::uint8_t>(type.decimals == DecimalsRule::Scale ? 0xFF : 0),
        static_cast<std::uint8_t>(type.size == SizeRule::LengthAndHighByte ? 0xFF : 0),
        type.memo,
        static_cast<std::uint8_t>(letter == '+' ? StoredField::Autoincrement : 0),
        // Only an integer counts up by itself.
        static_cast<std::uint8_t>(letter == 'I' ? 0xFF : ~StoredField::Autoincrement),
    };
}

// A Visual FoxPro field's own flags byte, its four low bits, as StoredField flags.
constexpr auto StatedFlags = [] {
    std::array<std::uint8_t, 16> flags{};
    for (unsigned stated = 0; stated < flags.size(); ++stated)
        flags[stated] = static_cast<std::uint8_t>(
            ((stated & SystemColumnFlag) != 0 ? StoredField::System : 0) |
            ((stated & NullableFlag) != 0 ? StoredField::Nullable : 0) |
            ((stated & BinaryFlag) != 0 ? StoredField::Binary : 0) |
            ((stated & AutoincrementFlag) != 0 ? StoredField::Autoincrement : 0));
    return flags;
}();

constexpr auto TypeEntries = [] {
    std::array<TypeEntry, 256> entries{};
    for (std::size_t letter = 0; letter < entries.size(); ++letter)
        entries[letter] =
            entryFor(*DbaseTypeFor[letter], static_cast<std::uint8_t>(letter), TypeTexts[letter]);
    return entries;
}();

constexpr TypeEntry FoxProDoubleEntry = entryFor(FoxProDouble, 'B', FoxProDoubleTexts);

template <bool VisualFoxPro>
const TypeEntry& typeEntry(std::uint8_t letter, std::uint8_t length)
{
    if (letter == 'B' && (VisualFoxPro || length == 8))
        return FoxProDoubleEntry;
    return TypeEntries[letter];
}

const DbaseType& dbaseType(std::uint8_t letter, std::uint8_t length, const Dialect& dialect)
{
    return dialect.visualFoxPro ? dbaseType<true>(letter, length)
                                : dbaseType<false>(letter, length);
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

CodePageChoice codePageOf(const HeaderBytes& header, const Dialect& dialect)
{
    std::optional<unsigned> stated;
    CodePageSource source = CodePageSource::LanguageDriver;
    if (dialect.layout == &Level7Layout) {
        stated = codePageForDriverName(header.bytes(Level7DriverNameOffset, Level7DriverNameSize));
        source = CodePageSource::DriverName;
    }
    if (!stated) {
        stated = codePageForLanguageDriver(header.u8(LanguageDriverOffset));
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

struct FixedHeader
{
    std::size_t available; // header bytes read, never more than the file holds
    std::size_t headerLength;
    std::size_t recordLength;
};

FixedHeader readFixedHeader(const HeaderBytes& header, std::uint64_t fileSize,
                            const Dialect& dialect)
{
    const Layout& layout = *dialect.layout;
    const std::string& path = header.path();
    const std::size_t available =
        static_cast<std::size_t>(std::min<std::uint64_t>(header.size(), fileSize));
    if (available < layout.fixedHeaderSize)
        fail(Status::FileTooShort, path,
             "is " + number(available) + " bytes long, shorter than the " +
                 number(layout.fixedHeaderSize) + "-byte header of a " + dialect.name + " table");
    const std::size_t headerLength = header.u16(HeaderLengthOffset);
    if (headerLength < layout.fixedHeaderSize)
        failAt(Status::DamagedHeader, path, HeaderLengthOffset,
               "the header length " + number(headerLength) + " is shorter than the " +
                   number(layout.fixedHeaderSize) + "-byte fixed header of a " + dialect.name +
                   " table");
    if (headerLength > fileSize)
        failAt(Status::FileTooShort, path, HeaderLengthOffset,
               "the header length " + number(headerLength) + " runs past the end of the file (" +
                   number(fileSize) + " bytes)");
    return {available, headerLength, header.u16(RecordLengthOffset)};
}

struct DescriptorList
{
    std::size_t count;
    std::optional<std::size_t> terminatorAt;
    std::size_t end;     // where the list ends: the terminator or what stands in its place
    bool scanned = true; // false: taken from the header length, no earlier terminator sought
};

// Nearly every header ends its list where its length says: one byte after the last
// descriptor, or before the backlink of a Visual FoxPro table. An earlier terminator is then
// left to the walk over the names, which sees the first byte of every name: a terminator
// there is a control character, and the list is looked for again (findDescriptors).
std::optional<DescriptorList> descriptorsByLength(const HeaderBytes& header,
                                                  const FixedHeader& fixed, const Layout& layout,
                                                  std::size_t trailer)
{
    const std::size_t start = layout.fixedHeaderSize;
    if (fixed.headerLength > fixed.available || fixed.headerLength < start + 1 + trailer)
        return std::nullopt;
    const std::size_t at = fixed.headerLength - 1 - trailer;
    if ((at - start) % layout.descriptorSize != 0 || header.u8(at) != Terminator)
        return std::nullopt;
    return DescriptorList{(at - start) / layout.descriptorSize, at, at, false};
}

// Descriptors are read only where both the header length and the bytes read hold them
// whole, so their number is bounded by what was read.
DescriptorList findDescriptors(const HeaderBytes& header, const FixedHeader& fixed,
                               const Layout& layout)
{
    const std::size_t end = std::min(fixed.headerLength, fixed.available);
    const std::uint8_t* bytes = header.bytes(0, end).data();
    const std::size_t start = layout.fixedHeaderSize;
    const std::size_t count = end > start ? (end - start) / layout.descriptorSize : 0;
    for (std::size_t i = 0; i < count; ++i)
        if (bytes[start + i * layout.descriptorSize] == Terminator)
            return {i, start + i * layout.descriptorSize, start + i * layout.descriptorSize};
    // The terminator may also stand where too few bytes are left for a whole descriptor.
    const std::size_t off = start + count * layout.descriptorSize;
    if (off < end && bytes[off] == Terminator)
        return {count, off, off};
    if (fixed.available < fixed.headerLength)
        failAt(Status::FileTooShort, header.path(), off,
               "the field descriptors are cut off: only " + number(fixed.available) + " of the " +
                   number(fixed.headerLength) + " header bytes could be read");
    // Without a terminator the list ends where one should have been: at a slot a line-end
    // conversion or a careless writer left as 0x0A or 0x00, else where the header ends.
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = layout.fixedHeaderSize + i * layout.descriptorSize;
        const std::uint8_t first = header.u8(at);
        if (first == LineFeed || first == Nul)
            return {i, std::nullopt, at};
    }
    return {count, std::nullopt, off};
}

struct Sizes
{
    bool extended; // C lengths carry a high byte in their decimals byte
    std::size_t sum;
    std::size_t visible;
};

// The descriptors as one checked span: the loops below walk it with the layout's constant
// offsets, as they run once per field of every table opened.
const std::uint8_t* descriptorBytes(const HeaderBytes& header, const Layout& layout,
                                    const DescriptorList& list)
{
    return header.bytes(layout.fixedHeaderSize, list.count * layout.descriptorSize).data();
}

template <const Layout& L>
std::uint8_t flagsAt(const std::uint8_t* d)
{
    if constexpr (L.flagsOffset.has_value())
        return d[*L.flagsOffset];
    return 0;
}

// What one walk over the descriptors learns. Faults are only noted, so that the sizes, which
// say most about a damaged list, are judged first, and the walk stays short.
struct Walk
{
    std::size_t plainSum = 1; // the deletion flag
    std::size_t extendedSum = 1;
    std::size_t visible = 0;
    bool needsMemo = false;
    bool anyEmpty = false;   // a field of length 0
    bool anyBadName = false; // a name that is empty or holds a control character
};

// A name that is not plain ASCII: decoded, or, where it is empty or holds a control
// character, left for the refusal after the walk. Kept out of line, so that the walk's
// plain names pay nothing for it.
template <const Layout& L>
[[gnu::noinline]] bool readOtherName(const std::uint8_t* d, std::size_t at,
                                     const NameDecoder& decoder, NameWriter& names,
                                     StoredField& stored)
{
    const ScannedName name = scanNameSlot<L.nameSize>(d, true);
    if (name.bytes.empty() || name.hasControl()) {
        NameWriter::keep(0, 0, stored);
        return false;
    }
    names.write(decoder, name, at, stored);
    return true;
}

// The fields in one walk: their sizes summed for the cross-checks, each field written where
// it stays, a plain name left where the header keeps it. Sizes are the plain lengths until
// the record length has told whether C lengths carry a high byte (see widenLengths). Kept out
// of line: inlined into the reader, its counters lived on the stack.
template <const Layout& L, bool VisualFoxPro>
[[gnu::noinline]] Walk readFields(const HeaderBytes& header, const DescriptorList& list,
                                  const NameDecoder& decoder, TableDescription& description)
{
    const std::uint8_t* all = descriptorBytes(header, L, list);
    const std::size_t count = list.count;
    description.storedFields.resize(count);
    StoredField* out = description.storedFields.data();
    NameWriter names(description.names, count * L.nameSize, readableBytes(header));
    // One counter for both sums, so that it stays in a register: from bit 0 the plain
    // lengths, from bit 20 the high bytes that C lengths may carry. At most 2046 descriptors
    // fit a 16-bit header length, so the first never reaches the second.
    constexpr unsigned HighBytesAt = 20;
    constexpr std::uint64_t Field = (std::uint64_t{1} << HighBytesAt) - 1;
    static_assert(HeaderBoundMaxFields * 255 <= Field);
    std::uint64_t sums = 0;
    bool memo = false;
    std::uint8_t shortest = 0xFF;
    std::uint16_t reported = 0;
    bool anyBadName = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* d = all + i * L.descriptorSize;
        const std::uint8_t letter = d[L.typeOffset];
        const std::uint8_t length = d[L.lengthOffset];
        const std::uint8_t decimalsByte = d[L.decimalsOffset];
        const TypeEntry& type = typeEntry<VisualFoxPro>(letter, length);

        StoredField& stored = out[i];
        // after the deletion flag; 16 bits hold every offset a record of 16-bit length has
        stored.offset = static_cast<std::uint16_t>(1 + (sums & Field));
        sums += length | (std::uint64_t{static_cast<std::uint8_t>(decimalsByte & type.highByteMask)}
                          << HighBytesAt);
        memo |= type.memo;
        shortest = std::min(shortest, length);
        stored.texts = type.texts;
        stored.size = length;
        stored.nativeCode = letter;
        stored.logicalType = type.logical;
        stored.decimals = decimalsByte & type.decimalsMask;
        if constexpr (VisualFoxPro) {
            const std::uint8_t stated = flagsAt<L>(d);
            const bool hidden = (stated & SystemColumnFlag) != 0;
            stored.flags = static_cast<std::uint8_t>(
                type.flags | (StatedFlags[stated & 0x0FU] & type.statedFlags));
            reported = static_cast<std::uint16_t>(reported + !hidden);
            stored.number = hidden ? 0 : reported;
        } else {
            stored.flags = type.flags;
            stored.number = static_cast<std::uint16_t>(i + 1);
        }
        const std::size_t at = L.fixedHeaderSize + i * L.descriptorSize;
        if (const std::size_t plain = plainNameLength<L.nameSize>(d); plain > 0) [[likely]]
            NameWriter::keep(at, plain, stored);
        else
            anyBadName |= !readOtherName<L>(d, at, decoder, names, stored);
    }
    if constexpr (!VisualFoxPro)
        reported = static_cast<std::uint16_t>(count);
    description.props.iFields = reported;
    const std::size_t plainSum = 1 + (sums & Field);
    const std::size_t extendedSum =
        plainSum + BytesPerUnitOfDecimals * ((sums >> HighBytesAt) & Field);
    return {plainSum, extendedSum, reported, memo, shortest == 0, anyBadName};
}

Walk readFields(const HeaderBytes& header, const DescriptorList& list, const Dialect& dialect,
                const NameDecoder& decoder, TableDescription& description)
{
    if (dialect.layout == &Level7Layout)
        return readFields<Level7Layout, false>(header, list, decoder, description);
    if (dialect.visualFoxPro)
        return readFields<ThirtyTwoByteLayout, true>(header, list, decoder, description);
    return readFields<ThirtyTwoByteLayout, false>(header, list, decoder, description);
}

// Where the record length shows that C lengths carry a high byte, the sizes and offsets the
// walk took from the plain lengths are widened.
void widenLengths(const HeaderBytes& header, const DescriptorList& list, const Dialect& dialect,
                  TableDescription& description)
{
    const Layout& layout = *dialect.layout;
    const std::uint8_t* all = descriptorBytes(header, layout, list);
    std::uint32_t recordOffset = 1;
    for (std::size_t i = 0; i < list.count; ++i) {
        const std::uint8_t* d = all + i * layout.descriptorSize;
        StoredField& stored = description.storedFields[i];
        if (dbaseType(d[layout.typeOffset], d[layout.lengthOffset], dialect).size ==
            SizeRule::LengthAndHighByte)
            stored.size = static_cast<std::uint16_t>(stored.size + BytesPerUnitOfDecimals *
                                                                       d[layout.decimalsOffset]);
        stored.offset = static_cast<std::uint16_t>(recordOffset);
        recordOffset += stored.size;
    }
}

// The first field without bytes; with extended lengths, the first without them even where
// the high byte is read.
std::optional<std::size_t> firstEmptyField(const HeaderBytes& header, const DescriptorList& list,
                                           const Dialect& dialect, bool extended)
{
    const Layout& layout = *dialect.layout;
    const std::uint8_t* all = descriptorBytes(header, layout, list);
    for (std::size_t i = 0; i < list.count; ++i) {
        const std::uint8_t* d = all + i * layout.descriptorSize;
        const std::uint8_t length = d[layout.lengthOffset];
        const bool highByte =
            dbaseType(d[layout.typeOffset], length, dialect).size == SizeRule::LengthAndHighByte;
        if (length == 0 && !(extended && highByte && d[layout.decimalsOffset] != 0))
            return i;
    }
    return std::nullopt;
}

Sizes checkSizes(const HeaderBytes& header, const FixedHeader& fixed, const DescriptorList& list,
                 const Dialect& dialect, const Walk& walk, const TableDescription& description)
{
    const std::string& path = header.path();
    const Layout& layout = *dialect.layout;
    if (walk.visible > dialect.maxFields) {
        const auto& fields = description.storedFields;
        const auto beyond = std::find_if(fields.begin(), fields.end(), [&](const StoredField& f) {
            return f.number == dialect.maxFields + 1;
        });
        const auto field = static_cast<std::size_t>(beyond - fields.begin());
        failAt(Status::DamagedHeader, path, layout.fixedHeaderSize + field * layout.descriptorSize,
               "the header lists " + number(walk.visible) + " fields, more than the " +
                   number(dialect.maxFields) + " a " + dialect.name + " table can have");
    }

    // Clipper, FoxPro and Harbour keep the high byte of a long C field's length in its
    // decimals byte, but other writers put a display hint there: only the record length can
    // tell which.
    const bool extended =
        walk.plainSum != fixed.recordLength && walk.extendedSum == fixed.recordLength;
    const std::size_t sum = extended ? walk.extendedSum : walk.plainSum;
    // A field without bytes is what a stray byte in place of the terminator leaves.
    if (walk.anyEmpty)
        if (const auto empty = firstEmptyField(header, list, dialect, extended))
            failAt(Status::DamagedHeader, path,
                   layout.fixedHeaderSize + *empty * layout.descriptorSize + layout.lengthOffset,
                   "field " + number(*empty + 1) + " has the length 0");
    if (!list.terminatorAt && sum != fixed.recordLength)
        failAt(Status::DamagedHeader, path, list.end,
               "no terminator (0x0D) ends the field descriptors, and the " + number(list.count) +
                   " found add up to " + number(sum) + " bytes per record where the header says " +
                   number(fixed.recordLength));
    // Fewer bytes than the record holds are padding real writers leave; more is damage.
    if (sum > fixed.recordLength)
        failAt(Status::DamagedHeader, path, RecordLengthOffset,
               "the fields add up to " + number(sum) + " bytes per record, more than the " +
                   number(fixed.recordLength) + " the header says a record holds");
    return {extended, sum, walk.visible};
}

[[noreturn]] void failOnName(const HeaderBytes& header, const DescriptorList& list,
                             const Layout& layout)
{
    for (std::size_t field = 0; field < list.count; ++field) {
        const std::size_t at = layout.fixedHeaderSize + field * layout.descriptorSize;
        const ScannedName name = scanName(header.bytes(at, layout.nameSize), true);
        if (name.bytes.empty())
            failAt(Status::DamagedHeader, header.path(), at,
                   "field " + number(field + 1) + " has no name");
        if (const auto control = controlCharacterIn(name.bytes))
            failAt(Status::DamagedHeader, header.path(), at,
                   "the name of field " + number(field + 1) + " holds the control character " +
                       hexByte(*control));
    }
    failAt(Status::DamagedHeader, header.path(), layout.fixedHeaderSize, "a field name is damaged");
}

// What a file of another name must show before it is taken for a table: every one of these
// holds for the real tables of every dialect, and hardly any for a text file.
void checkEvidence(const HeaderBytes& header, const FixedHeader& fixed, const DescriptorList& list,
                   const Sizes& sizes, const Dialect& dialect)
{
    const std::string& path = header.path();
    const auto refuse = [&](const std::string& why) {
        fail(Status::UnknownFormat, path, "is not clearly a dBase table: " + why);
    };
    const unsigned year = header.u8(LastUpdateOffset);
    const unsigned month = header.u8(LastUpdateOffset + 1);
    const unsigned day = header.u8(LastUpdateOffset + 2);
    if (!calendarDate(year, month, day) && (year | month | day) != 0)
        refuse("its date of last update is no date");
    if (sizes.sum != fixed.recordLength)
        refuse("its fields do not add up to its record length");
    // After the list: the terminator, an old writer's extra NUL, the backlink a FoxPro
    // writer adds, or the dBase 7 field properties.
    const std::size_t after = fixed.headerLength - list.end;
    const bool fits = dialect.layout == &Level7Layout || after <= 2 ||
                      (after >= BacklinkSize && after <= BacklinkSize + 2);
    if (!fits || (dialect.visualFoxPro && after != 0 && after < BacklinkSize))
        refuse("its header length does not fit its " + number(list.count) + " fields");
    const Layout& layout = *dialect.layout;
    const std::uint8_t* all = descriptorBytes(header, layout, list);
    for (std::size_t i = 0; i < list.count; ++i) {
        const std::uint8_t type = all[i * layout.descriptorSize + layout.typeOffset];
        if (type <= 0x20 || type >= 0x7F)
            refuse("field " + number(i + 1) + " has no type letter");
    }
}

void readFacts(const HeaderBytes& header, std::uint64_t fileSize, const FixedHeader& fixed,
               const DescriptorList& list, const Sizes& sizes, const Version& version,
               const CodePageChoice& codePage, const NameDecoder& decoder,
               TableDescription& description)
{
    const Dialect& dialect = *version.dialect;
    TableFacts& facts = description.facts;
    facts.format = "dBase";
    facts.version = sizes.extended && dialect.layout == &ThirtyTwoByteLayout &&
                            (&dialect == &DbaseIII || &dialect == &VisualObjects)
                        ? "Clipper"
                        : version.words;
    facts.versionByte = version.byte;
    facts.codePage = codePage.codePage;
    facts.codePageSource = codePage.source;
    if (codePage.undecodable)
        facts.notes.push_back("the header names code page " + number(*codePage.undecodable) +
                              ", which the engine cannot decode; the names were read as " +
                              codePageName(DefaultCodePage));

    facts.recordCount = header.u32(RecordCountOffset);
    facts.recordLength = static_cast<std::uint32_t>(fixed.recordLength);
    facts.headerLength = static_cast<std::uint32_t>(fixed.headerLength);
    facts.fileSize = fileSize;
    const std::uint64_t data = fileSize - fixed.headerLength;
    const std::uint64_t stated = std::uint64_t{facts.recordCount} * fixed.recordLength;
    // An end-of-file byte 0x1A may follow the last record.
    if (data != stated && data != stated + 1 && fixed.recordLength > 0) {
        facts.recordsInFile = data / fixed.recordLength;
        const std::uint64_t rest = data % fixed.recordLength;
        std::string note = "the header says " + number(facts.recordCount) +
                           (facts.recordCount == 1 ? " record" : " records") + ", the file holds " +
                           number(*facts.recordsInFile);
        if (rest > 1)
            note += " and " + number(rest) + " bytes more";
        facts.notes.push_back(note);
    }

    const unsigned year = header.u8(LastUpdateOffset);
    const unsigned month = header.u8(LastUpdateOffset + 1);
    const unsigned day = header.u8(LastUpdateOffset + 2);
    facts.lastUpdate = calendarDate(year, month, day);
    if (!facts.lastUpdate && (year | month | day) != 0)
        facts.notes.push_back("the date of the last update (" + number(lastUpdateYear(year)) + "-" +
                              number(month) + "-" + number(day) + ") is no real date");

    facts.unusedRecordBytes = static_cast<std::uint32_t>(fixed.recordLength - sizes.sum);
    if (facts.unusedRecordBytes > 0)
        facts.notes.push_back("the fields leave " + number(facts.unusedRecordBytes) +
                              (facts.unusedRecordBytes == 1 ? " byte" : " bytes") +
                              " of each record unused");

    facts.productionIndex = (header.u8(TableFlagsOffset) & ProductionIndexFlag) != 0;
    if (facts.productionIndex)
        description.indexExtension = dialect.indexExtension;
    facts.encrypted = header.u8(EncryptionOffset) == EncryptedMark &&
                      (&dialect == &DbaseIV || &dialect == &DbaseIII);

    // The backlink: the database container's path, NUL-padded; all zero for a free table.
    if (dialect.visualFoxPro && list.terminatorAt &&
        header.has(*list.terminatorAt + 1, BacklinkSize) &&
        fixed.headerLength >= *list.terminatorAt + 1 + BacklinkSize) {
        const auto backlink = header.bytes(*list.terminatorAt + 1, BacklinkSize);
        const auto end = std::find(backlink.begin(), backlink.end(), Nul);
        const auto path = backlink.first(static_cast<std::size_t>(end - backlink.begin()));
        if (!path.empty() && !controlCharacterIn(path))
            facts.databaseContainer = decoder.decode(path);
    }
}

TableDescription readTable(const HeaderBytes& header, std::uint64_t fileSize,
                           const Version& version, Evidence evidence, Descriptors descriptors)
{
    const Dialect& dialect = *version.dialect;
    const FixedHeader fixed = readFixedHeader(header, fileSize, dialect);
    const std::size_t trailer = dialect.visualFoxPro ? BacklinkSize : 0;
    const auto byLength = descriptorsByLength(header, fixed, *dialect.layout, trailer);
    DescriptorList list = byLength ? *byLength : findDescriptors(header, fixed, *dialect.layout);
    const CodePageChoice codePage = codePageOf(header, dialect);
    const NameDecoder decoder(codePage.codePage);
    TableDescription description;
    Walk walk = readFields(header, list, dialect, decoder, description);
    if (walk.anyBadName && !list.scanned) {
        list = findDescriptors(header, fixed, *dialect.layout);
        walk = readFields(header, list, dialect, decoder, description);
    }
    const Sizes sizes = checkSizes(header, fixed, list, dialect, walk, description);
    if (evidence == Evidence::Strict)
        checkEvidence(header, fixed, list, sizes, dialect);
    if (walk.anyBadName)
        failOnName(header, list, *dialect.layout);
    if (sizes.extended)
        widenLengths(header, list, dialect, description);

    description.props.iRecBufSize = static_cast<std::uint16_t>(fixed.recordLength);
    description.props.iTblLevel = dialect.level;
    description.props.iCodePage = static_cast<std::uint16_t>(codePage.codePage);
    std::strcpy(description.props.szTableType, "DBASE");
    if (walk.needsMemo)
        description.memoExtension = version.memoExtension;
    description.header = keepHeader(header, dialect.layout->fixedHeaderSize +
                                                list.count * dialect.layout->descriptorSize);
    readFacts(header, fileSize, fixed, list, sizes, version, codePage, decoder, description);
    if (descriptors == Descriptors::Filled)
        fillFieldDescs(description);
    return description;
}

} // namespace

std::size_t dbaseHeaderLength(ByteView prefix)
{
    const auto version = prefix.u8(VersionOffset);
    const auto headerLength = prefix.u16le(HeaderLengthOffset);
    if (!version || !headerLength)
        return prefix.size();
    const Version* v = versionFor(*version);
    if (v == nullptr)
        return prefix.size();
    std::size_t wanted = std::max<std::size_t>(*headerLength, v->dialect->layout->fixedHeaderSize);
    if (*version == 0x02)
        wanted = std::max(wanted, Dbase2HeaderSize);
    return wanted;
}

TableDescription readDbaseHeader(ByteView view, std::uint64_t fileSize, const std::string& path,
                                 Evidence evidence, Descriptors descriptors,
                                 const std::shared_ptr<const std::uint8_t[]>* buffer)
{
    const HeaderBytes header(view, path, buffer);
    if (view.size() == 0 || fileSize == 0)
        fail(Status::FileTooShort, path, "is empty");
    const std::uint8_t byte = header.u8(VersionOffset);
    const Version* version = versionFor(byte);
    if (version == nullptr)
        failAt(Status::UnknownVersion, path, VersionOffset,
               "the version byte " + hexByte(byte) + " is not that of a known dBase table");
    if (byte != 0x02)
        return readTable(header, fileSize, *version, evidence, descriptors);
    try {
        return readTable(header, fileSize, *version, evidence, descriptors);
    } catch (const EngineError&) {
        if (isDbase2Header(view))
            failAt(Status::UnknownVersion, path, VersionOffset,
                   "the version byte 0x02 begins a dBase II header (16-byte field descriptors), "
                   "a format this engine does not read");
        throw;
    }
}

} // namespace tabledoc::data

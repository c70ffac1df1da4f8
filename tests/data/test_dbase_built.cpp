// The dBase reader on headers built byte by byte: the dialects, types, code pages and damage
// that no writer at hand produces.
#include "CodePage.h"
#include "DbaseBuilder.h"
#include "DescribedTable.h"
#include "Formats.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tabledoc::data {
namespace {

using test::DbaseBuilder;

const std::string Path = "/tables/built.dbf";

TableDescription describe(const std::vector<std::uint8_t>& bytes)
{
    return readDbaseHeader(ByteView(bytes), bytes.size(), Path);
}

TableDescription describe(const DbaseBuilder& builder)
{
    return describe(builder.bytes());
}

// The status of the refusal, and its message.
std::pair<Status, std::string> refusal(const std::vector<std::uint8_t>& bytes,
                                       std::uint64_t fileSize)
{
    try {
        readDbaseHeader(ByteView(bytes), fileSize, Path);
    } catch (const EngineError& e) {
        return {e.status(), e.what()};
    }
    return {Status::Ok, "read without complaint"};
}

std::pair<Status, std::string> refusal(const DbaseBuilder& builder)
{
    const auto bytes = builder.bytes();
    return refusal(bytes, bytes.size());
}

TEST(DbaseBuilt, MapsEachNativeTypeToItsLogicalTypeAndDecimals)
{
    struct Case
    {
        std::uint8_t version;
        char letter;
        std::uint8_t length;
        std::uint8_t decimals;
        std::uint16_t type;
        std::int16_t units2;
    };
    const Case cases[] = {
        {0x03, 'C', 20, 0, fldZSTRING, 0},
        {0x03, 'N', 10, 2, fldFLOAT, 2},
        {0x8B, 'F', 20, 18, fldFLOAT, 18},
        {0x03, 'D', 8, 0, fldDATE, 0},
        {0x03, 'L', 1, 0, fldBOOL, 0},
        {0x83, 'M', 10, 0, fldBLOB, 0},
        {0xF5, 'G', 10, 0, fldBLOB, 0},
        {0xF5, 'P', 10, 0, fldBLOB, 0},
        {0x32, 'W', 4, 0, fldBLOB, 0},
        // B is a binary memo in dBase 5/7 and a double in Visual FoxPro.
        {0x8B, 'B', 10, 3, fldBLOB, 0},
        {0x8C, 'B', 10, 0, fldBLOB, 0},
        {0x30, 'B', 8, 4, fldFLOAT, 4},
        {0x30, 'Y', 8, 4, fldFLOAT, 4},
        {0x30, 'T', 8, 0, fldTIMESTAMP, 0},
        {0x8C, '@', 8, 0, fldTIMESTAMP, 0},
        {0x30, 'I', 4, 0, fldINT32, 0},
        {0x8C, '+', 4, 0, fldINT32, 0},
        {0x8C, 'O', 8, 5, fldFLOAT, 5},
        {0x32, 'V', 10, 0, fldZSTRING, 0},
        {0x32, 'Q', 10, 0, fldVARBYTES, 0},
        // Decimals on a type without a scale mean nothing.
        {0x03, 'C', 10, 0, fldZSTRING, 0},
        {0x30, 'I', 4, 2, fldINT32, 0},
        // Unknown letters are still described, as unknown.
        {0x03, 'X', 5, 1, fldUNKNOWN, 0},
        {0x31, '7', 8, 0, fldUNKNOWN, 0},
        {0x30, '0', 1, 0, fldUNKNOWN, 0}, // a _NullFlags-like column without the system flag
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("version ") + std::to_string(c.version) + " type " + c.letter);
        const auto table = describe(DbaseBuilder(c.version)
                                        .field("FIRST", 'C', 3)
                                        .field("THE_FIELD", c.letter, c.length, c.decimals));
        ASSERT_EQ(table.fields.size(), 2U);
        const FLDDesc& f = table.fields[1];
        EXPECT_STREQ(f.szName, "THE_FIELD");
        EXPECT_EQ(f.iFldType, c.type);
        EXPECT_EQ(f.iUnits1, c.length);
        EXPECT_EQ(f.iUnits2, c.units2);
        EXPECT_EQ(f.iNativeType, static_cast<std::uint8_t>(c.letter));
        EXPECT_EQ(f.iOffset, 4U);
    }
}

TEST(DbaseBuilt, AcceptsEveryKnownVersionByteAndNamesTheOthers)
{
    const std::pair<std::uint8_t, std::uint16_t> known[] = {
        {0x02, 3}, {0x03, 3}, {0x83, 3}, {0x07, 3}, {0x87, 3}, {0xE5, 3}, {0x06, 3},
        {0x86, 3}, {0xE6, 3}, {0xF6, 3}, {0xFB, 3}, {0x8B, 4}, {0xCB, 4}, {0x43, 4},
        {0x63, 4}, {0xF5, 4}, {0x30, 5}, {0x31, 5}, {0x32, 5}, {0x04, 7}, {0x8C, 7},
    };
    for (const auto& [version, level] : known) {
        SCOPED_TRACE(version);
        const auto table = describe(DbaseBuilder(version).field("ID", 'N', 5));
        EXPECT_EQ(table.props.iTblLevel, level);
        EXPECT_EQ(table.props.iFields, 1U);
        EXPECT_STREQ(table.props.szTableType, "DBASE");
        EXPECT_FALSE(table.props.bProtected);
    }
    const std::pair<std::uint8_t, const char*> unknown[] = {
        {0x00, "0x00"}, {0x01, "0x01"}, {0x05, "0x05"}, {0x7B, "0x7B"},
        {0x8E, "0x8E"}, {0xEB, "0xEB"}, {0xFF, "0xFF"}, {0x41, "0x41"},
    };
    for (const auto& [version, text] : unknown) {
        const auto [status, message] = refusal(DbaseBuilder(version).field("ID", 'N', 5));
        EXPECT_EQ(status, Status::UnknownVersion) << message;
        EXPECT_NE(message.find(text), std::string::npos) << message;
        EXPECT_NE(message.find(Path), std::string::npos) << message;
    }
}

TEST(DbaseBuilt, DecodesNamesFromTheLanguageDriverByte)
{
    struct Case
    {
        std::uint8_t ldid;
        std::uint16_t codePage;
        const char* name; // "\xC0" "BC" as that code page reads it
    };
    const Case cases[] = {
        {0x00, 437, "\u2514BC"}, // nothing said
        {0x01, 437, "\u2514BC"},  {0x02, 850, "\u2514BC"},
        {0x03, 1252, "\u00C0BC"}, {0x57, 1252, "\u00C0BC"},
        {0x26, 866, "\u2514BC"},  {0x65, 866, "\u2514BC"}, // the value the lists disagree on
        {0xC9, 1251, "\u0410BC"}, {0xC8, 1250, "\u0154BC"},
        {0xF0, 437, "\u2514BC"}, // unknown: the default
        {0x69, 437, "\u2514BC"}, // Mazovia, which the C library cannot convert
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ldid);
        const auto table = describe(DbaseBuilder(0x03).languageDriver(c.ldid).field("\xC0"
                                                                                    "BC",
                                                                                    'C', 1));
        EXPECT_EQ(table.props.iCodePage, c.codePage);
        EXPECT_STREQ(table.fields.at(0).szName, c.name);
    }
    // Chinese GBK: two bytes a character.
    const auto gbk =
        describe(DbaseBuilder(0x30).languageDriver(0x7A).field("\xB1\xE0\xBA\xC5", 'C', 4));
    EXPECT_EQ(gbk.props.iCodePage, 936U);
    EXPECT_STREQ(gbk.fields.at(0).szName, "\u7F16\u53F7");
}

TEST(DbaseBuilt, ReadsLevel7WithItsDriverNameAndPropertiesArea)
{
    struct Case
    {
        const char* driverName;
        std::uint8_t ldid;
        std::uint16_t codePage;
    };
    const Case cases[] = {
        {"DBWINUS0", 0, 1252}, {"DBWINWE0", 0x02, 1252}, // the name wins over the byte
        {"DB866RU0", 0, 866},  {"DB437US0", 0x03, 437},  {"DB1251RU", 0, 1251},
        {"DB0", 0x57, 1252},   {"", 0xC9, 1251}, // no usable name: the byte decides
        {"PARADOX", 0, 437},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driverName);
        const auto table = describe(DbaseBuilder(0x8C)
                                        .driverName(c.driverName)
                                        .languageDriver(c.ldid)
                                        .field("Item ID", '+', 4)
                                        .field("A name of thirty-one characters", 'C', 40)
                                        .field("Price", 'O', 8, 2)
                                        .trailer(512, 0x1A)
                                        .records(98));
        EXPECT_EQ(table.props.iCodePage, c.codePage);
        EXPECT_EQ(table.props.iTblLevel, 7U);
        ASSERT_EQ(table.fields.size(), 3U);
        EXPECT_STREQ(table.fields[0].szName, "Item ID");
        EXPECT_EQ(table.fields[0].iFldType, fldINT32);
        EXPECT_STREQ(table.fields[1].szName, "A name of thirty-one characters");
        EXPECT_EQ(table.fields[1].iUnits1, 40);
        EXPECT_EQ(table.fields[2].iUnits2, 2);
        EXPECT_EQ(table.fields[2].iOffset, 45U);
        EXPECT_EQ(table.props.iRecBufSize, 53U);
    }
    // A name that fills its 32-byte slot keeps all of it.
    const std::string full(32, 'N');
    const auto table = describe(DbaseBuilder(0x04).field(full, 'C', 1));
    EXPECT_EQ(table.fields.at(0).szName, full);
}

TEST(DbaseBuilt, CutsNamesAtTheirFirstNulAndDropsTrailingBlanks)
{
    const auto table = describe(DbaseBuilder(0x03)
                                    .field("ELEVENCHARS", 'C', 1)
                                    .field(std::string("SHORT\0GARBAGE", 11), 'C', 1)
                                    .field("PADDED   ", 'C', 1)
                                    .field(" LEADING", 'C', 1));
    ASSERT_EQ(table.fields.size(), 4U);
    EXPECT_STREQ(table.fields[0].szName, "ELEVENCHARS");
    EXPECT_STREQ(table.fields[1].szName, "SHORT");
    EXPECT_STREQ(table.fields[2].szName, "PADDED");
    EXPECT_STREQ(table.fields[3].szName, " LEADING");
}

TEST(DbaseBuilt, AcceptsEveryTerminatorTheLengthsConfirm)
{
    struct Case
    {
        const char* what;
        std::uint8_t version;
        std::vector<std::uint8_t> terminator;
        std::size_t trailer;
    };
    const Case cases[] = {
        {"0D", 0x03, {0x0D}, 0},
        {"0D 00, as old dBase III writers left it", 0x03, {0x0D, 0x00}, 0},
        {"0A after a line-end conversion", 0x03, {0x0A}, 0},
        {"00 in place of the terminator", 0x03, {0x00}, 0},
        {"none at all", 0x03, {}, 0},
        {"0A before a Visual FoxPro backlink", 0x30, {0x0A}, 263},
        {"00 before a Visual FoxPro backlink", 0x30, {0x00}, 263},
        {"0A before the dBase 7 properties", 0x8C, {0x0A}, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto table = describe(DbaseBuilder(c.version)
                                        .field("NAME", 'C', 20)
                                        .field("QTY", 'N', 5)
                                        .terminator(c.terminator)
                                        .trailer(c.trailer)
                                        .records(26));
        ASSERT_EQ(table.fields.size(), 2U);
        EXPECT_STREQ(table.fields[1].szName, "QTY");
        EXPECT_EQ(table.props.iRecBufSize, 26U);
    }
}

// A list ends at its first terminator, even where the header length runs on to another:
// what lies between is no field, though it looks like one whose bytes the record lacks.
TEST(DbaseBuilt, EndsTheListAtTheFirstTerminator)
{
    struct Case
    {
        std::uint8_t version;
        std::size_t trailer;
        std::size_t slot; // a descriptor's size, with its type and length at:
        std::size_t typeAt;
        std::size_t lengthAt;
    };
    for (const Case& c :
         {Case{0x03, 0, 32, 11, 16}, Case{0x30, 263, 32, 11, 16}, Case{0x8C, 0, 48, 32, 33}}) {
        SCOPED_TRACE(c.version);
        std::vector<std::uint8_t> rest(c.slot, 0);
        rest[0] = 0x0D;
        std::copy_n("JUNK", 4, rest.begin() + 1);
        rest[c.typeAt] = 'C';
        rest[c.lengthAt] = 200;
        rest.push_back(0x0D);
        const auto table = describe(DbaseBuilder(c.version)
                                        .field("NAME", 'C', 20)
                                        .field("QTY", 'N', 5)
                                        .terminator(rest)
                                        .trailer(c.trailer)
                                        .records(26));
        ASSERT_EQ(table.fields.size(), 2U);
        EXPECT_STREQ(table.fields[1].szName, "QTY");
        EXPECT_EQ(table.props.iRecBufSize, 26U);
    }
}

// Lengths that add up to less than the record are padding real writers leave; more, or a
// field without bytes, is damage (a flipped length byte, a stray byte in place of the end).
TEST(DbaseBuilt, RefusesFieldsBeyondTheRecordAndReportsPadding)
{
    const auto table = [](std::uint16_t recordLength) {
        return DbaseBuilder(0x03)
            .field("NAME", 'C', 20)
            .field("QTY", 'N', 5)
            .recordLength(recordLength);
    };
    for (std::uint16_t recordLength : {26, 27, 4000}) {
        SCOPED_TRACE(recordLength);
        const auto described = describe(table(recordLength));
        ASSERT_EQ(described.fields.size(), 2U);
        EXPECT_EQ(described.fields[0].iUnits1, 20);
        EXPECT_EQ(described.props.iRecBufSize, recordLength);
        EXPECT_EQ(described.facts.unusedRecordBytes, recordLength - 26U);
        const auto& notes = described.facts.notes;
        const bool noted = std::find(notes.begin(), notes.end(),
                                     "the fields leave " + std::to_string(recordLength - 26) +
                                         (recordLength == 27 ? " byte" : " bytes") +
                                         " of each record unused") != notes.end();
        EXPECT_EQ(noted, recordLength != 26);
    }
    for (std::uint16_t recordLength : {0, 1, 25}) {
        SCOPED_TRACE(recordLength);
        const auto [status, message] = refusal(table(recordLength));
        EXPECT_EQ(status, Status::DamagedHeader) << message;
        EXPECT_NE(message.find("the fields add up to 26 bytes per record, more than the " +
                               std::to_string(recordLength)),
                  std::string::npos)
            << message;
    }
    struct Case
    {
        const char* what;
        DbaseBuilder builder;
        const char* says;
    };
    const Case damaged[] = {
        {"a field of length 0", DbaseBuilder(0x03).field("A", 'C', 5).field("B", 'N', 0),
         "field 2 has the length 0 (at offset 80)"},
        // 0x1A in place of the terminator: a phantom field named ^Z, of no bytes.
        {"a phantom field after the last",
         DbaseBuilder(0x03).field("A", 'C', 5).field("\x1A", 0, 0).recordLength(6),
         "field 2 has the length 0"},
        {"a carriage return inside a name",
         DbaseBuilder(0x03).field("A", 'C', 5).field("NA\rME", 'C', 3),
         "the name of field 2 holds the control character 0x0D (at offset 64)"},
        {"a tab in a dBase 7 name", DbaseBuilder(0x04).field("Tab\there", 'C', 3),
         "holds the control character 0x09 (at offset 68)"},
        {"a length byte flipped upwards",
         DbaseBuilder(0x03).field("A", 'C', 5).field("B", 'N', 10).recordLength(11),
         "the fields add up to 16 bytes per record, more than the 11"},
    };
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.what);
        const auto [status, message] = refusal(c.builder);
        EXPECT_EQ(status, Status::DamagedHeader) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
    // A Clipper field of exactly 512 bytes keeps its length in the high byte alone.
    const auto clipper = describe(DbaseBuilder(0x03).field("LONG", 'C', 0, 2).recordLength(513));
    EXPECT_EQ(clipper.fields.at(0).iUnits1, 512);
}

TEST(DbaseBuilt, ReadsLongCharacterFieldsOnlyWhereTheRecordLengthSaysSo)
{
    // C(300) as Clipper stores it: length byte 0x2C, decimals byte 1.
    const auto clipper = DbaseBuilder(0x03).field("LONG", 'C', 0x2C, 1).field("N", 'N', 3);
    EXPECT_EQ(describe(DbaseBuilder(clipper).recordLength(304)).fields.at(0).iUnits1, 300);
    EXPECT_EQ(describe(DbaseBuilder(clipper).recordLength(304)).fields.at(1).iOffset, 301U);
    // The same bytes where the decimals byte was only a display hint.
    EXPECT_EQ(describe(DbaseBuilder(clipper).recordLength(48)).fields.at(0).iUnits1, 44);
    EXPECT_EQ(describe(DbaseBuilder(clipper).recordLength(1000)).fields.at(0).iUnits1, 44);
    // The high byte also settles a list that has no terminator.
    EXPECT_EQ(describe(DbaseBuilder(clipper).recordLength(304).terminator({})).fields.at(0).iUnits1,
              300);
    // Beyond 32767 bytes the size keeps its bits, as the unsigned Size cell reads it.
    const auto huge =
        describe(DbaseBuilder(0xF5).field("HUGE", 'C', 0x40, 0x9C).recordLength(40001));
    EXPECT_EQ(static_cast<std::uint16_t>(huge.fields.at(0).iUnits1), 40000U);
}

TEST(DbaseBuilt, LeavesOutHiddenVisualFoxProColumnsButCountsTheirBytes)
{
    const auto table = describe(DbaseBuilder(0x30)
                                    .field("NAME", 'C', 20, 0, 0x02)
                                    .field("_NullFlags", '0', 1, 0, 0x05)
                                    .field("AFTER", 'N', 4, 0, 0x00)
                                    .trailer(263));
    EXPECT_EQ(table.props.iFields, 2U);
    ASSERT_EQ(table.fields.size(), 2U);
    EXPECT_STREQ(table.fields[1].szName, "AFTER");
    EXPECT_EQ(table.fields[1].iFldNum, 2U);
    EXPECT_EQ(table.fields[1].iOffset, 22U);
    EXPECT_EQ(table.props.iRecBufSize, 26U);
    // Outside Visual FoxPro byte 18 is reserved, and some writers fill it.
    const auto dbase =
        describe(DbaseBuilder(0x03).field("A", 'C', 1, 0, 0x17).field("B", 'N', 1, 0, 0x01));
    EXPECT_EQ(dbase.fields.size(), 2U);
}

TEST(DbaseBuilt, DescribesATableWithNoFields)
{
    EXPECT_EQ(describe(DbaseBuilder(0x03)).props.iFields, 0U);
    EXPECT_EQ(describe(DbaseBuilder(0x30).trailer(263)).fields.size(), 0U);
    EXPECT_EQ(describe(DbaseBuilder(0x04)).fields.size(), 0U);
    // Header of exactly 32 bytes and a record that is only its deletion flag.
    EXPECT_EQ(describe(DbaseBuilder(0x03).terminator({}).recordLength(1)).fields.size(), 0U);
}

TEST(DbaseBuilt, IgnoresWhatOnlyTheRecordsOrCompanionsWouldNeed)
{
    const auto base = DbaseBuilder(0x8B).field("NAME", 'C', 10).field("NOTES", 'M', 10);
    // Records counted that the file does not hold, and a record area cut mid-record.
    EXPECT_EQ(describe(DbaseBuilder(base).recordCount(1000000).records(7)).fields.size(), 2U);
    // The dBase IV encryption and transaction flags, and the production .MDX flag.
    EXPECT_EQ(describe(DbaseBuilder(base).poke(15, 1).poke(14, 1).poke(28, 1)).fields.size(), 2U);
}

TEST(DbaseBuilt, RefusesDamagedHeadersWithTheReasonAndWhere)
{
    struct Case
    {
        const char* what;
        DbaseBuilder builder;
        Status status;
        const char* where; // what the message must contain
    };
    const Case cases[] = {
        {"no terminator and lengths that disagree",
         DbaseBuilder(0x03).field("A", 'C', 5).terminator({}).recordLength(7),
         Status::DamagedHeader, "(at offset 64)"},
        {"0A terminator and lengths that disagree",
         DbaseBuilder(0x03).field("A", 'C', 5).terminator({0x0A}).recordLength(7),
         Status::DamagedHeader, "terminator"},
        {"header length below the fixed header",
         DbaseBuilder(0x03).field("A", 'C', 5).headerLength(31), Status::DamagedHeader,
         "(at offset 8)"},
        {"dBase 7 header length below its 68-byte fixed header",
         DbaseBuilder(0x8C).field("A", 'C', 5).headerLength(67), Status::DamagedHeader, "68"},
        {"header length past the end of the file",
         DbaseBuilder(0x03).field("A", 'C', 5).headerLength(4000), Status::FileTooShort, "4000"},
        {"a field without a name", DbaseBuilder(0x03).field("A", 'C', 1).field("", 'C', 1),
         Status::DamagedHeader, "field 2 has no name (at offset 64)"},
        {"a name of blanks", DbaseBuilder(0x03).field("   ", 'C', 1), Status::DamagedHeader,
         "field 1 has no name"},
        {"a nameless dBase 7 field", DbaseBuilder(0x04).field("", 'C', 1), Status::DamagedHeader,
         "(at offset 68)"},
        {"256 Visual FoxPro fields", DbaseBuilder(0x30).fields(256).trailer(263),
         Status::DamagedHeader, "255"},
        {"256 FoxPro 2 fields", DbaseBuilder(0xF5).fields(256), Status::DamagedHeader, "255"},
        {"256 dBase IV fields", DbaseBuilder(0x8B).fields(256), Status::DamagedHeader,
         "(at offset 8192)"},
        {"1025 dBase 7 fields", DbaseBuilder(0x8C).fields(1025), Status::DamagedHeader, "1024"},
        {"fields longer than a record can be", DbaseBuilder(0x03).fields(300, 255),
         Status::DamagedHeader, "76501"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [status, message] = refusal(c.builder);
        EXPECT_EQ(status, c.status) << message;
        EXPECT_NE(message.find(c.where), std::string::npos) << message;
        EXPECT_EQ(message.rfind(Path, 0), 0U) << message;
    }
}

TEST(DbaseBuilt, AcceptsFieldCountsRealWritersReach)
{
    // Clipper and Harbour write more than 255 fields under dBase III's version byte.
    EXPECT_EQ(describe(DbaseBuilder(0x03).fields(1500)).props.iFields, 1500U);
    // 255 fields plus the hidden _NullFlags column.
    EXPECT_EQ(
        describe(DbaseBuilder(0x30).fields(255).field("_NullFlags", '0', 1, 0, 0x05).trailer(263))
            .props.iFields,
        255U);
    EXPECT_EQ(describe(DbaseBuilder(0x8C).fields(1024)).props.iFields, 1024U);
}

TEST(DbaseBuilt, RefusesFilesTooShortForAHeader)
{
    EXPECT_EQ(refusal({}, 0).first, Status::FileTooShort);
    EXPECT_EQ(refusal({0x03}, 1).first, Status::FileTooShort);
    const auto bytes = DbaseBuilder(0x03).field("A", 'C', 5).bytes();
    EXPECT_EQ(refusal({bytes.begin(), bytes.begin() + 31}, 31).first, Status::FileTooShort);
    const auto level7 = DbaseBuilder(0x04).field("A", 'C', 5).bytes();
    const auto [status, message] = refusal({level7.begin(), level7.begin() + 67}, 67);
    EXPECT_EQ(status, Status::FileTooShort);
    EXPECT_NE(message.find("68-byte"), std::string::npos) << message;
    // Fewer header bytes given than the file and the header length promise.
    const auto cut = refusal({bytes.begin(), bytes.begin() + 50}, 5000);
    EXPECT_EQ(cut.first, Status::FileTooShort) << cut.second;
}

TEST(DbaseBuilt, RefusesADbase2HeaderByName)
{
    // Version 0x02, 1 record, record length 14 at 6, then 16-byte descriptors from 8.
    std::vector<std::uint8_t> bytes(521, 0);
    bytes[0] = 0x02;
    bytes[1] = 1;
    bytes[6] = 14;
    const char* names[] = {"CODE", "NAME"};
    const char types[] = {'N', 'C'};
    const std::uint8_t lengths[] = {3, 10};
    for (std::size_t i = 0; i < 2; ++i) {
        std::memcpy(&bytes[8 + 16 * i], names[i], std::strlen(names[i]));
        bytes[8 + 16 * i + 11] = static_cast<std::uint8_t>(types[i]);
        bytes[8 + 16 * i + 12] = lengths[i];
    }
    bytes[8 + 32] = 0x0D;
    bytes.resize(521 + 14, ' ');
    const auto [status, message] = refusal(bytes, bytes.size());
    EXPECT_EQ(status, Status::UnknownVersion);
    EXPECT_NE(message.find("dBase II"), std::string::npos) << message;

    // Whereas a FoxBase table under the same byte reads as the 32-byte layout.
    EXPECT_EQ(describe(DbaseBuilder(0x02).field("CODE", 'N', 3)).props.iFields, 1U);
}

TEST(DbaseBuilt, AsksForTheWholeHeaderFromItsFirstBytes)
{
    const auto prefix = [](const std::vector<std::uint8_t>& bytes, std::size_t n) {
        return dbaseHeaderBytes(ByteView(std::span(bytes).first(std::min(n, bytes.size()))));
    };
    const auto dbase3 = DbaseBuilder(0x03).fields(3).bytes();
    EXPECT_EQ(prefix(dbase3, 128), 129U);
    EXPECT_EQ(prefix(dbase3, 9), 9U); // not even the header length yet
    const auto vfp = DbaseBuilder(0x30).fields(3).trailer(263).bytes();
    EXPECT_EQ(prefix(vfp, 128), 392U);
    // A header length below the fixed part still gets the fixed part, to be judged whole.
    EXPECT_EQ(prefix(DbaseBuilder(0x8C).headerLength(20).bytes(), 128), 68U);
    // 0x02 may be dBase II, whose header is 521 bytes whatever bytes 8-9 hold.
    EXPECT_EQ(prefix(DbaseBuilder(0x02).headerLength(40).bytes(), 128), 521U);
    // Not a dBase table: nothing more to read.
    EXPECT_EQ(prefix(DbaseBuilder(0x41).fields(3).bytes(), 128), 128U);
}

} // namespace
} // namespace tabledoc::data

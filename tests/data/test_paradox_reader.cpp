// The Paradox header reader over real tables, tables made with pxlib, and headers built for
// the versions and damage no writer at hand produces.
#include "DescribedTable.h"
#include "Engine.h"
#include "Formats.h"
#include "ParadoxBuilder.h"
#include "TableFile.h"
#include "TestFiles.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tabledoc::data;
using tabledoc::test::ParadoxBuilder;
namespace fs = std::filesystem;

// The file names in the tables below are relative to one of these two roots, and pathOf() joins
// them. Both macros have to be defined before this point, or the source does not compile.
const fs::path Fixtures = TABLEDOC_FIXTURES;
const fs::path TestTables = TABLEDOC_TEST_TABLES;

// The longest field name a Paradox table holds, in bytes of its code page.
constexpr std::size_t MaxFieldNameBytes = 31;

// Tells pathOf() which of the two roots a table's file name is relative to.
enum Root
{
    Fixture, ///< a real table from a public repository
    Made,    ///< a table this project made with pxlib
};

// The file name has to be relative: with an absolute one, the path operator would drop the root
// and return the name alone.
fs::path pathOf(Root root, const char* file)
{
    return (root == Fixture ? Fixtures : TestTables) / file;
}

std::vector<std::uint8_t> readBytes(const fs::path& path)
{
    return tabledoc::test::readByteVector(path);
}

// Hands the bytes over as a complete file, with their own length as the file size. The name
// "built.db" matters: RefusesWhatItCannotBeSureOf expects error messages to begin with it.
TableDescription describe(const std::vector<std::uint8_t>& file)
{
    return describeBytes(file, file.size(), "built.db", FormatHint::Paradox);
}

// What one field descriptor should hold. The offset is the sum of units1 over the fields before
// it: in bcd.db three fields of 17 bytes lie at 0, 17 and 34.
struct FieldCase
{
    // Counted from 1, as in iFldNum; the test subtracts 1 to index the field vector.
    std::uint16_t number;
    const char* name; ///< UTF-8
    // The type code as the table stores it. Several codes can share one logical type: 0x04 and
    // 0x16 are both expected as fldINT32.
    std::uint16_t native;
    std::uint16_t logical;
    // The bytes the field takes in a record. These add up to the record size, so for a BCD field
    // this is 17 whatever its number of decimals.
    std::int16_t units1;
    // The decimals of a BCD field, 0 for the other types in these tables.
    std::int16_t units2;
    std::uint16_t offset;
};

// What one table on disk should be described as. The properties are checked for the whole table,
// the field details just for the entries in checks.
struct TableCase
{
    Root root;
    const char* file;
    // The version as a whole number without a point: 35 stands for 3.5, so levels do not sort by
    // age.
    std::uint16_t level;
    std::uint16_t fields;
    std::uint16_t recordSize;
    std::uint16_t codePage;
    // Zero means the table has no password; the test derives the expected bProtected from it.
    std::uint32_t checksum;
    std::vector<FieldCase> checks; ///< the fields worth a look: one of each type, odd names
};

// Expectations read from the files' bytes with a few lines of Python, and for the pxlib ones
// also from pxlib's own reader; not from this reader.
// clang-format off
const TableCase RealTables[] = {
    {Fixture, "grigoryvp__pyparadox/test.db", 7, 5, 41, 1252, 0x00000000U,
     {{1, "ID", 0x16, fldINT32, 4, 0, 0}, {2, "Index", 0x04, fldINT32, 4, 0, 4},
      {3, "Name", 0x01, fldZSTRING, 25, 0, 8}}},
    {Fixture, "leonhad__paradoxdriver/areas/AREACODE.DB", 3, 6, 106, 437, 0x00000000U,
     {{1, "1", 0x01, fldZSTRING, 3, 0, 0}}},
    {Fixture, "leonhad__paradoxdriver/areas/STATES.DB", 3, 4, 22, 437, 0x00000000U,
     {{1, "Abv", 0x01, fldZSTRING, 2, 0, 0}}},
    {Fixture, "leonhad__paradoxdriver/areas/ZIPCODES.DB", 4, 3, 32, 437, 0x00000000U,
     {{1, "Zip", 0x01, fldZSTRING, 5, 0, 0}}},
    {Fixture, "leonhad__paradoxdriver/db/AREACODE.DB", 4, 4, 56, 437, 0x00000000U,
     {{1, "Area Code", 0x01, fldZSTRING, 3, 0, 0}}},
    {Fixture, "leonhad__paradoxdriver/db/AREACODES.DB", 7, 3, 165, 1252, 0x00000000U,
     {{1, "AC", 0x01, fldZSTRING, 5, 0, 0}}},
    {Fixture, "leonhad__paradoxdriver/db/CONTACTS.DB", 7, 4, 75, 437, 0x00000000U,
     {{1, "Last Name", 0x01, fldZSTRING, 10, 0, 0}}},
    {Fixture, "leonhad__paradoxdriver/db/CUSTOMER.DB", 7, 10, 394, 1252, 0x00000000U,
     {{1, "CustNo", 0x16, fldINT32, 4, 0, 0}, {2, "FirstName", 0x01, fldZSTRING, 51, 0, 4},
      {9, "Comments", 0x0C, fldBLOB, 110, 0, 280}, {10, "DateEntered", 0x02, fldDATE, 4, 0, 390}}},
    {Fixture, "leonhad__paradoxdriver/db/DECIMAL.DB", 7, 1, 8, 1252, 0x00000000U,
     {{1, "DECIMAL", 0x06, fldFLOAT, 8, 0, 0}}},
    {Fixture, "leonhad__paradoxdriver/db/GENERAL.DB", 5, 3, 37, 936, 0x00000000U,
     {{1, "ID", 0x04, fldINT32, 4, 0, 0}, {2, "NAME", 0x01, fldZSTRING, 25, 0, 4},
      {3, "MONEYS", 0x05, fldFLOAT, 8, 0, 29}}},
    {Fixture, "leonhad__paradoxdriver/db/HERCULES.DB", 7, 2, 190, 1252, 0x00000000U,
     {{1, "TEMPLATE", 0x01, fldZSTRING, 80, 0, 0}, {2, "HTML", 0x0C, fldBLOB, 110, 0, 80}}},
    {Fixture, "leonhad__paradoxdriver/db/ROMAN8.db", 4, 1, 20, 437, 0x00000000U,
     {{1, "A", 0x01, fldZSTRING, 20, 0, 0}}},
    {Fixture, "leonhad__paradoxdriver/db/SERVER.DB", 7, 4, 416, 1252, 0x00000000U,
     {{1, "REQTYPE", 0x01, fldZSTRING, 1, 0, 0}}},
    {Fixture, "leonhad__paradoxdriver/encrypt/encrypted.db", 5, 2, 34, 850, 0x0A25E09AU,
     {{1, "Id", 0x16, fldINT32, 4, 0, 0}, {2, "Text", 0x01, fldZSTRING, 30, 0, 4}}},
    {Fixture, "leonhad__paradoxdriver/encrypt/encrypted35.db", 35, 2, 38, 437, 0x0A25E09AU,
     {{1, "A", 0x06, fldFLOAT, 8, 0, 0}, {2, "B", 0x01, fldZSTRING, 30, 0, 8}}},
    {Fixture, "leonhad__paradoxdriver/encrypt/encryptedmemo.db", 4, 1, 250, 1252, 0x0A25E09AU,
     {{1, "TEXT", 0x0C, fldBLOB, 250, 0, 0}}},
    {Fixture, "leonhad__paradoxdriver/fields/bcd.db", 5, 3, 51, 850, 0x00000000U,
     {{1, "A", 0x17, fldBCD, 17, 2, 0}, {2, "B", 0x17, fldBCD, 17, 0, 17},
      {3, "C", 0x17, fldBCD, 17, 32, 34}}},
    {Fixture, "leonhad__paradoxdriver/fields/bytes.db", 5, 1, 255, 850, 0x00000000U,
     {{1, "BYTES", 0x18, fldBYTES, 255, 0, 0}}},
    {Fixture, "leonhad__paradoxdriver/fields/date35.db", 35, 1, 4, 437, 0x00000000U,
     {{1, "DATE", 0x02, fldDATE, 4, 0, 0}}},
    {Fixture, "leonhad__paradoxdriver/fields/date4.db", 4, 1, 4, 850, 0x00000000U,
     {{1, "DATE", 0x02, fldDATE, 4, 0, 0}}},
    {Fixture, "leonhad__paradoxdriver/fields/date5.db", 5, 2, 8, 850, 0x00000000U,
     {{1, "DATE", 0x02, fldDATE, 4, 0, 0}, {2, "TIME", 0x14, fldTIME, 4, 0, 4}}},
    {Fixture, "leonhad__paradoxdriver/fields/fmemo.db", 5, 2, 14, 850, 0x00000000U,
     {{1, "Id", 0x16, fldINT32, 4, 0, 0}, {2, "FMEMO", 0x0E, fldBLOB, 10, 0, 4}}},
    {Fixture, "leonhad__paradoxdriver/fields/graphic.db", 5, 3, 17, 850, 0x00000000U,
     {{1, "Id", 0x16, fldINT32, 4, 0, 0}, {2, "Graphic", 0x10, fldBLOB, 10, 0, 4},
      {3, "Type", 0x01, fldZSTRING, 3, 0, 14}}},
    {Fixture, "leonhad__paradoxdriver/fields/graphic240.db", 5, 2, 254, 850, 0x00000000U,
     {{1, "Id", 0x16, fldINT32, 4, 0, 0}, {2, "Graph", 0x10, fldBLOB, 250, 0, 4}}},
    {Fixture, "leonhad__paradoxdriver/fields/logical.db", 5, 1, 1, 1252, 0x00000000U,
     {{1, "BOOL", 0x09, fldBOOL, 1, 0, 0}}},
    {Fixture, "leonhad__paradoxdriver/fields/long.db", 5, 2, 8, 850, 0x00000000U,
     {{1, "Id", 0x16, fldINT32, 4, 0, 0}, {2, "LONG", 0x04, fldINT32, 4, 0, 4}}},
    {Fixture, "leonhad__paradoxdriver/fields/memo.db", 5, 2, 254, 850, 0x00000000U,
     {{1, "Id", 0x16, fldINT32, 4, 0, 0}, {2, "MEMO", 0x0C, fldBLOB, 250, 0, 4}}},
    {Fixture, "leonhad__paradoxdriver/fields/ole.db", 5, 2, 14, 850, 0x00000000U,
     {{1, "Id", 0x16, fldINT32, 4, 0, 0}, {2, "OLE", 0x0F, fldBLOB, 10, 0, 4}}},
    {Fixture, "leonhad__paradoxdriver/fields/time.db", 5, 1, 4, 1252, 0x00000000U,
     {{1, "Time", 0x14, fldTIME, 4, 0, 0}}},
    {Fixture, "leonhad__paradoxdriver/fields/timestamp.db", 5, 1, 8, 850, 0x00000000U,
     {{1, "Timestamp", 0x15, fldTIMESTAMP, 8, 0, 0}}},
    {Fixture, "leonhad__paradoxdriver/geog/County.DB", 7, 4, 36, 437, 0x00000000U,
     {{1, "CountyID", 0x04, fldINT32, 4, 0, 0}, {2, "County", 0x01, fldZSTRING, 25, 0, 4}}},
    {Fixture, "leonhad__paradoxdriver/geog/tblAC.DB", 7, 4, 267, 437, 0x00000000U,
     {{1, "AreaCode", 0x01, fldZSTRING, 6, 0, 0}, {3, "Effective", 0x02, fldDATE, 4, 0, 13}}},
    {Fixture, "leonhad__paradoxdriver/geog/tblsttes.DB", 7, 13, 377, 437, 0x00000000U,
     {{1, "State", 0x01, fldZSTRING, 2, 0, 0}, {6, "Date Admitted", 0x02, fldDATE, 4, 0, 351},
      {7, "Admitted Order", 0x03, fldINT16, 2, 0, 355},
      {10, "Area SQ MI Land", 0x04, fldINT32, 4, 0, 361}}},
    {Fixture, "leonhad__paradoxdriver/joins/case.db", 4, 1, 10, 1252, 0x00000000U,
     {{1, "C", 0x01, fldZSTRING, 10, 0, 0}}},
    {Fixture, "leonhad__paradoxdriver/joins/indexed.db", 7, 1, 4, 1252, 0x00000000U,
     {{1, "Indexed", 0x04, fldINT32, 4, 0, 0}}},
    {Fixture, "leonhad__paradoxdriver/joins/joina.db", 4, 1, 2, 1252, 0x00000000U,
     {{1, "ID", 0x03, fldINT16, 2, 0, 0}}},
    {Fixture, "leonhad__paradoxdriver/joins/paradox-ascii.db", 4, 1, 20, 850, 0x00000000U,
     {{1, "A", 0x01, fldZSTRING, 20, 0, 0}}},
    {Fixture, "leonhad__paradoxdriver/joins/two.db", 5, 3, 11, 850, 0x00000000U,
     {{1, "ID1", 0x04, fldINT32, 4, 0, 0}, {3, "Name", 0x01, fldZSTRING, 3, 0, 8}}},
    {Fixture, "steinm__pxlib/testdata/TypSammlung.DB", 7, 14, 366, 1252, 0x00000000U,
     {{1, "Alpha", 0x01, fldZSTRING, 30, 0, 0}, {2, "Numerisch", 0x06, fldFLOAT, 8, 0, 30},
      {3, "W\xC3\xA4hrung", 0x05, fldFLOAT, 8, 0, 38},
      {4, "Integer kurz", 0x03, fldINT16, 2, 0, 46}, {5, "Integer lang", 0x04, fldINT32, 4, 0, 48},
      {6, "BCD", 0x17, fldBCD, 17, 6, 52}, {7, "Datum", 0x02, fldDATE, 4, 0, 69},
      {8, "Zeit", 0x14, fldTIME, 4, 0, 73}, {9, "Datum/Zeit", 0x15, fldTIMESTAMP, 8, 0, 77},
      {10, "Memo", 0x0C, fldBLOB, 11, 0, 85}, {11, "Logisch", 0x09, fldBOOL, 1, 0, 96},
      {12, "Z\xC3\xA4hler", 0x16, fldINT32, 4, 0, 97},
      {13, "Bin\xC3\xA4r", 0x0D, fldBLOB, 10, 0, 101}, {14, "Bytes", 0x18, fldBYTES, 255, 0, 111}}},
    {Fixture, "teverett__paradoxReader/examples/MEMBRE.DB", 7, 92, 2987, 437, 0x00000000U,
     {{1, "Code_membre", 0x16, fldINT32, 4, 0, 0}, {2, "Code", 0x01, fldZSTRING, 20, 0, 4},
      {6, "Sexe", 0x03, fldINT16, 2, 0, 144}, {7, "MembreAssociation", 0x09, fldBOOL, 1, 0, 146},
      {9, "Date_adhesion", 0x02, fldDATE, 4, 0, 148}, {33, "Arriere_E", 0x05, fldFLOAT, 8, 0, 1039},
      {39, "CodeTiersPayeur", 0x04, fldINT32, 4, 0, 1080}, {53, "Memo", 0x0C, fldBLOB, 11, 0, 1450},
      {54, "Photo", 0x10, fldBLOB, 10, 0, 1461}, {90, "Mari\xC3\xA9", 0x09, fldBOOL, 1, 0, 2922},
      {91, "N\xC2\xB0 Licence", 0x01, fldZSTRING, 32, 0, 2923}}},
    {Fixture, "teverett__paradoxReader/examples/PCLDATA/BOLDNESS.DB", 3, 2, 45, 437, 0x00000000U,
     {{1, "Parameter", 0x01, fldZSTRING, 30, 0, 0}}},
    {Fixture, "teverett__paradoxReader/examples/PCLDATA/PCL.DB", 3, 17, 201, 437, 0x00000000U,
     {{1, "Command Type", 0x01, fldZSTRING, 30, 0, 0}, {17, "Support", 0x03, fldINT16, 2, 0, 199}}},
    {Made, "paradox/pxlib_types.db", 7, 14, 128, 1252, 0x00000000U,
     {{1, "Id", 0x16, fldINT32, 4, 0, 0}, {2, "Name", 0x01, fldZSTRING, 20, 0, 4},
      {3, "Born", 0x02, fldDATE, 4, 0, 24}, {4, "Count", 0x03, fldINT16, 2, 0, 28},
      {5, "Total", 0x04, fldINT32, 4, 0, 30}, {6, "Price", 0x05, fldFLOAT, 8, 0, 34},
      {7, "Ratio", 0x06, fldFLOAT, 8, 0, 42}, {8, "Active", 0x09, fldBOOL, 1, 0, 50},
      {9, "Starts", 0x14, fldTIME, 4, 0, 51}, {10, "Stamp", 0x15, fldTIMESTAMP, 8, 0, 55},
      {11, "Amount", 0x17, fldBCD, 17, 4, 63}, {12, "Raw", 0x18, fldBYTES, 16, 0, 80},
      {13, "Notes", 0x0C, fldBLOB, 30, 0, 96},
      {14, "Gr\xC3\xB6\xC3\x9F" "e", 0x03, fldINT16, 2, 0, 126}}},
    // Code page 866 under pxlib's sort order ANSIINTL: the Cyrillic names, not cp1252's.
    {Made, "paradox/pxlib_cp866.db", 7, 3, 32, 866, 0x00000000U,
     {{1, "\u0418\u043C\u044F", 0x01, fldZSTRING, 20, 0, 0},
      {2, "\u0426\u0435\u043D\u0430", 0x06, fldFLOAT, 8, 0, 20},
      {3, "\u0414\u0430\u0442\u0430", 0x02, fldDATE, 4, 0, 28}}},
    {Made, "paradox/pxlib_secret.db", 7, 2, 16, 1252, 0x6E25449AU,
     {{1, "Code", 0x04, fldINT32, 4, 0, 0}, {2, "Label", 0x01, fldZSTRING, 12, 0, 4}}},
};
// clang-format on

TEST(ParadoxReader, ReadsRealTables)
{
    // A failed ASSERT in this loop leaves the whole test, so the tables after it go unchecked; the
    // EXPECT lines let the run go on. The trace names the table a failure belongs to.
    for (const TableCase& c : RealTables) {
        SCOPED_TRACE(c.file);
        const TableDescription d = describeTableFile(pathOf(c.root, c.file).string());
        EXPECT_STREQ(d.props.szTableType, "PARADOX");
        EXPECT_EQ(d.props.iTblLevel, c.level);
        EXPECT_EQ(d.props.iFields, c.fields);
        // Fatal on purpose: the lookups by field number further down rely on this count.
        ASSERT_EQ(d.fields.size(), c.fields);
        EXPECT_EQ(d.props.iRecBufSize, c.recordSize);
        EXPECT_EQ(d.props.iCodePage, c.codePage);
        EXPECT_EQ(d.passwordChecksum, c.checksum);
        // Protection has no column of its own in the table: a nonzero checksum and the flag have
        // to go together.
        EXPECT_EQ(d.props.bProtected, c.checksum != 0);

        // Sums the sizes of all fields, not just the listed ones, so a wrong size in a field
        // without a FieldCase still shows up against the record size.
        int total = 0;
        for (std::size_t i = 0; i < d.fields.size(); ++i) {
            EXPECT_EQ(d.fields[i].iFldNum, i + 1);
            total += d.fields[i].iUnits1;
        }
        EXPECT_EQ(total, c.recordSize) << "the page's total is the size of a record";

        for (const FieldCase& f : c.checks) {
            SCOPED_TRACE(f.name);
            // Field numbers start at 1 and the vector at 0. A number beyond the last field makes
            // at() throw, which fails the test instead of reading past the end.
            const FLDDesc& got = d.fields.at(f.number - 1U);
            EXPECT_STREQ(got.szName, f.name);
            EXPECT_EQ(got.iNativeType, f.native);
            EXPECT_EQ(got.iFldType, f.logical);
            EXPECT_EQ(got.iUnits1, f.units1);
            EXPECT_EQ(got.iUnits2, f.units2);
            EXPECT_EQ(got.iOffset, f.offset);
        }
    }
}

// Versions 3.0, 3.5, 4 and 5 as no writer here makes them, with and without a password,
// and the code page each version's header implies.
TEST(ParadoxReader, ReadsEveryVersionAndFindsItsChecksumAndCodePage)
{
    // One built header and what the reader should find in it. Level and code page are given apart
    // from the version byte because neither is a plain copy of it: bytes 5 and 9 both mean level
    // 4, and byte 12 means level 7.
    struct Case
    {
        const char* what;
        ParadoxBuilder table;
        std::uint16_t level;
        std::uint32_t checksum;
        std::uint16_t codePage;
        // The byte 0xA5 shows which page decoded the name: it is U+00D1 in 437, 850 and 865,
        // U+00A5 in 1252, U+0105 in 852 and U+0435 in 866. The three DOS pages that agree on it
        // are told apart by iCodePage.
        const char* name; ///< the second field's name, from the byte 0xA5
    };
    // Builds the common two-field table for a version byte. The name "N\xA5" goes in as raw code
    // page bytes, so the builder must not be given UTF-8 here.
    const auto two = [](std::uint8_t version) {
        return ParadoxBuilder(version).field(0x01, 10, "Name").field(0x04, 4, "N\xA5");
    };
    // For version bytes 3 and 4 no code page is stored in these cases, and the sort order decides:
    // 0x82 gives 865, 0x62 gives 1252, and without one the result is 437. From version byte 5 on a
    // stored page counts, but an ANSI sort order can override it, and the unknown page 4711 is
    // treated like no page at all.
    const Case cases[] = {
        {"3.0", two(3), 3, 0, 437, "N\xC3\x91"},
        {"3.0 protected", two(3).checksum(0x0A25E09A), 3, 0x0A25E09A, 437, "N\xC3\x91"},
        {"3.5 protected", two(4).checksum(0x0A25E09A), 35, 0x0A25E09A, 437, "N\xC3\x91"},
        {"3.5 nordan", two(4).sortOrder(0x82), 35, 0, 865, "N\xC3\x91"},
        {"3.5 ANSI sort order", two(4).sortOrder(0x62), 35, 0, 1252, "N\xC2\xA5"},
        {"4.0", two(5).codePage(850), 4, 0, 850, "N\xC3\x91"},
        {"4.x protected", two(9).checksum(0x6E25449A), 4, 0x6E25449A, 437, "N\xC3\x91"},
        {"5.x", two(10).codePage(852), 5, 0, 852, "N\xC4\x85"},
        {"5.x protected", two(11).checksum(0x0A25E09A).codePage(850), 5, 0x0A25E09A, 850,
         "N\xC3\x91"},
        {"5.x ANSI sort order over 850", two(11).sortOrder(0x11).codePage(850), 5, 0, 1252,
         "N\xC2\xA5"},
        // An ANSI sort order means 1252 only over the DOS and ANSI pages it came with.
        {"7 ANSI sort order over 437", two(12).sortOrder(0x62).codePage(437), 7, 0, 1252,
         "N\xC2\xA5"},
        {"7 ANSI sort order over 1252", two(12).sortOrder(0x4C).codePage(1252), 7, 0, 1252,
         "N\xC2\xA5"},
        {"7 ANSI sort order over no code page", two(12).sortOrder(0x62).codePage(0), 7, 0, 1252,
         "N\xC2\xA5"},
        {"7 ANSI sort order over 866", two(12).sortOrder(0x62).codePage(866), 7, 0, 866,
         "N\xD0\xB5"},
        {"5.x ANSI sort order over 852", two(11).sortOrder(0x40).codePage(852), 5, 0, 852,
         "N\xC4\x85"},
        {"7 ANSI sort order over an unknown code page", two(12).sortOrder(0x62).codePage(4711), 7,
         0, 1252, "N\xC2\xA5"},
        {"5.x without a code page", two(11).codePage(0), 5, 0, 437, "N\xC3\x91"},
        {"5.x with an unknown code page", two(11).codePage(4711), 5, 0, 437, "N\xC3\x91"},
        // Only the 0xFF00FF00 mark at 0x25 sends the reader to 0x5C.
        {"5.x checksum left at 0x25", two(11).oldChecksumSlot(0x0A25E09A).checksum(0x1234), 5,
         0x0A25E09A, 437, "N\xC3\x91"},
        {"7", two(12).codePage(1252).checksum(0x6E25449A), 7, 0x6E25449A, 1252, "N\xC2\xA5"},
        {"7 keyed", two(12).fileType(0), 7, 0, 437, "N\xC3\x91"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TableDescription d = describe(c.table.bytes());
        EXPECT_EQ(d.props.iTblLevel, c.level);
        EXPECT_EQ(d.passwordChecksum, c.checksum);
        EXPECT_EQ(d.props.bProtected, c.checksum != 0);
        EXPECT_EQ(d.props.iCodePage, c.codePage);
        // Fatal, because the lines below index both fields.
        ASSERT_EQ(d.fields.size(), 2U);
        EXPECT_STREQ(d.fields[0].szName, "Name");
        EXPECT_STREQ(d.fields[1].szName, c.name);
        // The first field is an Alpha of 10 bytes, so the second starts at 10; with its 4 bytes
        // the record comes to 14.
        EXPECT_EQ(d.fields[1].iOffset, 10);
        EXPECT_EQ(d.props.iRecBufSize, 14);
    }
}

// Puts one field of each type code in front of a Short and checks both: the first for its mapping,
// the second for where it lands.
TEST(ParadoxReader, MapsEveryTypeCodeAndItsSize)
{
    struct Case
    {
        // The code and size bytes as the header stores them. The size byte is not the stored
        // length for BCD: there it gives the decimals, so code 0x17 with size 32 is expected as 17
        // bytes (units1) and 32 decimals (units2).
        std::uint8_t code;
        std::uint8_t size;
        std::uint16_t logical;
        std::int16_t units1;
        std::int16_t units2;
    };
    const Case cases[] = {
        {0x01, 1, fldZSTRING, 1, 0},
        {0x01, 255, fldZSTRING, 255, 0},
        {0x02, 4, fldDATE, 4, 0},
        {0x03, 2, fldINT16, 2, 0},
        {0x04, 4, fldINT32, 4, 0},
        {0x05, 8, fldFLOAT, 8, 0},
        {0x06, 8, fldFLOAT, 8, 0},
        {0x09, 1, fldBOOL, 1, 0},
        {0x0C, 11, fldBLOB, 11, 0},
        {0x0C, 250, fldBLOB, 250, 0},
        {0x0D, 10, fldBLOB, 10, 0},
        {0x0E, 10, fldBLOB, 10, 0},
        {0x0F, 10, fldBLOB, 10, 0},
        {0x10, 250, fldBLOB, 250, 0},
        {0x14, 4, fldTIME, 4, 0},
        {0x15, 8, fldTIMESTAMP, 8, 0},
        {0x16, 4, fldINT32, 4, 0},
        {0x17, 0, fldBCD, 17, 0},
        {0x17, 32, fldBCD, 17, 32},
        {0x18, 1, fldBYTES, 1, 0},
        {0x18, 255, fldBYTES, 255, 0},
        // Codes no description names are tolerated; the record size still checks their size.
        {0x07, 5, fldUNKNOWN, 5, 0},
        {0x19, 1, fldUNKNOWN, 1, 0},
    };
    for (const Case& c : cases) {
        // The braces turn the bytes into int, since a uint8_t would be streamed as a character.
        SCOPED_TRACE(testing::Message() << "code " << int{c.code} << " size " << int{c.size});
        // A field before it, so that the offset shows the bytes the type takes.
        const TableDescription d =
            describe(ParadoxBuilder(11).field(c.code, c.size, "F").field(0x03, 2, "After").bytes());
        ASSERT_EQ(d.fields.size(), 2U);
        EXPECT_EQ(d.fields[0].iFldType, c.logical);
        EXPECT_EQ(d.fields[0].iNativeType, c.code);
        EXPECT_EQ(d.fields[0].iUnits1, c.units1);
        EXPECT_EQ(d.fields[0].iUnits2, c.units2);
        // Catches a type whose reported size and actual stride differ. A BCD field with size byte
        // 0 still has to push the next field to offset 17, not 0.
        EXPECT_EQ(d.fields[1].iOffset, c.units1);
    }
}

// The largest values still accepted, next to the refusals further down: 255 fields where 256 is
// refused, a name of 31 bytes where 32 is refused, and a header that ends on the last NUL where
// one byte less is refused.
TEST(ParadoxReader, AcceptsTheLimits)
{
    ParadoxBuilder wide(12);
    // Logical fields take one byte each, so the field numbered n starts at n - 1 and the last of
    // 255 at offset 254.
    for (int i = 0; i < 255; ++i)
        wide.field(0x09, 1, "F" + std::to_string(i + 1));
    const TableDescription many = describe(wide.bytes());
    ASSERT_EQ(many.fields.size(), 255U);
    EXPECT_STREQ(many.fields[254].szName, "F255");
    EXPECT_EQ(many.fields[254].iOffset, 254);

    // With its NUL this name fills 32 bytes, the most a name may take.
    const std::string longest(MaxFieldNameBytes, 'n');
    const TableDescription named = describe(ParadoxBuilder(12).field(0x01, 5, longest).bytes());
    EXPECT_EQ(named.fields.at(0).szName, longest);

    // Paradox 3.0 tables end their header right after the last name's NUL.
    ParadoxBuilder exact(3);
    exact.field(0x01, 5, "Exact");
    // namesEnd() is the position just past the last NUL and depends on the fields, so it is asked
    // for after field() has been called.
    exact.headerSize(static_cast<std::uint16_t>(exact.namesEnd()));
    EXPECT_EQ(describe(exact.bytes()).fields.at(0).szName, std::string("Exact"));
}

// Each case damages one otherwise readable table and expects both a status and a piece of the
// message. The status alone would not do: many cases share DamagedHeader, and a header refused for
// the wrong reason would pass unnoticed.
TEST(ParadoxReader, RefusesWhatItCannotBeSureOf)
{
    // The undamaged start for most cases: an Alpha of 10 bytes and a Long of 4, so a record of 14
    // bytes.
    const auto table = [] {
        return ParadoxBuilder(12).field(0x01, 10, "Name").field(0x04, 4, "Id");
    };
    // The returned function keeps its own copy of the builder. The builders passed in are
    // temporaries that are gone by the time the loop below calls it, so capturing a reference
    // would leave it dangling.
    const auto bytesOf = [](const ParadoxBuilder& b) { return [b] { return b.bytes(); }; };
    struct Case
    {
        const char* what;
        // A function rather than the bytes, so that a table is built when its case runs and inside
        // the try block.
        std::function<std::vector<std::uint8_t>()> file;
        Status status;
        // A part of the expected message, not the whole of it, so the wording around it may
        // change.
        const char* says;
    };
    // Keeps the first n bytes of the good table. The outer lambda captures by reference and the
    // inner by value, because n is gone once the outer one has returned. An n beyond the table's
    // length would pad it with zeros instead.
    const auto cut = [&](std::size_t n) {
        return [=] {
            auto b = table().bytes();
            b.resize(n);
            return b;
        };
    };
    // Puts the field under test second, after a good one, which is why the messages expected of
    // these cases speak of field 2.
    const auto withField = [](std::uint8_t code, std::uint8_t size) {
        return
            [=] { return ParadoxBuilder(11).field(0x01, 3, "A").field(code, size, "B").bytes(); };
    };
    // A copy of the undamaged table, used to work out header sizes. Two names need at least 4
    // bytes, a character and a NUL each, so namesStart() + 3 is refused outright. At namesStart()
    // + 6, "Name" and its NUL take 5 bytes and "Id" has one left. At namesEnd() - 1 just the NUL
    // of "Id" is cut off.
    const ParadoxBuilder t = table();
    const Case cases[] = {
        {"empty", cut(0), Status::FileTooShort, "is empty"},
        {"shorter than the common header", cut(0x57), Status::FileTooShort, "87 bytes long"},
        {"version 7 without its extension",
         [] {
             // 0x70 is 112 bytes: enough to get past the check for the common header, which 87
             // bytes fail, but short of the 120 bytes that version 7 needs.
             auto b = ParadoxBuilder(12).field(0x01, 1, "A").bytes();
             b.resize(0x70);
             return b;
         },
         Status::FileTooShort, "120-byte header"},
        {"primary index", bytesOf(table().fileType(1)), Status::NotATable, "primary index (.PX)"},
        {"secondary index", bytesOf(table().fileType(3)), Status::NotATable, "index (.Xnn)"},
        {"incrementing secondary index", bytesOf(table().fileType(5)), Status::NotATable,
         "index (.Xnn)"},
        {"secondary index Y", bytesOf(table().fileType(4)), Status::NotATable, "index (.Ynn)"},
        {"composite index", bytesOf(table().fileType(6)), Status::NotATable,
         "composite secondary index (.XGn)"},
        {"composite index Y", bytesOf(table().fileType(7)), Status::NotATable, "(.YGn)"},
        {"incrementing composite", bytesOf(table().fileType(8)), Status::NotATable, "(.XGn)"},
        {"no Paradox file type", bytesOf(table().fileType(9)), Status::UnknownFormat,
         "file type 9"},
        {"version below 3.0", bytesOf(ParadoxBuilder(2).field(0x01, 1, "A")),
         Status::UnknownVersion, "file version 2"},
        {"version above 7", bytesOf(ParadoxBuilder(13).field(0x01, 1, "A")), Status::UnknownVersion,
         "file version 13"},
        {"block size 0", bytesOf(table().blockSize(0)), Status::DamagedHeader, "block size 0"},
        {"block size 5", bytesOf(table().blockSize(5)), Status::DamagedHeader, "block size 5"},
        {"block size 64", bytesOf(table().blockSize(64)), Status::DamagedHeader, "block size 64"},
        {"no fields", bytesOf(table().fieldCount(0)), Status::DamagedHeader, "field count 0"},
        {"256 fields", bytesOf(table().fieldCount(256)), Status::DamagedHeader, "field count 256"},
        {"header ends before the names",
         bytesOf(table().headerSize(static_cast<std::uint16_t>(t.namesStart() + 3))),
         Status::DamagedHeader, "leaves no room for the names of 2 fields"},
        {"header past the end of the file",
         [] {
             // The builder states a header of 2048 bytes here. Cutting the file to 1500 leaves
             // that number in place, so the header claims more than the file holds.
             auto b = ParadoxBuilder(12).field(0x01, 1, "A").bytes();
             b.resize(1500);
             return b;
         },
         Status::FileTooShort, "the header size 2048 runs past the end of the file (1500 bytes)"},
        {"name list past the header",
         bytesOf(table().headerSize(static_cast<std::uint16_t>(t.namesStart() + 6))),
         Status::DamagedHeader, "the name of field 2 runs past the end of the header"},
        {"last NUL missing",
         bytesOf(table().headerSize(static_cast<std::uint16_t>(t.namesEnd() - 1))),
         Status::DamagedHeader, "the name of field 2 runs past the end of the header"},
        {"name too long", bytesOf(ParadoxBuilder(12).field(0x01, 5, std::string(32, 'n'))),
         Status::DamagedHeader, "the name of field 1 is longer than 31 bytes"},
        {"empty name", bytesOf(ParadoxBuilder(12).field(0x01, 5, "A").field(0x01, 5, "")),
         Status::DamagedHeader, "field 2 has no name"},
        {"record size disagrees", bytesOf(table().recordSize(15)), Status::DamagedHeader,
         "the fields add up to 14 bytes per record where the header says 15"},
        {"Alpha of 0 bytes", withField(0x01, 0), Status::DamagedHeader,
         "field 2 of type 0x01 has the size 0, not between 1 and 255"},
        {"Bytes of 0 bytes", withField(0x18, 0), Status::DamagedHeader, "not between 1 and 255"},
        {"Date of 8 bytes", withField(0x02, 8), Status::DamagedHeader, "size 8, not 4"},
        {"Short of 4 bytes", withField(0x03, 4), Status::DamagedHeader, "size 4, not 2"},
        {"Long of 2 bytes", withField(0x04, 2), Status::DamagedHeader, "size 2, not 4"},
        {"Money of 4 bytes", withField(0x05, 4), Status::DamagedHeader, "size 4, not 8"},
        {"Number of 10 bytes", withField(0x06, 10), Status::DamagedHeader, "size 10, not 8"},
        {"Logical of 2 bytes", withField(0x09, 2), Status::DamagedHeader, "size 2, not 1"},
        {"Time of 8 bytes", withField(0x14, 8), Status::DamagedHeader, "size 8, not 4"},
        {"Timestamp of 4 bytes", withField(0x15, 4), Status::DamagedHeader, "size 4, not 8"},
        {"AutoInc of 2 bytes", withField(0x16, 2), Status::DamagedHeader, "size 2, not 4"},
        {"Memo of 9 bytes", withField(0x0C, 9), Status::DamagedHeader, "not between 10 and 250"},
        {"Graphic of 251 bytes", withField(0x10, 251), Status::DamagedHeader,
         "not between 10 and 250"},
        {"BCD of 33 decimals", withField(0x17, 33), Status::DamagedHeader,
         "size 33, not between 0 and 32"},
        {"unknown type of 0 bytes", withField(0x07, 0), Status::DamagedHeader,
         "field 2 of type 0x07 has the size 0"},
        // What the types and sizes say of the whole list comes before any name's fault.
        {"empty name, then a wrong size",
         bytesOf(ParadoxBuilder(12).field(0x01, 5, "").field(0x02, 8, "B")), Status::DamagedHeader,
         "field 2 of type 0x02 has the size 8, not 4"},
        {"empty name, then a wrong record size",
         bytesOf(ParadoxBuilder(12).field(0x01, 5, "").field(0x01, 5, "B").recordSize(11)),
         Status::DamagedHeader,
         "the fields add up to 10 bytes per record where the header says 11"},
    };
    // An EngineError is the one accepted outcome. Another kind of exception is not caught here and
    // fails the test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            describe(c.file());
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "read as a table";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.status(), c.status);
            const std::string message = e.what();
            // Searching backwards from position 0 can match just at the start, so this asks
            // whether the message begins with the name that describe() passes in.
            EXPECT_EQ(message.rfind("built.db: ", 0), 0U) << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
        }
    }
}

// A message should point at the very byte at fault, not just at the field or the start of the
// field list.
TEST(ParadoxReader, SaysWhereTheDamageIs)
{
    ParadoxBuilder b(12);
    // A Date must be 4 bytes, so the 9 is what gets refused.
    b.field(0x01, 10, "Name").field(0x02, 9, "Born");
    try {
        describe(b.bytes());
        FAIL();
    } catch (const EngineError& e) {
        // In version 7 the field info starts at 0x78 with two bytes per field, type then size. The
        // size of the second field is therefore at 0x78 + 2 + 1, which is offset 123.
        EXPECT_NE(std::string(e.what()).find("(at offset " + std::to_string(0x78 + 3) + ")"),
                  std::string::npos)
            << e.what();
    }
}

// The names lie one after the other: wherever in the header a name ends, whatever bytes it
// holds and however long it is, the reader takes each as a plain walk from NUL to NUL does.
TEST(ParadoxReader, ReadsTheNamesAsAPlainWalkDoes)
{
    // A fixed seed makes every run produce the same tables, so the round number in a failure
    // message is enough to reproduce it. Adding or reordering calls to random() changes all tables
    // that follow.
    std::mt19937 random(26);
    // Bytes that stand for the same single byte in UTF-8, so they come back unchanged. 0x7F is the
    // highest of them.
    const char plain[] = {'A', 'z', '_', ' ', '7', '\x7F'};
    // 0xC9 is a valid letter in code page 1252 that takes two bytes in UTF-8. The other two lie
    // below 0x20 and make the name damaged.
    const char unusual[] = {'\xC9', '\x0D', '\x01'};
    for (int round = 0; round < 3000; ++round) {
        ParadoxBuilder b(12);
        b.codePage(1252);
        const std::size_t fields = 1 + random() % 255;
        std::vector<std::string> names;
        for (std::size_t i = 0; i < fields; ++i) {
            // From 1 to 31 bytes, the lengths a name may have.
            std::size_t length = 1 + random() % MaxFieldNameBytes;
            // About one name in a thousand gets a length that must be refused: either 0, or 32 to
            // 35. With up to 255 names in a table a higher rate would leave few tables readable.
            if (random() % 1000 == 0)
                length = random() % 2 == 0 ? 0 : 32 + random() % 4;
            std::string name;
            for (std::size_t c = 0; c < length; ++c)
                name += random() % 200 == 0 ? unusual[random() % 3] : plain[random() % 6];
            names.push_back(name);
            // One-byte Logical fields keep types, sizes and record size correct, so that a refusal
            // can come just from the names or the header size.
            b.field(0x09, 1, name);
        }
        // With 30 bytes to spare, the header's end cannot be what stops a name: even a last name
        // of one byte has 1 + 1 + 30 = 32 bytes from its start, the full limit.
        std::size_t headerSize = b.namesEnd() + 30;
        // Ends the header 1 to 40 bytes too early. One byte is enough for a refusal, as it takes
        // away the last name's NUL; 40 bytes reach back into earlier names.
        if (random() % 8 == 0) // the last names run past the header's end
            headerSize = b.namesEnd() - 1 - random() % 40;
        // Fits into 16 bits: 255 names of at most 35 bytes and a NUL come to 9180 bytes, and the
        // part before them is small.
        b.headerSize(static_cast<std::uint16_t>(headerSize));

        // The plain walk: each name ends at its NUL, inside 32 bytes and inside the header.
        std::optional<std::size_t> damaged;
        std::size_t at = b.namesStart();
        for (std::size_t i = 0; i < fields && !damaged; ++i) {
            // The bytes a name and its NUL may use. Taking the smaller of at and headerSize keeps
            // the unsigned subtraction from wrapping once a name starts past the header's end;
            // room is then 0 and the name counts as damaged.
            const std::size_t room =
                std::min<std::size_t>(headerSize - std::min(at, headerSize), 32);
            const std::string& name = names[i];
            // The comparison includes equality because the NUL needs a byte too: with room for 32,
            // a name of 31 bytes fits and one of 32 does not.
            if (name.size() >= room || name.empty() ||
                std::any_of(name.begin(), name.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
                damaged = i;
            // Steps over the name and its NUL to the start of the next. The loop stops at the
            // first damaged name, since that is the one the reader should report.
            at += name.size() + 1;
        }
        // Every name needs two bytes at least, a character and its NUL. If the header is too short
        // even for that, the reader refuses the list as a whole, before looking at single names.
        const bool roomForNames = headerSize >= b.namesStart() + 2 * fields;
        try {
            const TableDescription d = describe(b.bytes());
            // The reader accepted the table, so the plain walk must have found nothing wrong
            // either.
            ASSERT_TRUE(roomForNames && !damaged) << round;
            ASSERT_EQ(d.fields.size(), fields) << round;
            for (std::size_t i = 0; i < fields; ++i) {
                std::string expected;
                // In a table that was accepted, 0xC9 is the one byte that changes: it becomes the
                // two UTF-8 bytes C3 89. Names with control characters do not get this far.
                for (const char c : names[i])
                    expected += c == '\xC9' ? std::string("\xC3\x89") : std::string(1, c);
                ASSERT_EQ(d.fields[i].szName, expected) << round << " field " << i + 1;
            }
        } catch (const EngineError& e) {
            // The opposite direction: a refusal has to be backed by damage that the plain walk
            // found as well.
            ASSERT_TRUE(!roomForNames || damaged) << round << ": " << e.what();
            ASSERT_EQ(e.status(), Status::DamagedHeader) << round << ": " << e.what();
            // Without room for the list the message names no single field, so there is nothing to
            // compare. With room, the assertion above guarantees that damaged holds a value.
            if (roomForNames) {
                // The space after the number keeps field 1 from matching a message about field 12.
                ASSERT_NE(std::string(e.what()).find("field " + std::to_string(*damaged + 1) + " "),
                          std::string::npos)
                    << round << ": " << e.what();
            }
        }
    }
}

// From the first 128 bytes of a file, paradoxHeaderBytes() tells how long its header is; 0 means
// that there is no header to go on reading.
TEST(ParadoxReader, NeedsOnlyTheHeaderSizeFromAPrefix)
{
    const auto membre = readBytes(Fixtures / "teverett__paradoxReader/examples/MEMBRE.DB");
    const ByteView prefix{std::span(membre).first(128)};
    // 4096 is far more than the 128 bytes given, so the answer has to come from the size stored in
    // the header and not from the length of the prefix.
    EXPECT_EQ(paradoxHeaderBytes(prefix), 4096U);

    // A dBase table, an index and a cut prefix ask for nothing more.
    const auto dbase = readBytes(Fixtures / "olemb__dbfread/people.dbf");
    EXPECT_EQ(paradoxHeaderBytes(ByteView(std::span(dbase).first(128))), 0U);
    // A well-formed header in all but its file type, so the type alone has to lead to 0.
    auto index = ParadoxBuilder(12).field(0x01, 1, "A").fileType(1).bytes();
    EXPECT_EQ(paradoxHeaderBytes(ByteView(std::span(index).first(128))), 0U);
    EXPECT_EQ(paradoxHeaderBytes(ByteView(std::span(membre).first(40))), 0U);
}

// Tables of every version, so that the cuts and flips reach every branch of the reader.
const std::pair<Root, const char*> SweptTables[] = {
    {Fixture, "leonhad__paradoxdriver/areas/AREACODE.DB"},
    {Fixture, "leonhad__paradoxdriver/encrypt/encrypted35.db"},
    {Fixture, "leonhad__paradoxdriver/areas/ZIPCODES.DB"},
    {Fixture, "leonhad__paradoxdriver/fields/bcd.db"},
    {Fixture, "steinm__pxlib/testdata/TypSammlung.DB"},
    {Fixture, "teverett__paradoxReader/examples/MEMBRE.DB"},
    {Made, "paradox/pxlib_secret.db"},
};

// Returns just the header of a table, without its data. The two sweeps below rely on this: every
// byte they cut or change belongs to the header.
std::vector<std::uint8_t> headerOf(Root root, const char* file)
{
    auto bytes = readBytes(pathOf(root, file));
    // The header size is a 16-bit number at offset 2, low byte first: the bytes 00 10 give 0x1000,
    // or 4096. Widening to size_t comes before the shift.
    const std::size_t headerSize = bytes.at(2) | std::size_t{bytes.at(3)} << 8U;
    bytes.resize(headerSize);
    return bytes;
}

// Tries each length from 0 up to one byte less than the header, and no cut may pass as a table,
// not even one that falls behind the last name.
TEST(ParadoxReader, RefusesEveryCutOfARealHeader)
{
    for (const auto& [root, file] : SweptTables) {
        SCOPED_TRACE(file);
        const auto header = headerOf(root, file);
        for (std::size_t n = 0; n < header.size(); ++n) {
            try {
                // n is passed as the file size too, so the reader sees a file that really ends
                // there.
                describeTableBytes(std::span(header).first(n), n, file, FormatHint::Paradox);
                ADD_FAILURE() << "a header cut at " << n << " was read as a table";
            } catch (const EngineError&) {
            }
        }
        // The counterpart to the loop: the complete header is accepted without any data after it,
        // so the refusals above are due to the cut and not to the missing records.
        EXPECT_NO_THROW(describeTableBytes(header, header.size(), file, FormatHint::Paradox));
    }
}

// Whatever a damaged header makes of it, what the reader returns holds together.
void expectConsistent(const TableDescription& d)
{
    // The assertions here return just from this function. A caller that must stop has to ask
    // HasFailure() itself, as the sweep below does.
    ASSERT_EQ(d.fields.size(), d.props.iFields);
    ASSERT_GE(d.fields.size(), 1U);
    ASSERT_LE(d.fields.size(), 255U);
    // Recomputes the layout from the sizes: each field has to start where the one before it ended,
    // and the end of the last has to be the record size.
    int offset = 0;
    for (std::size_t i = 0; i < d.fields.size(); ++i) {
        const FLDDesc& f = d.fields[i];
        EXPECT_EQ(f.iFldNum, i + 1);
        EXPECT_EQ(f.iOffset, offset);
        EXPECT_GT(f.iUnits1, 0);
        // Bounded, because a name without its NUL is one of the faults looked for: strnlen() then
        // returns the full capacity, and the check for less than that fails.
        const std::size_t length = strnlen(f.szName, FieldNameCapacity);
        EXPECT_GT(length, 0U);
        EXPECT_LT(length, FieldNameCapacity);
        offset += f.iUnits1;
    }
    EXPECT_EQ(offset, d.props.iRecBufSize);
    EXPECT_EQ(d.props.bProtected, d.passwordChecksum != 0);
}

// Overwrites a few random bytes of a real header and accepts two outcomes: an EngineError, or a
// description that passes expectConsistent(). Other exceptions fail the test.
TEST(ParadoxReader, SurvivesFlippedBytesInRealHeaders)
{
    constexpr int Rounds = 800;
    // The fixed seed makes a reported round repeatable. The generator runs on from table to table,
    // so changing the list of tables or the number of rounds changes what later tables get.
    std::mt19937 random(20240611);
    for (const auto& [root, file] : SweptTables) {
        SCOPED_TRACE(file);
        const auto header = headerOf(root, file);
        // Half the flips go to the fixed part and the field info, where the reader looks most.
        const std::size_t fieldCount = header[0x21];
        // For the 92 fields of MEMBRE.DB this is 0x78 + 184, or 304 bytes out of 4096. Without
        // this range most flips would land in parts with little effect. The minimum keeps the
        // index inside a shorter header.
        const std::size_t hot = std::min(header.size(), 0x78 + 2 * fieldCount);
        int accepted = 0;
        for (int round = 0; round < Rounds; ++round) {
            // Each round starts from the intact header, so damage does not pile up over the
            // rounds.
            auto mutated = header;
            const int flips = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < flips; ++i) {
                const std::size_t range = random() % 2 == 0 ? mutated.size() : hot;
                // The cast keeps the low 8 bits. The new value can equal the old one, so a round
                // may leave the header as it was.
                mutated[random() % range] = static_cast<std::uint8_t>(random());
            }
            try {
                expectConsistent(describeBytes(mutated, mutated.size(), file, FormatHint::Paradox));
                ++accepted;
            } catch (const EngineError&) {
            }
            // Stops at the first bad round and names it; otherwise one fault could be reported
            // hundreds of times over. This also catches the failures recorded inside
            // expectConsistent().
            if (testing::Test::HasFailure()) {
                ADD_FAILURE() << "after round " << round;
                return;
            }
        }
        // Both kinds of outcome, or the sweep would show nothing.
        EXPECT_GT(accepted, 0);
        EXPECT_LT(accepted, Rounds);
    }
}

} // namespace

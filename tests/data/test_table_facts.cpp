// The facts of a table file beside its fields, over real tables of every kind. The expected
// values were read from the files' bytes with a few lines of Python and xxd; the record
// counts were cross-checked with independent readers (dbfread 2.0.7 for dBase, pxlib 0.6.8's
// PX_get_value "numrecords" for Paradox), written beside each case.
#include "CompanionCache.h"
#include "CompanionFiles.h"
#include "Companions.h"
#include "DbaseBuilder.h"
#include "DescribedTable.h"
#include "Engine.h"
#include "TTable.h"
#include "TableFile.h"
#include "TestFiles.h"

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tabledoc::data {
namespace {

namespace fs = std::filesystem;
using test::DbaseBuilder;

// What one field of a table is expected to look like. A case lists just the fields worth pinning,
// so each check says where its field stands instead of relying on its place in the list.
// expectFacts looks it up at that position and compares the members one by one.
struct FieldCheck
{
    // Position and number part ways at hidden columns. In dbase_31.dbf _NullFlags stands at index
    // 10 but has number 0, while UNITPRICE at index 5 has number 6, one more than its index.
    std::size_t index; ///< in TableFacts::fields, hidden columns counted
    std::uint16_t number;
    // Names are compared after decoding, so a Cyrillic or accented name is written here in Unicode
    // escapes and not in the bytes of the table's code page.
    const char* name;
    const char* nativeType;
    const char* nativeTypeName;
    // Counted from the start of the record. A dBase record opens with its deletion flag byte, so
    // its first field lies at 1; a Paradox record has no such byte and its first field lies at 0.
    std::uint32_t offset;
    std::uint32_t size;
    std::uint16_t decimals = 0;
    // The letters must stand in the order in which flagsOf appends them, because the two strings
    // are compared whole: a binary autoincrement field is "BA", and "AB" would fail.
    const char* flags = ""; ///< N nullable, B binary, S system, A autoincrement, K key
};

// All that is expected of one table file. The rows below are written with designated initializers,
// which C++ requires in the order of declaration, so a new member has to be given in the rows at
// the same place as here. Members with a default may be left out of a row, and expectFacts then
// checks for that default, not for nothing.
struct Case
{
    // Held as a std::string because fixture() and made() return temporaries; a pointer into one of
    // them would dangle once the row is built.
    std::string path;
    // The first letter also selects the format: expectFacts takes a version that begins with P for
    // a Paradox table and anything else for a dBase one.
    const char* version;
    std::uint16_t versionByte;
    unsigned codePage;
    CodePageSource source;
    std::uint32_t recordCount;
    // Left empty when the header and the file agree, and then the facts must be empty too. Equal
    // counts can still need a value: client.dbf has 8 records in the header and 8 in the file, but
    // 95 bytes follow them, so 8 is expected here together with a note.
    std::optional<std::uint64_t> recordsInFile = {};
    // The Paradox rows leave this empty, and expectFacts then requires that the facts hold no date
    // either.
    std::optional<CalendarDate> lastUpdate = {};
    // For dBase this includes the deletion flag byte: people.dbf has fields of 16 and 8 bytes, and
    // 1 + 16 + 8 gives 25.
    std::uint32_t recordLength;
    // In the older dBase layout this is 32 bytes, 32 more for each field and one terminator: two
    // fields in people.dbf give 32 + 64 + 1 = 97. A Visual FoxPro header adds 263 bytes for the
    // backlink, so the 11 fields of dbase_31.dbf give 32 + 352 + 1 + 263 = 648.
    std::uint32_t headerLength;
    const char* memo = nullptr; ///< the memo file's expected name; nothing when none is needed
    // A row that names a memo but leaves this false describes a missing companion, and then its
    // notes must hold the matching sentence, as with dbase_83_missing_memo.dbf.
    bool memoPresent = false;
    // Serves both formats: the production index of a dBase table and the primary index of a
    // Paradox one. expectFacts derives the flags productionIndex and keyed from it. The rows that
    // set it also carry a note, since the index is absent from the folder in each of them.
    const char* index = nullptr; ///< the index file's expected name; nothing when none is announced
    // A sample, not the full list. An empty list does not leave the fields untested, since the
    // test over all cases also walks the whole record and compares each visible field with the
    // table's description.
    std::vector<FieldCheck> fields = {};
    // Compared as a whole, so the wording, the number and the order of the notes all count, and an
    // empty list means that the facts must have nothing to remark.
    std::vector<std::string> notes = {};
    // Paradox only.
    unsigned keyFields = 0;
    // In KiB. Zero stands for a table whose facts have no block size at all, which is what the
    // dBase rows expect.
    unsigned blockSize = 0;
    const char* sortOrderName = "";
    const char* storedTableName = "";
    bool isProtected = false;
    // dBase only.
    const char* databaseContainer = "";
};

// Gives the full path of a table collected from another project. The name includes the subfolder,
// so that equal file names from different projects do not clash.
std::string fixture(const char* name)
{
    return (test::fixturesDir() / name).string();
}

// Like fixture(), but for the tables in the test tables folder, which several tests below also
// open by name.
std::string made(const char* name)
{
    return (test::testTablesDir() / name).string();
}

// Takes the year in full, as the facts report it, and not as the byte a header stores: a header
// byte of 126 is written here as 2026.
CalendarDate day(std::uint16_t y, std::uint8_t m, std::uint8_t d)
{
    return {y, m, d};
}

// The expected values shared by the tests below. The list is built on the first call and lives
// until the program ends, so references to its rows stay valid. Two tests take row 4,
// dbase_30.dbf, by position; a row inserted before it would silently give them another table.
const std::vector<Case>& cases()
{
    using S = CodePageSource;
    // The row with the corrupted header shows how surplus bytes are counted. Its record area seems
    // to start 263 bytes early and holds 263 + 162 = 425 bytes; divided by the record length of
    // 162 that makes 2 records and 101 bytes left over, which is just what its note says although
    // the header counts 1.
    static const std::vector<Case> all = {
        // dbfread: 3 records in the header, 2 not deleted.
        {
            .path = fixture("olemb__dbfread/people.dbf"),
            .version = "dBase III",
            .versionByte = 0x03,
            .codePage = 437,
            .source = S::Default,
            .recordCount = 3,
            .lastUpdate = day(2014, 8, 2),
            .recordLength = 25,
            .headerLength = 97,
            .fields =
                {
                    {.index = 0,
                     .number = 1,
                     .name = "NAME",
                     .nativeType = "C",
                     .nativeTypeName = "Character",
                     .offset = 1,
                     .size = 16},
                    {.index = 1,
                     .number = 2,
                     .name = "BIRTHDATE",
                     .nativeType = "D",
                     .nativeTypeName = "Date",
                     .offset = 17,
                     .size = 8},
                },
        },
        // dbfread: 67.
        {
            .path = fixture("infused__dbf/dbase_83.dbf"),
            .version = "dBase III with memo",
            .versionByte = 0x83,
            .codePage = 437,
            .source = S::Default,
            .recordCount = 67,
            .lastUpdate = day(2003, 12, 18),
            .recordLength = 805,
            .headerLength = 513,
            .memo = "dbase_83.dbt",
            .memoPresent = true,
            .fields =
                {
                    {.index = 11,
                     .number = 12,
                     .name = "DESC",
                     .nativeType = "M",
                     .nativeTypeName = "Memo",
                     .offset = 780,
                     .size = 10},
                },
        },
        {
            .path = fixture("infused__dbf/dbase_83_missing_memo.dbf"),
            .version = "dBase III with memo",
            .versionByte = 0x83,
            .codePage = 437,
            .source = S::Default,
            .recordCount = 67,
            .lastUpdate = day(2003, 12, 18),
            .recordLength = 805,
            .headerLength = 513,
            .memo = "dbase_83_missing_memo.dbt",
            .notes = {"the memo file dbase_83_missing_memo.dbt that the table's fields need is not "
                      "beside it"},
        },
        // dbfread: 10.
        {
            .path = fixture("infused__dbf/dbase_8b.dbf"),
            .version = "dBase IV",
            .versionByte = 0x8B,
            .codePage = 437,
            .source = S::Default,
            .recordCount = 10,
            .lastUpdate = day(2000, 6, 12),
            .recordLength = 160,
            .headerLength = 225,
            .memo = "dbase_8b.dbt",
            .memoPresent = true,
            .fields =
                {
                    {.index = 4,
                     .number = 5,
                     .name = "FLOAT",
                     .nativeType = "F",
                     .nativeTypeName = "Float",
                     .offset = 130,
                     .size = 20,
                     .decimals = 18},
                },
        },
        // dbfread: 34.
        {
            .path = fixture("infused__dbf/dbase_30.dbf"),
            .version = "Visual FoxPro",
            .versionByte = 0x30,
            .codePage = 1252,
            .source = S::LanguageDriver,
            .recordCount = 34,
            .lastUpdate = day(2006, 9, 9),
            .recordLength = 3907,
            .headerLength = 4936,
            .memo = "dbase_30.fpt",
            .memoPresent = true,
            .index = "dbase_30.cdx",
            .fields =
                {
                    {.index = 2,
                     .number = 3,
                     .name = "APPNOTES",
                     .nativeType = "M",
                     .nativeTypeName = "Memo",
                     .offset = 28,
                     .size = 4},
                },
            .notes =
                {"the production index dbase_30.cdx that the header announces is not beside it"},
        },
        // dbfread: 77.
        {
            .path = fixture("infused__dbf/dbase_31.dbf"),
            .version = "Visual FoxPro with autoincrement",
            .versionByte = 0x31,
            .codePage = 1252,
            .source = S::LanguageDriver,
            .recordCount = 77,
            .lastUpdate = day(2002, 8, 2),
            .recordLength = 95,
            .headerLength = 648,
            .index = "dbase_31.cdx",
            .fields =
                {
                    {.index = 0,
                     .number = 1,
                     .name = "PRODUCTID",
                     .nativeType = "I",
                     .nativeTypeName = "Integer",
                     .offset = 1,
                     .size = 4,
                     .flags = "BA"},
                    {.index = 5,
                     .number = 6,
                     .name = "UNITPRICE",
                     .nativeType = "Y",
                     .nativeTypeName = "Currency",
                     .offset = 73,
                     .size = 8,
                     .decimals = 4,
                     .flags = "NB"},
                    {.index = 10,
                     .number = 0,
                     .name = "_NullFlags",
                     .nativeType = "0",
                     .nativeTypeName = "Null flags",
                     .offset = 94,
                     .size = 1,
                     .flags = "BS"},
                },
            .notes =
                {"the production index dbase_31.cdx that the header announces is not beside it",
                 "dbase_31.dbf: the table's database container northwind.dbc is not in the "
                 "folder; its descriptions are not shown."},
            .databaseContainer = "northwind.dbc",
        },
        // dbfread: 1.
        {
            .path = fixture("infused__dbf/dbase_32.dbf"),
            .version = "Visual FoxPro with varchar",
            .versionByte = 0x32,
            .codePage = 1252,
            .source = S::LanguageDriver,
            .recordCount = 1,
            .lastUpdate = day(2012, 1, 29),
            .recordLength = 252,
            .headerLength = 360,
            .fields =
                {
                    {.index = 0,
                     .number = 1,
                     .name = "NAME",
                     .nativeType = "V",
                     .nativeTypeName = "Varchar",
                     .offset = 1,
                     .size = 250,
                     .flags = "B"},
                    {.index = 1,
                     .number = 0,
                     .name = "_NullFlags",
                     .nativeType = "0",
                     .nativeTypeName = "Null flags",
                     .offset = 251,
                     .size = 1,
                     .flags = "BS"},
                },
        },
        // dbfread: 16.
        {
            .path = fixture("infused__dbf/foxprodb/calls.dbf"),
            .version = "Visual FoxPro",
            .versionByte = 0x30,
            .codePage = 1252,
            .source = S::LanguageDriver,
            .recordCount = 16,
            .lastUpdate = day(2015, 4, 28),
            .recordLength = 283,
            .headerLength = 488,
            .memo = "calls.fpt",
            .memoPresent = true,
            .index = "calls.cdx",
            .notes = {"the production index calls.cdx that the header announces is not beside it",
                      "calls.dbf: the table's database container foxpro-db-test.dbc is not in the "
                      "folder; its descriptions are not shown."},
            .databaseContainer = "foxpro-db-test.dbc",
        },
        // dbfread: 3 (it cannot decode the records, the header count it reads is 3).
        {
            .path = fixture("luads__php-xbase/dBase/dBaseVII.dbf"),
            .version = "dBase 7",
            .versionByte = 0x8C,
            .codePage = 866,
            .source = S::DriverName,
            .recordCount = 3,
            .lastUpdate = day(2020, 2, 22),
            .recordLength = 126,
            .headerLength = 645,
            .memo = "dBaseVII.dbt",
            .fields =
                {
                    {.index = 6,
                     .number = 7,
                     .name = "AUTO_INC",
                     .nativeType = "+",
                     .nativeTypeName = "Autoincrement",
                     .offset = 70,
                     .size = 4,
                     .flags = "A"},
                    {.index = 9,
                     .number = 10,
                     .name = "DATETIME",
                     .nativeType = "@",
                     .nativeTypeName = "Timestamp",
                     .offset = 98,
                     .size = 8},
                    {.index = 10,
                     .number = 11,
                     .name = "BLOB",
                     .nativeType = "B",
                     .nativeTypeName = "Binary",
                     .offset = 106,
                     .size = 10},
                },
            .notes = {"the memo file dBaseVII.dbt that the table's fields need is not beside it"},
        },
        // dbfread: 975 in the header.
        {
            .path = fixture("infused__dbf/dbase_f5.dbf"),
            .version = "FoxPro 2",
            .versionByte = 0xF5,
            .codePage = 437,
            .source = S::Default,
            .recordCount = 975,
            .lastUpdate = day(2004, 2, 28),
            .recordLength = 969,
            .headerLength = 1921,
            .memo = "dbase_f5.fpt",
            .memoPresent = true,
        },
        // dbfread: 1. The writer stores the year as 126 (2026).
        {
            .path = made("dbase/clp.dbf"),
            .version = "Clipper",
            .versionByte = 0x03,
            .codePage = 437,
            .source = S::LanguageDriver,
            .recordCount = 1,
            .lastUpdate = day(2026, 12, 18),
            .recordLength = 312,
            .headerLength = 129,
            .fields =
                {
                    {.index = 0,
                     .number = 1,
                     .name = "LONGTEXT",
                     .nativeType = "C",
                     .nativeTypeName = "Character",
                     .offset = 1,
                     .size = 300},
                },
        },
        // dbfread: 1. python3-dbf stores the year of a Visual FoxPro table as 26.
        {
            .path = made("dbase/vfp.dbf"),
            .version = "Visual FoxPro",
            .versionByte = 0x30,
            .codePage = 1251,
            .source = S::LanguageDriver,
            .recordCount = 1,
            .lastUpdate = day(2026, 12, 18),
            .recordLength = 54,
            .headerLength = 520,
            .memo = "vfp.fpt",
            .memoPresent = true,
            .fields =
                {
                    {.index = 0,
                     .number = 1,
                     .name = "NAME",
                     .nativeType = "C",
                     .nativeTypeName = "Character",
                     .offset = 1,
                     .size = 20,
                     .flags = "N"},
                    {.index = 4,
                     .number = 5,
                     .name = "RATIO",
                     .nativeType = "B",
                     .nativeTypeName = "Double",
                     .offset = 41,
                     .size = 8},
                    {.index = 6,
                     .number = 0,
                     .name = "_NULLFLAGS",
                     .nativeType = "0",
                     .nativeTypeName = "Null flags",
                     .offset = 53,
                     .size = 1,
                     .flags = "BS"},
                },
        },
        // dbfread: 8 in the header, 8 read; 95 bytes after them that no record claims.
        {
            .path = fixture("yellowfeather__DbfDataReader/client.dbf"),
            .version = "dBase IV",
            .versionByte = 0x8B,
            .codePage = 437,
            .source = S::Default,
            .recordCount = 8,
            .recordsInFile = 8,
            .lastUpdate = day(1988, 10, 17),
            .recordLength = 152,
            .headerLength = 353,
            .memo = "client.dbt",
            .memoPresent = true,
            .index = "client.mdx",
            .notes = {"the header says 8 records, the file holds 8 and 95 bytes more",
                      "the production index client.mdx that the header announces is not beside it"},
        },
        // Its header length leaves out the backlink, so the records seem to start 263 bytes
        // early (dbfread fails on the first record).
        {
            .path = fixture(
                "albfernandez__javadbf/bug-33-corrupted-file-sync-mode/myfileafter-corrupted.dbf"),
            .version = "Visual FoxPro",
            .versionByte = 0x30,
            .codePage = 1252,
            .source = S::LanguageDriver,
            .recordCount = 1,
            .recordsInFile = 2,
            .lastUpdate = day(2017, 8, 9),
            .recordLength = 162,
            .headerLength = 705,
            .notes = {"the header says 1 record, the file holds 2 and 101 bytes more"},
        },
        // pxlib: 3218 records, 1 key field, table name resttemp.DB.
        {
            .path = fixture("leonhad__paradoxdriver/geog/County.DB"),
            .version = "Paradox 7",
            .versionByte = 12,
            .codePage = 437,
            .source = S::ParadoxCodePage,
            .recordCount = 3218,
            .recordLength = 36,
            .headerLength = 2048,
            .index = "County.PX",
            .fields =
                {
                    {.index = 0,
                     .number = 1,
                     .name = "CountyID",
                     .nativeType = "I",
                     .nativeTypeName = "Long integer",
                     .offset = 0,
                     .size = 4,
                     .flags = "K"},
                    {.index = 1,
                     .number = 2,
                     .name = "County",
                     .nativeType = "A",
                     .nativeTypeName = "Alpha",
                     .offset = 4,
                     .size = 25},
                },
            .notes = {"the primary index County.PX that the header announces is not beside it"},
            .keyFields = 1,
            .blockSize = 16,
            .sortOrderName = "ascii",
            .storedTableName = "resttemp.DB",
        },
        // pxlib: 4 records.
        {
            .path = fixture("leonhad__paradoxdriver/encrypt/encrypted.db"),
            .version = "Paradox 5",
            .versionByte = 11,
            .codePage = 850,
            .source = S::ParadoxCodePage,
            .recordCount = 4,
            .recordLength = 34,
            .headerLength = 2048,
            .fields =
                {
                    {.index = 0,
                     .number = 1,
                     .name = "Id",
                     .nativeType = "+",
                     .nativeTypeName = "Autoincrement",
                     .offset = 0,
                     .size = 4,
                     .flags = "A"},
                },
            .blockSize = 2,
            .sortOrderName = "ascii",
            .storedTableName = "resttemp.DB",
            .isProtected = true,
        },
        // pxlib: 5 records, 2 key fields.
        {
            .path = fixture("steinm__pxlib/testdata/TypSammlung.DB"),
            .version = "Paradox 7",
            .versionByte = 12,
            .codePage = 1252,
            .source = S::SortOrder,
            .recordCount = 5,
            .recordLength = 366,
            .headerLength = 2048,
            .memo = "TypSammlung.MB",
            .memoPresent = true,
            .index = "TypSammlung.PX",
            .fields =
                {
                    {.index = 1,
                     .number = 2,
                     .name = "Numerisch",
                     .nativeType = "N",
                     .nativeTypeName = "Number",
                     .offset = 30,
                     .size = 8,
                     .flags = "K"},
                    {.index = 2,
                     .number = 3,
                     .name = "W\u00E4hrung",
                     .nativeType = "$",
                     .nativeTypeName = "Money",
                     .offset = 38,
                     .size = 8},
                    {.index = 5,
                     .number = 6,
                     .name = "BCD",
                     .nativeType = "#",
                     .nativeTypeName = "BCD",
                     .offset = 52,
                     .size = 17,
                     .decimals = 6},
                    {.index = 8,
                     .number = 9,
                     .name = "Datum/Zeit",
                     .nativeType = "@",
                     .nativeTypeName = "Timestamp",
                     .offset = 77,
                     .size = 8},
                    {.index = 12,
                     .number = 13,
                     .name = "Bin\u00E4r",
                     .nativeType = "B",
                     .nativeTypeName = "Binary",
                     .offset = 101,
                     .size = 10},
                },
            .notes =
                {"the primary index TypSammlung.PX that the header announces is not beside it"},
            .keyFields = 2,
            .blockSize = 2,
            .sortOrderName = "ANSIINTL",
            .storedTableName = "resttemp.DB",
        },
        // pxlib: 20 records; sort order ANSII850 over code page 1252.
        {
            .path = fixture("leonhad__paradoxdriver/db/CUSTOMER.DB"),
            .version = "Paradox 7",
            .versionByte = 12,
            .codePage = 1252,
            .source = S::SortOrder,
            .recordCount = 20,
            .recordLength = 394,
            .headerLength = 2048,
            .memo = "CUSTOMER.MB",
            .memoPresent = true,
            .index = "CUSTOMER.PX",
            .fields =
                {
                    {.index = 8,
                     .number = 9,
                     .name = "Comments",
                     .nativeType = "M",
                     .nativeTypeName = "Memo",
                     .offset = 280,
                     .size = 110},
                },
            .notes = {"the primary index CUSTOMER.PX that the header announces is not beside it"},
            .keyFields = 1,
            .blockSize = 2,
            .sortOrderName = "ANSII850",
            .storedTableName = "resttemp.DB",
        },
        // pxlib: 239 records.
        {
            .path = fixture("leonhad__paradoxdriver/areas/AREACODE.DB"),
            .version = "Paradox 3.0",
            .versionByte = 3,
            .codePage = 437,
            .source = S::SortOrder,
            .recordCount = 239,
            .recordLength = 106,
            .headerLength = 234,
            .blockSize = 1,
            .sortOrderName = "ascii",
            .storedTableName = "RESTTEMP.DB",
        },
        // pxlib: 3 records.
        {
            .path = fixture("leonhad__paradoxdriver/fields/date35.db"),
            .version = "Paradox 3.5",
            .versionByte = 4,
            .codePage = 437,
            .source = S::SortOrder,
            .recordCount = 3,
            .recordLength = 4,
            .headerLength = 2048,
            .blockSize = 2,
            .sortOrderName = "ascii",
            .storedTableName = "DATE35.db",
        },
        // pxlib: no records, code page 866 under the sort order ANSIINTL.
        {
            .path = made("paradox/pxlib_cp866.db"),
            .version = "Paradox 7",
            .versionByte = 12,
            .codePage = 866,
            .source = S::ParadoxCodePage,
            .recordCount = 0,
            .recordLength = 32,
            .headerLength = 2048,
            .fields =
                {
                    {.index = 0,
                     .number = 1,
                     .name = "\u0418\u043C\u044F",
                     .nativeType = "A",
                     .nativeTypeName = "Alpha",
                     .offset = 0,
                     .size = 20},
                    {.index = 1,
                     .number = 2,
                     .name = "\u0426\u0435\u043D\u0430",
                     .nativeType = "N",
                     .nativeTypeName = "Number",
                     .offset = 20,
                     .size = 8},
                    {.index = 2,
                     .number = 3,
                     .name = "\u0414\u0430\u0442\u0430",
                     .nativeType = "D",
                     .nativeTypeName = "Date",
                     .offset = 28,
                     .size = 4},
                },
            .blockSize = 2,
            .sortOrderName = "ANSIINTL",
            .storedTableName = "pxlib_cp866",
        },
    };
    return all;
}

// Turns the separate flags of a field into one string, so that a failed comparison shows all of
// them at once. A field without flags gives an empty string. The order N, B, S, A, K is fixed
// here, and the expected strings rely on it.
std::string flagsOf(const FieldFacts& f)
{
    std::string flags;
    if (f.nullable)
        flags += 'N';
    if (f.binary)
        flags += 'B';
    if (f.system)
        flags += 'S';
    if (f.autoincrement)
        flags += 'A';
    if (f.key)
        flags += 'K';
    return flags;
}

// Compares the facts with a row, whichever way the facts were obtained: from the path or through
// an open cursor. Most checks are EXPECT, so one run shows all differences. The ASSERT checks
// guard what follows them; they leave this function only, and the calling test goes on. They also
// need it to return void.
void expectFacts(const TableFacts& facts, const Case& c)
{
    // The facts state the format separately, so it is derived from the expected version and not
    // from the facts under test. None of the dBase version names in the rows begins with P.
    const bool paradox = c.version[0] == 'P';
    EXPECT_EQ(facts.format, paradox ? "Paradox" : "dBase");
    EXPECT_EQ(facts.version, c.version);
    EXPECT_EQ(facts.versionByte, c.versionByte);
    EXPECT_EQ(facts.codePage, c.codePage);
    // Searching backwards from position 0 can match at the very start or not at all, so the result
    // is 0 just when the name begins with the prefix. The comma belongs to the prefix: without it
    // the expectation cp437 would also accept a longer number that begins with the same digits.
    EXPECT_EQ(facts.codePageName.rfind("cp" + std::to_string(c.codePage) + ", ", 0), 0U)
        << facts.codePageName;
    EXPECT_EQ(facts.codePageSource, c.source) << codePageSourceText(facts.codePageSource);
    EXPECT_EQ(facts.recordCount, c.recordCount);
    // Two optionals are equal when both are empty or both hold the same value, so this also fails
    // when the facts report a count that the row does not expect.
    EXPECT_EQ(facts.recordsInFile, c.recordsInFile);
    // Has to be an ASSERT: the lines below read through the optional, which is undefined when it
    // is empty.
    ASSERT_EQ(facts.lastUpdate.has_value(), c.lastUpdate.has_value());
    if (c.lastUpdate) {
        EXPECT_EQ(facts.lastUpdate->year, c.lastUpdate->year);
        EXPECT_EQ(facts.lastUpdate->month, c.lastUpdate->month);
        EXPECT_EQ(facts.lastUpdate->day, c.lastUpdate->day);
    }
    EXPECT_EQ(facts.recordLength, c.recordLength);
    EXPECT_EQ(facts.headerLength, c.headerLength);
    // The expected size is taken from the disk and not from the row, so it needs no upkeep in the
    // list.
    EXPECT_EQ(facts.fileSize, fs::file_size(c.path));
    // In these tables the fields fill the record completely. A table with spare bytes at the end
    // of its record would need a member of its own in Case.
    EXPECT_EQ(facts.unusedRecordBytes, 0U);
    EXPECT_EQ(facts.memo.expected, c.memo != nullptr);
    // The name is expected whether or not the file exists. For dBaseVII.dbf the facts must say
    // dBaseVII.dbt although no such file is there, since a user needs the name to know what to
    // look for.
    EXPECT_EQ(facts.memo.name, c.memo != nullptr ? c.memo : "");
    EXPECT_EQ(facts.memo.present, c.memoPresent);
    EXPECT_EQ(facts.index.expected, c.index != nullptr);
    EXPECT_EQ(facts.index.name, c.index != nullptr ? c.index : "");
    // Holds for all rows, so Case has no member for it. A fixture added together with its index
    // would fail here until one is introduced.
    EXPECT_FALSE(facts.index.present) << "no fixture comes with its index";
    // The announced index means something different in each format, so at most one of this flag
    // and the next may be set. For encrypted.db, a Paradox table without a key, both must be
    // false.
    EXPECT_EQ(facts.productionIndex, !paradox && c.index != nullptr);
    EXPECT_EQ(facts.keyed, paradox && c.index != nullptr);
    EXPECT_EQ(facts.keyFields, c.keyFields);
    // An empty optional is read as 0, the default of the row, so one comparison covers both
    // formats. It cannot tell an absent block size from a stated size of zero.
    EXPECT_EQ(facts.blockSizeKiB.value_or(0), c.blockSize);
    // Tests just the presence of the order: a Paradox table must state one and a dBase table must
    // not. Which order it is gets checked by name in the next line.
    EXPECT_EQ(facts.sortOrder.has_value(), paradox);
    EXPECT_EQ(facts.sortOrderName, c.sortOrderName);
    EXPECT_EQ(facts.storedTableName, c.storedTableName);
    EXPECT_EQ(facts.isProtected, c.isProtected);
    EXPECT_EQ(facts.databaseContainer, c.databaseContainer);
    EXPECT_EQ(facts.notes, c.notes);
    for (const FieldCheck& f : c.fields) {
        SCOPED_TRACE(f.name);
        // Stops before the vector is read out of bounds when fewer fields were found than the row
        // expects.
        ASSERT_LT(f.index, facts.fields.size());
        const FieldFacts& got = facts.fields[f.index];
        EXPECT_EQ(got.number, f.number);
        EXPECT_EQ(got.name, f.name);
        EXPECT_EQ(got.nativeType, f.nativeType);
        EXPECT_EQ(got.nativeTypeName, f.nativeTypeName);
        EXPECT_EQ(got.offset, f.offset);
        EXPECT_EQ(got.size, f.size);
        EXPECT_EQ(got.decimals, f.decimals);
        EXPECT_EQ(flagsOf(got), f.flags);
    }
}

// Checks each table twice: against the written expectations, and then for agreement with itself
// and with the description that describeTableFile makes of the same file. The second pass covers
// the fields that no row lists.
TEST(TableFacts, ReportsWhatTheHeaderOfEachRealTableSays)
{
    for (const Case& c : cases()) {
        // Names the table in each failure message, since all tables run through the same lines.
        SCOPED_TRACE(c.path);
        const TableFacts facts = describeTableFacts(c.path);
        expectFacts(facts, c);

        // Every field of the header in its order, hidden ones included, each where the
        // fields before it end; the visible ones as DbiGetFieldDescs gives them.
        const TableDescription d = describeTableFile(c.path);
        // Walks the visible fields of the description while the loop walks all fields of the
        // facts. It moves on just for visible ones, so a hidden column in the middle does not
        // shift the pairs after it.
        std::size_t visible = 0;
        // Where the next field must start. For people.dbf it begins at 1, becomes 17 after the 16
        // bytes of NAME and 25 after the 8 bytes of BIRTHDATE, which is the record length that the
        // last check compares it with.
        std::uint32_t offset = facts.format == "dBase" ? 1 : 0;
        for (const FieldFacts& f : facts.fields) {
            EXPECT_EQ(f.offset, offset) << f.name;
            offset += f.size;
            // A hidden column has no number that a caller could use, so 0 and the system flag must
            // always come together. The loop then skips it, as the description has no entry for
            // it.
            EXPECT_EQ(f.system, f.number == 0) << f.name;
            if (f.system)
                continue;
            // Fails here, before the description is read past its end, if the facts show more
            // visible fields than it has. Being in the test itself, this ASSERT also ends the run
            // over the remaining tables.
            ASSERT_LT(visible, d.fields.size());
            const FLDDesc& desc = d.fields[visible++];
            EXPECT_EQ(f.number, desc.iFldNum);
            EXPECT_EQ(f.name, desc.szName);
            EXPECT_EQ(f.nativeCode, desc.iNativeType);
            EXPECT_EQ(f.logicalType, desc.iFldType);
            // The units are taken as unsigned 16-bit numbers so that no sign takes part in the
            // comparison. LONGTEXT in clp.dbf, with 300 bytes, shows that a size need not fit in
            // one byte.
            EXPECT_EQ(f.size, static_cast<std::uint16_t>(desc.iUnits1));
            EXPECT_EQ(f.decimals, static_cast<std::uint16_t>(desc.iUnits2));
        }
        // The loop notices surplus fields in the facts; this notices missing ones, which would
        // otherwise pass because the loop simply ends sooner.
        EXPECT_EQ(visible, d.fields.size());
        // The fields together must reach the exact end of the record, hidden columns included. A
        // wrong size in the last field has no successor whose offset would reveal it, so it shows
        // up here.
        EXPECT_EQ(offset, facts.recordLength);
    }
}

// The cursor of an open table must give the same facts as the path alone, so the same row and the
// same comparison are used. The table chosen has a memo, an announced index that is absent and a
// note.
TEST(TableFacts, ComeThroughTheCursorOfAnOpenTable)
{
    // at() throws if the list ever becomes shorter than this, where an index in brackets would
    // read past its end.
    const Case& c = cases().at(4); // dbase_30.dbf
    TTable table;
    table.setTableName(c.path);
    table.open();
    TableFacts facts;
    ASSERT_EQ(DbiGetTableFacts(table.handle(), facts), 0);
    expectFacts(facts, c);
    // A null handle must be answered with an error code, not with a crash.
    EXPECT_EQ(DbiGetTableFacts(nullptr, facts), static_cast<DBIResult>(Status::InvalidHandle));
}

// The names are views the facts share: they stay whole when the table is closed, and in a
// copy once the facts it was made from are gone.
TEST(TableFacts, KeepTheirNamesAfterTheTableAndTheFactsTheyWereCopiedFrom)
{
    // Cyrillic names, decoded, and a dBase table's plain ones, kept as the header has them.
    for (const std::string& path :
         {made("paradox/pxlib_cp866.db"), cases().at(4).path /* dbase_30.dbf */}) {
        SCOPED_TRACE(path);
        // The expected names come from a description made separately, so they do not depend on the
        // table that is opened and closed below.
        const TableDescription d = describeTableFile(path);
        // Lives outside the inner block, so that it remains when the table and the original facts
        // are destroyed at the end of that block.
        std::optional<TableFacts> copy;
        {
            TTable table;
            table.setTableName(path);
            table.open();
            TableFacts facts;
            ASSERT_EQ(DbiGetTableFacts(table.handle(), facts), 0);
            // Closed before the copy is made, so the names have to survive twice: first the
            // closing of the table while the original facts still exist, then the end of those
            // facts.
            table.close();
            copy = facts;
        }
        std::size_t visible = 0;
        for (const FieldFacts& f : copy->fields) {
            if (f.system)
                continue;
            ASSERT_LT(visible, d.fields.size());
            // The first time the copied names are read after their source is gone. A view into
            // memory owned by the table or by the first facts would be dangling at this point.
            EXPECT_EQ(f.name, d.fields[visible++].szName);
        }
        EXPECT_EQ(visible, d.fields.size());
    }
}

// The facts of the table at path as a run over its folder gets them: through the listing of
// the folder that the run's cache keeps.
TableFacts factsThroughRun(const std::string& path)
{
    // Declared before the table because locals are destroyed in reverse order: the table receives
    // a pointer to the cache, and the cache must still exist while the table is being destroyed.
    CompanionCache run;
    TTable table;
    // Set before open(), so that whatever the opening looks up beside the table can already go
    // through the cache.
    table.setCompanionCache(&run);
    table.setTableName(path);
    table.open();
    TableFacts facts;
    // A failing result must be caught here in another way than by ASSERT, which cannot be used in
    // a function that returns a value.
    Check(DbiGetTableFacts(table.handle(), facts));
    // The facts leave the function while the table and the cache end with it. That works because
    // the facts share ownership of their names, as the test above checks.
    return facts;
}

// Alone, and through a run's listing of the folder, the same names are found.
TEST(TableFacts, FindCompanionsInTheTablesCaseOrInUpperOrLowerCase)
{
    test::TempDir dir;
    // The bytes of a table that needs a memo serve for all placings; the file name is what varies,
    // and the companion's name follows from that.
    const std::string bytes = test::readBytes(test::fixturesDir() / "infused__dbf/dbase_83.dbf");
    // One arrangement of a table and its memo in an otherwise empty folder, with what must be
    // reported about it.
    struct Placing
    {
        const char* table;
        const char* memo; ///< written beside it; nothing for none
        // Follows the table's own spelling, with the extension in the case of the table's
        // extension: Orders.DBF leads to Orders.DBT. It stays so even when the file found is
        // spelled differently.
        const char* expected;
        bool present;
        const char* linkTo = nullptr; ///< the memo is a link to this, made beside it
    };
    // The third row shows the two names apart: beside Orders.dbf the file ORDERS.DBT is found,
    // while the expected name remains Orders.dbt. The mixed spelling Orders.Dbt is neither the
    // table's own case nor all upper or lower, so it counts as missing. The last three rows tell a
    // link to a file from a link to a folder and from a link that leads nowhere.
    const Placing placings[] = {
        {"orders.dbf", "orders.dbt", "orders.dbt", true},
        {"ORDERS.DBF", "ORDERS.DBT", "ORDERS.DBT", true},
        {"Orders.dbf", "ORDERS.DBT", "Orders.dbt", true},
        {"Orders.DBF", "orders.dbt", "Orders.DBT", true},
        {"orders.dbf", "Orders.Dbt", "orders.dbt", false}, // no folder scan
        {"orders.dbf", nullptr, "orders.dbt", false},
        {"orders.dbf", "orders.dbt", "orders.dbt", true, "memo.bin"},
        {"orders.dbf", "orders.dbt", "orders.dbt", false, "folder"},
        {"orders.dbf", "orders.dbt", "orders.dbt", false, "nowhere"},
    };
    for (const Placing& c : placings) {
        SCOPED_TRACE(std::string(c.table) + " beside " + (c.memo ? c.memo : "nothing") +
                     (c.linkTo ? std::string(" linked to ") + c.linkTo : ""));
        // Empties the folder before each placing; a memo left from the row before could be found
        // under another spelling and hide a failure. For a link, remove_all deletes the link
        // itself and not what it points to.
        for (const auto& entry : fs::directory_iterator(dir.path()))
            fs::remove_all(entry.path());
        test::writeBytes(dir.file(c.table), bytes);
        if (c.linkTo != nullptr) {
            // Both possible targets are made for each linked row, whichever it uses. The name
            // nowhere is never created, so a link to it stays broken.
            test::writeBytes(dir.file("memo.bin"), std::string(512, '\0'));
            fs::create_directory(dir.file("folder"));
            // A relative link target is resolved from the folder that holds the link, so the bare
            // name is enough and the current directory plays no part.
            fs::create_symlink(c.linkTo, dir.file(c.memo));
        } else if (c.memo != nullptr) {
            test::writeBytes(dir.file(c.memo), std::string(512, '\0'));
        }
        // The folder is the same for both ways, so a difference between the direct lookup and the
        // one through the cached listing shows up as one of the two failing.
        for (const bool run : {false, true}) {
            SCOPED_TRACE(run ? "through a run's listing" : "alone");
            const std::string path = dir.file(c.table);
            const TableFacts facts = run ? factsThroughRun(path) : describeTableFacts(path);
            EXPECT_TRUE(facts.memo.expected);
            EXPECT_EQ(facts.memo.name, c.expected);
            EXPECT_EQ(facts.memo.present, c.present);
            // The spelling that is really on the disk, which may differ from the expected name, or
            // an empty string when nothing was found.
            EXPECT_EQ(facts.memo.foundName, c.present ? c.memo : "");
        }
    }
    // A folder of the memo's name is no memo file.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        fs::remove_all(entry.path());
    test::writeBytes(dir.file("t.dbf"), bytes);
    // The name matches exactly, so the refusal can rest on nothing but the kind of the entry.
    fs::create_directory(dir.file("t.dbt"));
    EXPECT_FALSE(describeTableFacts(dir.file("t.dbf")).memo.present);
    EXPECT_FALSE(factsThroughRun(dir.file("t.dbf")).memo.present);
}

// Some sandboxes refuse statx as a call they do not know: the companion is then looked for
// with stat, not reported missing.
TEST(TableFacts, FindCompanionsWhereStatxIsRefused)
{
#if defined(__x86_64__)
    // Two empty files suffice, because findCompanion is called directly with the path and the
    // extension, without opening the table.
    test::TempDir dir;
    test::writeBytes(dir.file("t.dbf"), "");
    test::writeBytes(dir.file("t.dbt"), "");
    // A seccomp filter cannot be taken off again and would hinder the tests that follow, so it is
    // set in a child process. The child reports through its exit status: 0 for found, 1 for
    // reported missing, 2 when the filter was not accepted.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The program first loads the architecture. On x86-64 it jumps over the next instruction;
        // on another one it allows the call, since call numbers differ between architectures. Then
        // it loads the call number: statx falls through to the refusal with EPERM, and any other
        // number skips that one instruction and is allowed. The jump counts are relative, so an
        // added instruction means counting them anew.
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_statx, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        // The kernel takes the length in instructions, not in bytes.
        sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
        // The first call must come before the second: without privileges the kernel accepts a
        // filter only from a process that has given up gaining new ones. The child leaves with
        // _exit, so it neither runs the exit handlers inherited from the parent nor returns into
        // the test framework.
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            ::_exit(2);
        ::_exit(findCompanion(dir.file("t.dbf"), "DBT").present ? 0 : 1);
    }
    int status = 0;
    // Waits for this very child, so that its status is collected and no finished process is left
    // behind.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status has a meaning only after a normal end. A child killed by a signal fails here
    // instead of being read as some number.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported missing; 2: no filter could be set";
#else
    GTEST_SKIP() << "the refusing filter is written for x86-64";
#endif
}

// Each flag a Visual FoxPro field states is its own; only an integer counts up by itself.
TEST(TableFacts, ReportTheFlagsAVisualFoxProFieldStates)
{
    // The file header takes 32 bytes and the flags are byte 18 of a descriptor, so the first one
    // is at 50. Descriptors are 32 bytes long, and the later fields are reached by adding 32, 64
    // and 96.
    constexpr std::size_t FlagsOf = 32 + 18; // the first descriptor's flags byte
    // The flag values are sums of bits: 1 for system, 2 for nullable, 4 for binary and 8 for
    // autoincrement. So 0x05 is 1 + 4 and gives BS, 0x06 is 2 + 4 and gives NB, and 0x0C is 8 + 4
    // and gives BA. The hidden column comes first on purpose, so that the numbering after it is
    // tested too.
    const auto bytes = DbaseBuilder(0x30)
                           .field("_NullFlags", '0', 1)
                           .field("NOTE", 'C', 5)
                           .field("ID", 'I', 4)
                           .field("CODE", 'C', 3)
                           .trailer(263)
                           .poke(FlagsOf, 0x05)      // system and binary
                           .poke(FlagsOf + 32, 0x06) // nullable and binary
                           .poke(FlagsOf + 64, 0x0C) // autoincrement and binary
                           .poke(FlagsOf + 96, 0x08) // autoincrement, claimed for characters
                           .bytes();
    const TableFacts facts = readDbaseHeader(ByteView(bytes), bytes.size(), "t.dbf").facts;
    // The loop below runs over a fixed count of four, so the size is settled first.
    ASSERT_EQ(facts.fields.size(), 4U);
    // The last string is empty although the autoincrement bit is set for CODE: the field holds
    // characters, and the claim is ignored.
    const char* const expected[] = {"BS", "NB", "BA", ""};
    // The hidden column takes no number away from the others: NOTE is second in the header but is
    // field 1.
    const std::uint16_t numbers[] = {0, 1, 2, 3};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(flagsOf(facts.fields[i]), expected[i]) << facts.fields[i].name;
        EXPECT_EQ(facts.fields[i].number, numbers[i]) << facts.fields[i].name;
    }
}

// The protected table's facts need no password, as its fields do not.
TEST(TableFacts, OfAProtectedTableNeedNoPassword)
{
    // No password is given anywhere in this test, so reaching the checks below already shows that
    // none is asked for.
    const TableFacts facts = describeTableFacts(made("paradox/pxlib_secret.db"));
    EXPECT_TRUE(facts.isProtected);
    EXPECT_EQ(facts.recordCount, 3U); // pxlib: 3
    ASSERT_EQ(facts.fields.size(), 2U);
    // The number and the names of the fields must be right as well, not just the flag that marks
    // the table as protected.
    EXPECT_EQ(facts.fields[1].name, "Label");
}

// Builds a minimal table for each version byte and checks the words shown for it. Several bytes
// share one name, so the byte itself is checked too; from the words alone the two could not be
// told apart.
TEST(TableFacts, NameEveryVersionAsUsersDo)
{
    const std::pair<std::uint8_t, const char*> versions[] = {
        {0x02, "FoxBASE"},
        {0xFB, "FoxBASE"},
        {0x03, "dBase III"},
        {0x83, "dBase III with memo"},
        {0x8B, "dBase IV"},
        {0x43, "dBase IV SQL table"},
        {0x63, "dBase IV SQL table"},
        {0xCB, "dBase IV SQL table"},
        {0x04, "dBase 7"},
        {0x8C, "dBase 7"},
        {0xF5, "FoxPro 2"},
        {0x30, "Visual FoxPro"},
        {0x31, "Visual FoxPro with autoincrement"},
        {0x32, "Visual FoxPro with varchar"},
        {0x07, "CA-Visual Objects"},
        {0x87, "CA-Visual Objects"},
        {0xE5, "HiPer-SIx"},
        {0x06, "HiPer-SIx"},
    };
    for (const auto& [byte, words] : versions) {
        // One small field is enough for a valid header. The bytes 0x30 to 0x32 are the Visual
        // FoxPro versions, whose header continues after the field list with the 263 bytes of the
        // backlink; the others get no trailer.
        const auto bytes = DbaseBuilder(byte)
                               .field("A", 'C', 3)
                               .trailer(byte >= 0x30 && byte <= 0x32 ? 263 : 0)
                               .bytes();
        const auto d = readDbaseHeader(ByteView(bytes), bytes.size(), "t.dbf");
        // Converted to int for the message, since an 8-bit number would be printed as a character.
        EXPECT_EQ(d.facts.version, words) << int{byte};
        EXPECT_EQ(d.facts.versionByte, byte);
    }
    // Clipper: a long character field whose high byte the record length confirms.
    const auto clipper = DbaseBuilder(0x03).field("LONG", 'C', 0x2C, 1).recordLength(301).bytes();
    // The byte alone says dBase III. The length byte 0x2C is 44 and the decimals byte is 1, which
    // read together give 1 * 256 + 44 = 300; with the deletion flag that is 301, the stated record
    // length, so the field is taken as a long one and the version as Clipper.
    EXPECT_EQ(readDbaseHeader(ByteView(clipper), clipper.size(), "t.dbf").facts.version, "Clipper");
}

TEST(TableFacts, ReportADisagreeingRecordCountAndAnImpossibleDate)
{
    // Builds the bytes and reads them in one step, so a row of the list below can hold a builder
    // and be turned into a file when its turn comes.
    const auto describe = [](const DbaseBuilder& b) {
        const auto bytes = b.bytes();
        return readDbaseHeader(ByteView(bytes), bytes.size(), "t.dbf").facts;
    };
    // A function and not a shared builder: each row starts from a fresh table, and a change made
    // for one row cannot reach another. A record is the deletion flag plus 9 characters.
    const auto table = [] { return DbaseBuilder(0x03).field("NAME", 'C', 9); }; // 10 a record
    struct Count
    {
        // More than a label: the loop looks for the word date in it to decide whether a last
        // update is expected. A row about the count must not contain that word, and a row about an
        // impossible date must.
        const char* what;
        DbaseBuilder builder;
        // Empty when the file agrees with the header, otherwise the number of whole records that
        // the file holds.
        std::optional<std::uint64_t> inFile;
        std::vector<std::string> notes;
    };
    // With 10 bytes a record, 1200 bytes are exactly the 120 records announced, and one byte more
    // is accepted as the end-of-file mark. 1180 bytes hold 118 records; 1185 hold the same 118
    // with 5 bytes left, which the note mentions. 50 bytes hold 5 records where the header counts
    // 2, so a surplus is reported just as a shortage is.
    const Count counts[] = {
        {"agree", table().recordCount(120).records(1200), {}, {}},
        {"agree with an end-of-file byte", table().recordCount(120).records(1201), {}, {}},
        {"two records missing",
         table().recordCount(120).records(1180),
         118,
         {"the header says 120 records, the file holds 118"}},
        {"a record cut short",
         table().recordCount(120).records(1185),
         118,
         {"the header says 120 records, the file holds 118 and 5 bytes more"}},
        {"records beyond the count",
         table().recordCount(2).records(50),
         5,
         {"the header says 2 records, the file holds 5"}},
        {"an impossible date",
         table().poke(2, 13).poke(3, 40),
         {},
         {"the date of the last update (2024-13-40) is no real date"}},
        {"a date of the 29th of February in a year without it",
         table().poke(1, 123).poke(2, 2).poke(3, 29),
         {},
         {"the date of the last update (2023-2-29) is no real date"}},
    };
    for (const Count& c : counts) {
        SCOPED_TRACE(c.what);
        const TableFacts facts = describe(c.builder);
        EXPECT_EQ(facts.recordsInFile, c.inFile);
        EXPECT_EQ(facts.notes, c.notes);
        // An impossible date is left out of the facts and appears in the notes alone. The rows
        // about counts do not touch the date bytes, so they must still show the builder's own
        // valid date.
        EXPECT_EQ(facts.lastUpdate.has_value(),
                  std::string(c.what).find("date") == std::string::npos);
    }
    // No date at all is no date, and says nothing.
    const TableFacts none = describe(table().poke(1, 0).poke(2, 0).poke(3, 0));
    EXPECT_FALSE(none.lastUpdate);
    // All three bytes zero mean that the writer stored no date, which deserves no remark. A zero
    // year byte by itself is not enough for that: with a real month and day it stands for 2000.
    EXPECT_TRUE(none.notes.empty());
    const TableFacts leap = describe(table().poke(1, 124).poke(2, 2).poke(3, 29));
    // The counterpart of the rejected row above: the byte 124 gives 2024, which is a leap year, so
    // the same month and day are accepted.
    ASSERT_TRUE(leap.lastUpdate);
    EXPECT_EQ(leap.lastUpdate->year, 2024);
    // A byte from 80 to 99 is a year of the 1980s or 1990s.
    const TableFacts old = describe(table().poke(1, 99).poke(2, 12).poke(3, 31));
    ASSERT_TRUE(old.lastUpdate);
    // 99 is not below 80, so it counts from 1900 and gives 1999, not 2099.
    EXPECT_EQ(old.lastUpdate->year, 1999);
}

// Writers keep the year as years since 1900 (dBase, 124 for 2024) or as two digits (many
// FoxPro writers, 26 for 2026): a byte below 80 is a year from 2000 on.
TEST(TableFacts, ReadTheYearOfTheLastUpdateEitherWay)
{
    // The three date bytes of a header and what must become of them.
    struct Year
    {
        std::uint8_t byte;
        std::uint8_t month;
        std::uint8_t day;
        std::optional<std::uint16_t> year; // nothing: no real date
        std::vector<std::string> notes;
    };
    // Below 80 the byte is added to 2000, from 80 on to 1900. So 79 gives 2079 while 80 gives
    // 1980, and 26 and 126 both give 2026. The largest byte, 255, reaches 2155. The rejected rows
    // show that the year is worked out first and then used in the note, as in 2023-2-29 for the
    // byte 23.
    const Year years[] = {
        {26, 12, 18, 2026, {}},
        {0, 1, 1, 2000, {}},
        {79, 6, 30, 2079, {}},
        {80, 1, 1, 1980, {}},
        {99, 12, 31, 1999, {}},
        {100, 1, 1, 2000, {}},
        {126, 12, 18, 2026, {}},
        {255, 12, 31, 2155, {}},
        // 2000 has a 29th of February, 1900 has none.
        {0, 2, 29, 2000, {}},
        {24, 2, 29, 2024, {}},
        {23, 2, 29, {}, {"the date of the last update (2023-2-29) is no real date"}},
        {26, 13, 1, {}, {"the date of the last update (2026-13-1) is no real date"}},
    };
    for (const Year& y : years) {
        // The year byte is widened for the message; as an 8-bit type it would be printed as a
        // character, and many of these values have no visible one.
        SCOPED_TRACE(testing::Message() << "year byte " << unsigned{y.byte});
        // The date follows the version byte at the start of the header: year at 1, month at 2, day
        // at 3.
        const auto bytes = DbaseBuilder(0x03)
                               .field("NAME", 'C', 9)
                               .poke(1, y.byte)
                               .poke(2, y.month)
                               .poke(3, y.day)
                               .bytes();
        const TableFacts facts = readDbaseHeader(ByteView(bytes), bytes.size(), "t.dbf").facts;
        // Settles whether there is a date before the loop reads through the optional, and stops
        // the test if the two disagree.
        ASSERT_EQ(facts.lastUpdate.has_value(), y.year.has_value());
        if (y.year) {
            EXPECT_EQ(facts.lastUpdate->year, *y.year);
            EXPECT_EQ(facts.lastUpdate->month, y.month);
            EXPECT_EQ(facts.lastUpdate->day, y.day);
        }
        // Checked for the real dates as well, where the list is empty: accepting a date must not
        // leave a remark behind.
        EXPECT_EQ(facts.notes, y.notes);
    }
    // The sample Visual FoxPro table, written in 2026 with the year as two digits.
    const TableFacts orders = describeTableFacts((test::examplesDir() / "ORDERS.DBF").string());
    ASSERT_TRUE(orders.lastUpdate);
    // The same rule applied to a file on disk, read by its path and not from built bytes.
    EXPECT_EQ(orders.lastUpdate->year, 2026);
}

// The source tells a user how far to rely on the code page: stated by the header or merely
// assumed. Both ways to end at the default are tested, the silent one and the one that leaves a
// note.
TEST(TableFacts, SayWhereTheCodePageCameFrom)
{
    const auto facts = [](const DbaseBuilder& b) {
        const auto bytes = b.bytes();
        return readDbaseHeader(ByteView(bytes), bytes.size(), "t.dbf").facts;
    };
    // The builder is given no language driver here, so the code page is an assumption and must be
    // reported as one.
    EXPECT_EQ(facts(DbaseBuilder(0x03).field("A", 'C', 1)).codePageSource, CodePageSource::Default);
    // The byte 0x69 does name a code page, but one that cannot be decoded. The table is read as
    // cp437 all the same, and the source has to be the default and not the language driver,
    // because the page in use is not the one the header named.
    const TableFacts mazovia = facts(DbaseBuilder(0x03).languageDriver(0x69).field("A", 'C', 1));
    EXPECT_EQ(mazovia.codePage, 437U);
    EXPECT_EQ(mazovia.codePageSource, CodePageSource::Default);
    // The note is what sets this table apart from one that names no code page: both report 437 and
    // the default as its source.
    EXPECT_EQ(mazovia.notes,
              std::vector<std::string>{"the header names code page 620, which the engine cannot "
                                       "decode; the names were read as cp437, US MS-DOS"});
    // The words for a source are shown to people, and expectFacts prints them when a source
    // differs, so one of them is pinned here literally.
    EXPECT_EQ(codePageSourceText(CodePageSource::ParadoxCodePage), "Paradox code page field");
}

} // namespace
} // namespace tabledoc::data

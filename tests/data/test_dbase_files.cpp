// The dBase reader on real tables: files published by other software (tests/fixtures, see
// SOURCES.md) and tables made here with independent writers (tests/tables/dbase, see
// NOTES.md). The expected descriptors were read from the files with dbfread and xxd, not
// from this reader.
#include "DescribedTable.h"
#include "TableFile.h"
#include "TestFiles.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace tabledoc::data {
namespace {

// The trailing slash belongs to both constants because the cases append a relative path by plain
// string concatenation; without it the folder and the file name would run together.
const std::string Fixtures = std::string(TABLEDOC_FIXTURES) + "/";
const std::string Tables = std::string(TABLEDOC_TEST_TABLES) + "/dbase/";

// Loads the whole file into memory, so that the sweeps can cut and alter copies while the fixture
// on disk stays as it is.
std::vector<std::uint8_t> readBytes(const std::string& path)
{
    return test::readByteVector(path);
}

// Takes the header length straight from the bytes, without the reader under test, so that the
// sweeps have a boundary of their own to hold the reader to. Fewer than 10 bytes give 0 instead of
// a read past the end.
std::size_t headerLengthOf(const std::vector<std::uint8_t>& bytes)
{
    // Low byte first: bytes 0x61 and 0x01 give 0x61 | 0x100, which is 353.
    return bytes.size() < 10 ? 0 : std::size_t{bytes[8]} | (std::size_t{bytes[9]} << 8U);
}

// The expected descriptor of one column. DescribesRealTablesOfEveryDialect compares each member
// with the FLDDesc found at the column's position.
struct Field
{
    // Counts from 1, as iFldNum does, so the descriptor is at index number - 1.
    std::uint16_t number;
    // Compared byte for byte with szName, after the reader has converted the name from the table's
    // code page. Names outside ASCII are therefore written as escapes of the converted characters,
    // not as the bytes in the file.
    const char* name;
    std::uint16_t type;
    // The width in bytes that the column takes in a record, for numbers as well as text: a FLOAT
    // of 20 digits with 4 decimals has 20 here. The offset walk in the test relies on this. Memo
    // columns take 10 bytes in the dBase tables and 4 in the Visual FoxPro ones.
    int units1;
    // The decimals of a fldFLOAT column; the other types in the list have 0.
    int units2;
};

// What one table must be described as. The members are filled by position in fileCases, and
// several neighbours are plain integers, so swapping two of them here would still compile and
// silently exchange their values in the whole list.
struct FileCase
{
    std::string path;
    // Counts the reported columns only. System columns show up in hiddenBytes and must not be
    // among the described fields.
    std::uint16_t fields;
    // Includes the deletion flag in front of the columns: people.dbf has 1 + 16 + 8 = 25.
    std::uint16_t recordLength;
    // The dialect as iTblLevel tells it: 3, 4 and 7 for the dBase versions, but also 4 for FoxPro
    // 2.x and 5 for Visual FoxPro.
    std::uint16_t level;
    // The code page reported for the table, which also decides how the bytes of its field names
    // are read.
    std::uint16_t codePage;
    int hiddenBytes; // of Visual FoxPro system columns, all last in these files
    // Usually a selection of the columns, and empty for polygon.dbf, which has none. Columns left
    // out here are still covered by the field count and by the offset walk.
    std::vector<Field> checked;
};

// Hands out one list that is built on the first call, when a test is already running and the path
// constants it concatenates have been initialised.
const std::vector<FileCase>& fileCases()
{
    // Character columns longer than 255 keep the high byte of their length where other types keep
    // the decimals: 1040 in FolderRoot.dbf is 16 + 256 x 4, and 600 is 88 + 256 x 2. The same
    // reading would turn the Excel C(8) with decimals 2 into 8 + 256 x 2 = 520, far more than its
    // record of 121 bytes, so there the width has to stay 8. Add a new table under the heading of
    // its dialect, with the values in the order of FileCase.
    static const std::vector<FileCase> cases = {
        // dBase III, III+ with memo, IV.
        {Fixtures + "olemb__dbfread/people.dbf",
         2,
         25,
         3,
         437,
         0,
         {{1, "NAME", fldZSTRING, 16, 0}, {2, "BIRTHDATE", fldDATE, 8, 0}}},
        {Fixtures + "infused__dbf/dbase_83.dbf",
         15,
         805,
         3,
         437,
         0,
         {{1, "ID", fldFLOAT, 19, 0},
          {8, "THUMBNAIL", fldZSTRING, 254, 0},
          {10, "PRICE", fldFLOAT, 13, 2},
          {12, "DESC", fldBLOB, 10, 0},
          {15, "ACTIVE", fldBOOL, 1, 0}}},
        {Fixtures + "luads__php-xbase/dBase/dBaseIII.dbf",
         6,
         70,
         3,
         1252,
         0,
         {{5, "MONEY", fldFLOAT, 20, 4}, {6, "IMAGE", fldBLOB, 10, 0}}},
        {Fixtures + "albfernandez__javadbf/bug-37/agencias.dbf",
         102,
         1754,
         3,
         1252,
         0,
         {{1, "AG_CODI", fldFLOAT, 10, 0}, {3, "AG_DIRECCI", fldZSTRING, 100, 0}}},
        {Fixtures + "luads__php-xbase/socios.dbf",
         133,
         2296,
         3,
         1252,
         0,
         {{1, "SOCIO", fldZSTRING, 5, 0}}},
        {Fixtures + "infused__dbf/dbase_8b.dbf",
         6,
         160,
         4,
         437,
         0,
         {{1, "CHARACTER", fldZSTRING, 100, 0},
          {2, "NUMERICAL", fldFLOAT, 20, 2},
          {3, "DATE", fldDATE, 8, 0},
          {4, "LOGICAL", fldBOOL, 1, 0},
          {5, "FLOAT", fldFLOAT, 20, 18},
          {6, "MEMO", fldBLOB, 10, 0}}},
        {Fixtures + "luads__php-xbase/dBase/dBaseIV.dbf",
         7,
         80,
         4,
         1252,
         0,
         {{7, "RATE", fldFLOAT, 10, 2}}},
        // dBase 7: 48-byte descriptors, the code page from the driver name.
        {Fixtures + "albfernandez__javadbf/inventory.dbf",
         6,
         98,
         7,
         437, // DB437US0
         0,
         {{1, "Item ID", fldINT32, 4, 0},
          {2, "Supplier ID", fldINT32, 4, 0},
          {3, "Description", fldZSTRING, 40, 0},
          {4, "Qty", fldINT32, 4, 0},
          {5, "Picture", fldBLOB, 10, 0},
          {6, "CacheID", fldZSTRING, 35, 0}}},
        {Fixtures + "luads__php-xbase/dBase/dBaseVII.dbf",
         12,
         126,
         7,
         866, // DB866RU0
         0,
         {{1, "NAME", fldZSTRING, 20, 0},
          {2, "BIRTHDAY", fldDATE, 8, 0},
          {3, "IS_MAN", fldBOOL, 1, 0},
          {4, "BIO", fldBLOB, 10, 0},
          {5, "MONEY", fldFLOAT, 20, 4},
          {7, "AUTO_INC", fldINT32, 4, 0},
          {8, "INTEGER", fldINT32, 4, 0},
          {10, "DATETIME", fldTIMESTAMP, 8, 0},
          {11, "BLOB", fldBLOB, 10, 0},
          {12, "DBASE_OLE", fldBLOB, 10, 0}}},
        {Fixtures + "albfernandez__javadbf/bug-102/bug102.dbf",
         103,
         3229,
         7,
         1252, // DBWINUS0
         0,
         {{1, "DataNumber", fldFLOAT, 8, 0},
          {2, "Index1", fldZSTRING, 35, 0},
          {6, "MemoIndex1", fldBLOB, 10, 0},
          {103, "SpareB3", fldBOOL, 1, 0}}},
        {Fixtures + "infused__dbf/dbase_8c.dbf", // 512 bytes of field properties
         6,
         115,
         7,
         437,
         0,
         {{1, "ID", fldINT32, 4, 0},
          {4, "Length CM", fldFLOAT, 20, 4},
          {6, "OLE Graphic", fldBLOB, 10, 0}}},
        {Fixtures + "albfernandez__javadbf/test_delete.dbf", // 0x04, driver name "DB0"
         1,
         61,
         7,
         437,
         0,
         {{1, "FNAME", fldZSTRING, 60, 0}}},
        {Fixtures + "luads__php-xbase/dBase/dBaseVII_double.dbf",
         1,
         9,
         7,
         1252,
         0,
         {{1, "double", fldFLOAT, 8, 0}}},
        {Fixtures + "luads__php-xbase/dBase/dBaseVII_ts.dbf",
         1,
         9,
         7,
         866,
         0,
         {{1, "TS", fldTIMESTAMP, 8, 0}}},
        // FoxPro 2.x.
        {Fixtures + "luads__php-xbase/foxpro/pr90.dbf", // C(300): 0x2C + 256 x 1
         18,
         505,
         4,
         437,
         0,
         {{2, "UCODE", fldZSTRING, 36, 0},
          {4, "NOTE", fldZSTRING, 300, 0},
          {11, "N1", fldFLOAT, 9, 2},
          {13, "NOTEMEMO", fldBLOB, 10, 0},
          {18, "TEMP18", fldZSTRING, 1, 0}}},
        {Fixtures + "luads__php-xbase/foxpro/Foxpro2.dbf",
         8,
         90,
         4,
         1252,
         0,
         {{7, "RATE", fldFLOAT, 10, 2}, {8, "GENERAL", fldBLOB, 10, 0}}},
        {Fixtures + "infused__dbf/dbase_f5.dbf", 59, 969, 4, 437, 0, {{1, "NF", fldFLOAT, 5, 0}}},
        // Visual FoxPro 0x30, 0x31, 0x32.
        {Fixtures + "SebastiaanKlippert__go-foxpro-dbf/TEST.DBF",
         13,
         127,
         5,
         1252,
         0,
         {{1, "ID", fldINT32, 4, 0},
          {10, "MELDING", fldBLOB, 4, 0},
          {11, "NUMBER", fldFLOAT, 12, 2},
          {12, "FLOAT", fldFLOAT, 10, 0},
          {13, "BOOL", fldBOOL, 1, 0}}},
        {Fixtures + "albfernandez__javadbf/numbers2.dbf",
         10,
         76,
         5,
         1252,
         0,
         {{1, "DOUBLE1", fldFLOAT, 8, 0},
          {2, "DOUBLE2", fldFLOAT, 8, 0},
          {6, "DATETIME", fldTIMESTAMP, 8, 0},
          {8, "CURRENCY", fldFLOAT, 8, 0},
          {9, "FLOAT", fldFLOAT, 10, 3},
          {10, "INTEGER", fldINT32, 4, 0}}},
        {Fixtures + "SebastiaanKlippert__go-foxpro-dbf/dkeza.dbf",
         3,
         29,
         5,
         1250,
         0,
         {{1, "DTIME", fldTIMESTAMP, 8, 0}, {3, "CURR", fldFLOAT, 8, 4}}},
        {Fixtures + "infused__dbf/dbase_30.dbf",
         145,
         3907,
         5,
         1252,
         0,
         {{1, "ACCESSNO", fldZSTRING, 15, 0}, {3, "APPNOTES", fldBLOB, 4, 0}}},
        {Fixtures + "infused__dbf/dbase_31.dbf", // autoincrement, _NullFlags
         10,
         95,
         5,
         1252,
         1,
         {{1, "PRODUCTID", fldINT32, 4, 0},
          {6, "UNITPRICE", fldFLOAT, 8, 4},
          {10, "DISCONTINU", fldBOOL, 1, 0}}},
        {Fixtures + "infused__dbf/dbase_32.dbf", // varchar, _NullFlags
         1,
         252,
         5,
         1252,
         1,
         {{1, "NAME", fldZSTRING, 250, 0}}},
        {Fixtures + "luads__php-xbase/foxpro/vfp.dbf",
         19,
         164,
         5,
         1252,
         2,
         {{9, "BLOB", fldBLOB, 4, 0},
          {10, "CURRENCY", fldFLOAT, 8, 4},
          {12, "DOUBLE", fldFLOAT, 8, 4},
          {14, "AI", fldINT32, 4, 0},
          {15, "VARCHAR", fldZSTRING, 10, 0},
          {18, "VARBINARY", fldVARBYTES, 10, 0},
          {19, "VARCHAR_BI", fldZSTRING, 10, 0}}},
        {Fixtures + "albfernandez__javadbf/bug93_null_field/testfile.dbf",
         11,
         295,
         5,
         1252,
         2,
         {{8, "D_START", fldTIMESTAMP, 8, 0}, {11, "D_FLAG", fldZSTRING, 3, 0}}},
        // Code pages of field names.
        {Fixtures + "albfernandez__javadbf/gbk.dbf",
         3,
         167,
         5,
         936,
         0,
         {{1, "\u8BBE\u8BA1\u7F16\u53F7", fldZSTRING, 45, 0},
          {2, "\u5BA1\u6838\u4FE1\u606F", fldZSTRING, 120, 0},
          {3, "\u662F\u5426\u6253\u5370", fldBOOL, 1, 0}}},
        {Fixtures + "infused__dbf/cp1251.dbf",
         2,
         105,
         5,
         1251,
         0,
         {{1, "RN", fldFLOAT, 4, 0}, {2, "NAME", fldZSTRING, 100, 0}}},
        {Fixtures + "albfernandez__javadbf/provincias_es.dbf",
         5,
         75,
         3,
         1252,
         0,
         {{1, "Codigo", fldZSTRING, 2, 0}, {5, "CCAA", fldZSTRING, 26, 0}}},
        // LDID 0xF0 says nothing known, so the UTF-8 bytes of these names read as 437.
        {Fixtures + "infused__dbf/dbase_03_cyrillic.dbf",
         2,
         41,
         3,
         437,
         0,
         {{1, "\u2568\u00BF\u2568\u00C9\u2568\u00E1", fldZSTRING, 25, 0},
          {2, "\u2568\u0192\u2568\u00A2\u2568\u20A7\u2568\u2310\u2568\u00C9", fldFLOAT, 15, 2}}},
        // Damaged terminators the lengths confirm: 0x0A, 0x00, none.
        {Fixtures + "OSGeo__shapelib/3dpoints.dbf", 1, 3, 3, 1252, 0, {{1, "Z", fldFLOAT, 2, 0}}},
        {Fixtures + "OSGeo__shapelib/multipatch.dbf",
         1,
         12,
         3,
         1252,
         0,
         {{1, "ID", fldFLOAT, 11, 0}}},
        {Fixtures + "albfernandez__javadbf/bug-77-no-header-record-terminator/"
                    "continents-null-header-record-terminator.dbf",
         1,
         81,
         3,
         1252,
         0,
         {{1, "name", fldZSTRING, 80, 0}}},
        {Fixtures + "albfernandez__javadbf/bug-77-no-header-record-terminator/"
                    "continents_no_header_record_terminator.dbf",
         1,
         81,
         3,
         1252,
         0,
         {{1, "name", fldZSTRING, 80, 0}}},
        // Odd: C lengths with a high byte the record length confirms, and an unknown type.
        {Fixtures + "yellowfeather__DbfDataReader/FolderRoot.dbf",
         10,
         3558,
         5,
         437,
         0,
         {{1, "NAME", fldZSTRING, 1040, 0},
          {2, "DISC_ID", fldZSTRING, 255, 0},
          {5, "DB_RT_PATH", fldZSTRING, 600, 0},
          {9, "FOLD_RT_ID", fldFLOAT, 8, 0},
          {10, "TS", fldUNKNOWN, 8, 0}}},
        // Odd: an Excel C(8) with decimals 2, which the record length says is no high byte.
        {Fixtures + "albfernandez__javadbf/bug_64_excel_dbf/wrong-exented-character-field.dbf",
         10,
         121,
         3,
         437,
         0,
         {{1, "NAME", fldZSTRING, 40, 0},
          {5, "KURSAENDER", fldFLOAT, 13, 4},
          {9, "HOVER", fldBOOL, 1, 0},
          {10, "FLUGHOEHE", fldZSTRING, 8, 0}}},
        // Damaged: its header length leaves out the backlink, but the terminator and the
        // record length both confirm the fields.
        {Fixtures + "albfernandez__javadbf/bug-33-corrupted-file-sync-mode/"
                    "myfileafter-corrupted.dbf",
         21,
         162,
         5,
         1252,
         0,
         {{1, "STG_POINT", fldFLOAT, 3, 0}, {21, "CR_REF", fldZSTRING, 15, 0}}},
        {Fixtures + "infused__dbf/polygon.dbf", 0, 1, 3, 437, 0, {}},
        // Made here (NOTES.md): python3-dbf db3, clp, fp, vfp, and shapelib's dbfcreate.
        {Tables + "db3.dbf",
         6,
         53,
         3,
         850,
         0,
         {{1, "NAME", fldZSTRING, 20, 0},
          {2, "QTY", fldFLOAT, 5, 0},
          {3, "PRICE", fldFLOAT, 8, 2},
          {4, "BORN", fldDATE, 8, 0},
          {5, "OK", fldBOOL, 1, 0},
          {6, "NOTES", fldBLOB, 10, 0}}},
        {Tables + "clp.dbf",
         3,
         312,
         3,
         437,
         0,
         {{1, "LONGTEXT", fldZSTRING, 300, 0},
          {2, "CODE", fldFLOAT, 3, 0},
          {3, "WHEN", fldDATE, 8, 0}}},
        {Tables + "fp.dbf",
         6,
         54,
         4,
         1252,
         0,
         {{1, "NAME", fldZSTRING, 10, 0},
          {2, "AMOUNT", fldFLOAT, 10, 3},
          {3, "TOTAL", fldFLOAT, 12, 2},
          {4, "OK", fldBOOL, 1, 0},
          {5, "NOTES", fldBLOB, 10, 0},
          {6, "PIC", fldBLOB, 10, 0}}},
        {Tables + "vfp.dbf",
         6,
         54,
         5,
         1251,
         1,
         {{1, "NAME", fldZSTRING, 20, 0},
          {2, "PRICE", fldFLOAT, 8, 0},
          {3, "STAMP", fldTIMESTAMP, 8, 0},
          {4, "COUNT", fldINT32, 4, 0},
          {5, "RATIO", fldFLOAT, 8, 0},
          {6, "NOTES", fldBLOB, 4, 0}}},
        {Tables + "shapelib.dbf",
         3,
         33,
         3,
         1252,
         0,
         {{1, "NAME", fldZSTRING, 16, 0},
          {2, "AREA", fldFLOAT, 12, 3},
          {3, "CODE", fldFLOAT, 4, 0}}},
    };
    return cases;
}

// Goes from the table as a whole to chosen columns and then to the layout of the record. The call
// to the reader has no try around it, so a table that is refused ends the test there, and the
// cases after it do not run.
TEST(DbaseFiles, DescribesRealTablesOfEveryDialect)
{
    for (const FileCase& c : fileCases()) {
        // One test covers the whole list, so without this trace a failure would not tell which
        // table it belongs to.
        SCOPED_TRACE(c.path);
        const TableDescription table = describeTableFile(c.path);
        EXPECT_EQ(table.props.iFields, c.fields);
        // An assertion and not an expectation, because the comparisons below index into this
        // vector and mean nothing when the count is off.
        ASSERT_EQ(table.fields.size(), c.fields);
        EXPECT_EQ(table.props.iRecBufSize, c.recordLength);
        EXPECT_EQ(table.props.iTblLevel, c.level);
        EXPECT_EQ(table.props.iCodePage, c.codePage);
        // The type is the same for all dialects; only the level tells them apart.
        EXPECT_STREQ(table.props.szTableType, "DBASE");
        for (const Field& f : c.checked) {
            SCOPED_TRACE(f.name);
            // Keeps the index below inside the vector if a case names a column number the table
            // does not have.
            ASSERT_LE(f.number, table.fields.size());
            const FLDDesc& d = table.fields[f.number - 1U];
            EXPECT_EQ(d.iFldNum, f.number);
            EXPECT_STREQ(d.szName, f.name);
            EXPECT_EQ(d.iFldType, f.type);
            EXPECT_EQ(d.iUnits1, f.units1);
            EXPECT_EQ(d.iUnits2, f.units2);
        }
        // Every record byte is accounted for: the deletion flag, the reported fields in
        // order, then the hidden columns.
        unsigned offset = 1;
        // In people.dbf NAME must start at 1, its 16 bytes put BIRTHDATE at 17, and 8 more end at
        // 25, the record length. One wrong width moves the offsets of all columns behind it, so
        // this also catches errors in columns the case does not list.
        for (std::size_t i = 0; i < table.fields.size(); ++i) {
            EXPECT_EQ(table.fields[i].iFldNum, i + 1);
            EXPECT_EQ(table.fields[i].iOffset, offset) << table.fields[i].szName;
            // The cast takes the width as an unsigned 16-bit number, so the offset cannot run
            // backwards.
            offset += static_cast<std::uint16_t>(table.fields[i].iUnits1);
        }
        // The hidden columns can be added as one sum because they come last. In dbase_32.dbf the
        // walk ends at 1 + 250 = 251, and the single byte of _NullFlags makes it 252. A system
        // column in the middle of a record would already break the offset check above.
        EXPECT_EQ(offset + static_cast<unsigned>(c.hiddenBytes), c.recordLength);
    }
}

// The reader must turn this layout down by name instead of reading its header as that of a later
// version.
TEST(DbaseFiles, RefusesADbase2Table)
{
    try {
        describeTableFile(Fixtures + "infused__dbf/dbase_02.dbf");
        // Reached only when nothing was thrown. FAIL records the failure and returns from the
        // test, so the handler below does not see it.
        FAIL() << "a dBase II table was described";
    } catch (const EngineError& e) {
        // The status has to say that the version is unknown, which differs from calling the header
        // damaged: the file itself may be in order.
        EXPECT_EQ(e.status(), Status::UnknownVersion);
        // Both the dialect and the file name must appear somewhere in the message; the rest of its
        // wording is free to change.
        EXPECT_NE(std::string(e.what()).find("dBase II"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("dbase_02.dbf"), std::string::npos) << e.what();
    }
}

// Tables whose headers the sweeps cut and damage: every layout and terminator kind.
const std::vector<std::string>& sweepFiles()
{
    // Both sweeps use this list. The cut sweep reads a table once for each byte of its header, so
    // the length of the header, not of the file, decides what an entry costs. The dBase II table
    // is the one entry that is refused even when whole, and the cut sweep treats it apart.
    static const std::vector<std::string> files = {
        Fixtures + "olemb__dbfread/people.dbf",
        Fixtures + "infused__dbf/polygon.dbf",
        Fixtures + "infused__dbf/dbase_8c.dbf",
        Fixtures + "luads__php-xbase/dBase/dBaseVII.dbf",
        Fixtures + "infused__dbf/dbase_31.dbf",
        Fixtures + "luads__php-xbase/foxpro/pr90.dbf",
        Fixtures + "albfernandez__javadbf/gbk.dbf",
        Fixtures + "OSGeo__shapelib/3dpoints.dbf",
        Fixtures + "albfernandez__javadbf/bug-77-no-header-record-terminator/"
                   "continents_no_header_record_terminator.dbf",
        Fixtures + "yellowfeather__DbfDataReader/FolderRoot.dbf",
        Fixtures + "infused__dbf/dbase_02.dbf",
        Tables + "clp.dbf",
    };
    return files;
}

// Offers the reader every beginning of a file, from no bytes up to a little beyond the header.
// With a header of 97 bytes the lengths 0 to 96 must be refused as too short, and from 97 on the
// table must be described with all its fields, even though its records are missing.
TEST(DbaseFiles, RefusesEveryCutInsideTheHeaderAndReadsEveryCutAfterIt)
{
    for (const std::string& path : sweepFiles()) {
        SCOPED_TRACE(path);
        const std::vector<std::uint8_t> bytes = readBytes(path);
        const std::size_t headerLength = headerLengthOf(bytes);
        // A dBase II header has no length at bytes 8 and 9, since its field descriptors begin
        // there. Two letters of a field name read as a length give more than 16,000, which is
        // beyond the end of a small file, and the second condition asks for exactly that.
        const bool dbase2 = bytes.at(0) == 0x02 && headerLength > bytes.size();
        std::size_t fields = 0;
        // The whole file gives the field count that the cuts must match. The dBase II table is
        // left out because this call would throw, and here nothing catches it.
        if (!dbase2)
            fields = describeBytes(bytes, bytes.size(), path, FormatHint::Dbase).fields.size();
        // Goes up to 16 bytes into what follows the header, but not past the end of the file,
        // because first(n) below requires n to be at most the size. For the dBase II table the
        // false header length makes this the whole file.
        const std::size_t cuts = std::min(bytes.size(), headerLength + 16);
        // Zero is included, so an empty file is tried too, and so is the last length itself.
        for (std::size_t n = 0; n <= cuts; ++n) {
            SCOPED_TRACE(n);
            // A view of the loaded bytes and not a copy, so even a long header is swept without
            // allocating for each length.
            const auto cut = std::span(bytes).first(n);
            try {
                // The length is passed as the file size as well, so the reader sees a file that
                // really ends there and not the first part of a longer one.
                const TableDescription table = describeBytes(cut, n, path, FormatHint::Dbase);
                // No beginning of the dBase II table may pass for a table of another version.
                EXPECT_FALSE(dbase2);
                EXPECT_GE(n, headerLength);
                EXPECT_EQ(table.fields.size(), fields);
            } catch (const EngineError& e) {
                // For the dBase II table any EngineError will do at any length; the status for the
                // complete file is checked in RefusesADbase2Table.
                if (!dbase2) {
                    // A refusal at or after the end of the header is a failure: missing records
                    // are no reason to refuse the description.
                    EXPECT_LT(n, headerLength) << e.what();
                    EXPECT_EQ(e.status(), Status::FileTooShort) << e.what();
                }
            }
        }
    }
}

// Changes a few header bytes at random and accepts two outcomes: a description that is consistent
// in itself, or an EngineError that blames the file. Whether the description is right cannot be
// checked, since the damage may have changed the true answer.
TEST(DbaseFiles, SurvivesRandomDamageToRealHeaders)
{
    // The fixed seed repeats the same damage on each run with the same standard library. One
    // generator serves all files in turn, so adding or moving an entry in sweepFiles changes the
    // damage done to the entries after it.
    std::mt19937 random(20240601U);
    for (const std::string& path : sweepFiles()) {
        SCOPED_TRACE(path);
        const std::vector<std::uint8_t> original = readBytes(path);
        // The lower bound keeps at least the first 32 bytes in range when the stated length is
        // smaller. The upper bound keeps the positions inside the file, which matters for the
        // dBase II table with its false length. std::clamp needs the lower bound not to exceed the
        // upper, so a file in the list must have 32 bytes or more.
        const std::size_t header =
            std::clamp<std::size_t>(headerLengthOf(original), 32, original.size());
        // Both ends of this distribution can be drawn, hence header - 1.
        std::uniform_int_distribution<std::size_t> position(0, header - 1);
        // Starts at 1 because XOR with 0 would leave the byte unchanged.
        std::uniform_int_distribution<int> mask(1, 255);
        // Two changes in a round can hit the same byte, and with equal masks they cancel out, so a
        // round may now and then offer the undamaged header.
        std::uniform_int_distribution<int> flips(1, 3);
        for (int round = 0; round < 400; ++round) {
            // Each round starts from the original bytes, so damage does not pile up and a header
            // never differs in more than three bytes.
            std::vector<std::uint8_t> bytes = original;
            for (int i = flips(random); i > 0; --i)
                bytes[position(random)] ^= static_cast<std::uint8_t>(mask(random));
            try {
                const TableDescription table =
                    describeBytes(bytes, bytes.size(), path, FormatHint::Dbase);
                // The promised number of fields and the number delivered must agree, since callers
                // size their buffers by the first.
                ASSERT_EQ(table.props.iFields, table.fields.size());
                for (std::size_t i = 0; i < table.fields.size(); ++i) {
                    const FLDDesc& f = table.fields[i];
                    ASSERT_EQ(f.iFldNum, i + 1);
                    // The terminator must lie within the array, or reading the name as a C string
                    // would run on past its end.
                    ASSERT_NE(std::memchr(f.szName, '\0', FieldNameCapacity), nullptr);
                    ASSERT_NE(f.szName[0], '\0');
                    // fldVARBYTES is the upper bound for type codes here, so a damaged type byte
                    // must not come through as a number beyond it.
                    ASSERT_LE(f.iFldType, fldVARBYTES);
                }
            } catch (const EngineError& e) {
                // These three statuses put the fault in the bytes. Any other one fails the test,
                // and so does an exception of another type, which this handler does not catch.
                const Status s = e.status();
                ASSERT_TRUE(s == Status::FileTooShort || s == Status::DamagedHeader ||
                            s == Status::UnknownVersion)
                    << e.what();
            }
        }
    }
}

} // namespace
} // namespace tabledoc::data

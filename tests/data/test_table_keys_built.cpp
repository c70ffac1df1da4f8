// The companion readers on files built byte by byte, for what no public file shows (a
// descending compound-index tag, a multiple index with a FOR clause, a validity file with
// minimum and maximum values, a stale one, dBase 7 field properties) and for damage: each
// broken companion leaves a note naming the file and what is wrong, and the table is still
// read. Values are encoded here by hand from formats.md and keys.md.
#include "DbaseBuilder.h"
#include "KeyFileBuilders.h"
#include "ParadoxBuilder.h"
#include "TableKeysReader.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace tabledoc::data {
namespace {

using test::Bytes;
using Files = std::map<std::string, std::vector<std::uint8_t>>;

// Ends with a slash, so the tests append a relative name directly.
const std::string Keys = std::string(TABLEDOC_FIXTURES) + "/keys/";

// Runs the readers on files held in memory: the table's bytes are outlined first, and the outline,
// the name and a folder made from the map then go to readTableKeys. The table must be a key of the
// map, spelled exactly so, or at() throws. A table that cannot be outlined is recorded with its
// reason and gives empty keys; ASSERT_TRUE is no choice here, since it needs a function returning
// void.
TableKeys keysOf(const Files& files, const std::string& table)
{
    std::string why;
    const Bytes& bytes = files.at(table);
    const auto outline =
        outlineTableBytes(ByteView(bytes), bytes.size(), 1252, why, tableFormatOfName(table));
    EXPECT_TRUE(outline) << why;
    if (!outline)
        return {};
    KeysFolder folder(files);
    return readTableKeys(*outline, table, folder);
}

// Looks for a part of a note, so a test can pin the telling words and leave the rest free. One
// matching note is enough, wherever it stands in the list.
bool hasNote(const TableKeys& keys, const std::string& part)
{
    for (const std::string& note : keys.notes)
        if (note.find(part) != std::string::npos)
            return true;
    return false;
}

std::string notesOf(const TableKeys& keys)
{
    return testing::PrintToString(keys.notes);
}

// A Visual FoxPro table with a structural index, as FoxPro writes it.
Bytes foxTable()
{
    // Byte 28 is the header's flag byte, and its bit 0x01 announces a structural index; a test
    // that gives this table no .CDX therefore gets a note about it. The 263 bytes after the field
    // list are where Visual FoxPro keeps the path of the database container. They hold no path
    // here, so no container is involved.
    return test::DbaseBuilder(0x30)
        .field("ID", 'I', 4)
        .field("NAME", 'C', 20)
        .field("CITY", 'C', 20)
        .trailer(263)
        .poke(28, 0x01)
        .bytes();
}

// --- FoxPro compound and compact indexes ---------------------------------------------------

TEST(BuiltCompoundIndex, DescendingCandidateUniqueAndFilteredTags)
{
    // Each tag is its name, key expression, filter, option byte and descending flag. The option
    // bytes share 0x60, compact and compound; 0x64 adds 0x04 for a candidate key and 0x61 adds
    // 0x01 for a unique one. The direction is passed separately, as it is not one of these bits.
    const Bytes cdx = test::CdxBuilder()
                          .tag({"CITY", "UPPER(city)", "", 0x60, true})
                          .tag({"ID", "id", "", 0x64, false})
                          .tag({"NAME", "name", "!DELETED()", 0x61, false})
                          .bytes();
    const TableKeys keys = keysOf({{"PEOPLE.DBF", foxTable()}, {"PEOPLE.CDX", cdx}}, "PEOPLE.DBF");
    ASSERT_EQ(keys.indexes.size(), 3U) << notesOf(keys);
    const IndexDefinition& city = keys.indexes[0];
    EXPECT_EQ(city.tag, "CITY");
    EXPECT_EQ(city.expression, "UPPER(city)");
    EXPECT_EQ(city.descending, true);
    EXPECT_EQ(city.unique, false);
    // The expression names the field in lower case, and the result carries the table's own
    // spelling. The field is found inside UPPER() as well, which is why fieldsOnly has to tell
    // whether the key is made of plain fields.
    EXPECT_EQ(city.fields, (std::vector<std::string>{"CITY"}));
    EXPECT_FALSE(city.fieldsOnly) << "UPPER() reshapes the field";
    EXPECT_EQ(keys.indexes[1].candidate, true);
    EXPECT_EQ(keys.indexes[1].descending, false);
    EXPECT_EQ(keys.indexes[2].unique, true);
    EXPECT_EQ(keys.indexes[2].filter, "!DELETED()");
    EXPECT_TRUE(keys.notes.empty()) << notesOf(keys);
}

TEST(BuiltCompoundIndex, DirectoryUnderAnInteriorNode)
{
    Bytes cdx = test::CdxBuilder().tag({"ID", "id"}).tag({"NAME", "name"}).bytes();
    // A root above the leaf: one entry of a 10-byte key, a record and the child, big-endian.
    const std::size_t root = cdx.size();
    cdx.resize(root + 512, 0);
    // The node's attribute word at root + 0 stays 0, which marks an interior node, and the count
    // at root + 2 is one entry. The two values of 0xFFFFFFFF that follow say there is no left or
    // right sibling.
    test::put16(cdx, root + 2, 1);
    test::put32(cdx, root + 4, 0xFFFFFFFF);
    test::put32(cdx, root + 8, 0xFFFFFFFF);
    // The key is padded with blanks to the 10 bytes of a tag name. NAME is the last name in the
    // leaf, and an interior entry carries the highest key of its child.
    test::putText(cdx, root + 12, "NAME      ");
    cdx[root + 12 + 10 + 6] = 0x04; // child 0x00000400: the leaf at 1024
    // The file header's first four bytes point to the root of the tag directory. Until this line
    // they lead straight to the leaf, and the new page would go unread.
    test::put32(cdx, 0, static_cast<std::uint32_t>(root));
    const TableKeys keys = keysOf({{"T.DBF", foxTable()}, {"T.CDX", cdx}}, "T.DBF");
    ASSERT_EQ(keys.indexes.size(), 2U) << notesOf(keys);
    EXPECT_EQ(keys.indexes[0].tag, "ID");
    EXPECT_EQ(keys.indexes[1].tag, "NAME");
}

TEST(BuiltCompoundIndex, CompactIndexUnderBothNames)
{
    // No public compact .IDX exists; a .CDX without the compound bit is one compact index.
    Bytes single = test::compactHeader("name", "city = \"X\"", 0x2D, true, 20);
    single.resize(1536, 0);
    for (const char* name : {"T.IDX", "T.CDX"}) {
        SCOPED_TRACE(name);
        const TableKeys keys = keysOf({{"T.DBF", foxTable()}, {name, single}}, "T.DBF");
        ASSERT_EQ(keys.indexes.size(), 1U) << notesOf(keys);
        const IndexDefinition& i = keys.indexes[0];
        EXPECT_EQ(i.tag, "");
        EXPECT_EQ(i.expression, "name");
        EXPECT_EQ(i.filter, "city = \"X\"");
        EXPECT_EQ(i.unique, true);
        EXPECT_EQ(i.candidate, true);
        EXPECT_EQ(i.descending, true);
        // Cuts the two characters "T." off the file name: the same bytes are reported as kind IDX
        // or CDX by the extension they were found under.
        EXPECT_EQ(i.kind, std::string(name).substr(2));
    }
}

// One way to break a good index: the byte at offset is set to value, after which a note containing
// the given text must appear and tagsLeft tags must still be read.
struct Damage
{
    const char* what;
    std::size_t offset;
    std::uint8_t value;
    const char* note;
    std::size_t tagsLeft;
};

TEST(BuiltCompoundIndex, DamageGivesNotes)
{
    const std::size_t dir = test::CdxBuilder::DirectoryOffset;
    const std::size_t tag1 = test::CdxBuilder::tagOffset(1);
    // dir + 3 is the high byte of the name count: 2 becomes 0x7F02, or 32514 names. At dir + 24 +
    // 4 stands the second entry, so damage there costs NAME and leaves ID. At tag1 + 511 the key
    // length becomes at least 768, more than the 512 bytes of its pool. A bad sort order loses no
    // tag, since the rest of its header can still be read.
    const Damage cases[] = {
        {"right sibling is the node itself", dir + 8, 0x00, "loops", 2},
        {"entries of nine bytes", dir + 23, 9, "not 3 to 8", 0},
        {"more names than fit", dir + 3, 0x7F, "more than fit", 0},
        {"a tag header far past the end", dir + 24 + 4 + 2, 0x70, "passes the end", 1},
        {"a tag header off its page", dir + 24 + 4, 0x01, "not on a 512-byte page", 1},
        {"a key outside its pool", tag1 + 511, 0x03, "lies outside its header", 1},
        {"an order that is neither", tag1 + 502, 7, "neither ascending nor descending", 2},
        {"a root off the file's pages", 1, 0x7F, "no kind tabledoc reads", 0},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        test::CdxBuilder builder;
        builder.tag({"ID", "id"}).tag({"NAME", "name"});
        Bytes cdx = builder.bytes();
        // This row needs the node's full offset in all four bytes, so its offset and value columns
        // are not used for the write. It is found by its text, which must stay the same here and
        // in the table of cases. Both names are expected once each: the loop is noticed before
        // they are read again.
        if (std::string(c.what) == "right sibling is the node itself")
            test::put32(cdx, dir + 8, static_cast<std::uint32_t>(dir));
        else
            cdx[c.offset] = c.value;
        const TableKeys keys = keysOf({{"T.DBF", foxTable()}, {"T.CDX", cdx}}, "T.DBF");
        EXPECT_TRUE(hasNote(keys, c.note)) << notesOf(keys);
        EXPECT_TRUE(hasNote(keys, "T.CDX: ")) << notesOf(keys);
        EXPECT_EQ(keys.indexes.size(), c.tagsLeft);
    }
}

TEST(BuiltCompoundIndex, MissingOneTheHeaderAnnounces)
{
    // The map holds the table and nothing else, so the flag at byte 28 is the sole trace of the
    // index. The note names the file to look for, made from the table's own stem.
    const TableKeys keys = keysOf({{"T.DBF", foxTable()}}, "T.DBF");
    EXPECT_TRUE(hasNote(keys, "T.DBF: the header announces a structural index, but T.CDX is not "
                              "in the folder."))
        << notesOf(keys);
}

// --- dBase multiple index, Clipper index ---------------------------------------------------

Bytes dbaseTable(std::uint8_t version = 0x03)
{
    // As in the FoxPro table, 0x01 at byte 28 says that an index belongs to the table. Version
    // 0x03 is the default; the tests pass 0x04 to get a table of dBase 7.
    return test::DbaseBuilder(version)
        .field("ID", 'N', 6)
        .field("NAME", 'C', 20)
        .field("BORN", 'D', 8)
        .poke(28, 0x01)
        .bytes();
}

TEST(BuiltMultipleIndex, FilterDescendingAndUniqueTags)
{
    // The fourth value is the key format byte. All three tags have 0x10 in it; 0x18 adds 0x08 for
    // descending and 0x50 adds 0x40 for unique. BYBORN has the plain 0x10 and carries its unique
    // mark in the last value instead, so both places have to be looked at.
    const Bytes mdx = test::MdxBuilder("STAFF")
                          .tag({"BYNAME", "UPPER(NAME)", "ID > 10", 0x18, 'C', 0})
                          .tag({"BYID", "ID", "", 0x50, 'N', 0})
                          .tag({"BYBORN", "DTOS(BORN)", "", 0x10, 'D', 0x40})
                          .bytes();
    const TableKeys keys = keysOf({{"STAFF.DBF", dbaseTable()}, {"STAFF.MDX", mdx}}, "STAFF.DBF");
    ASSERT_EQ(keys.indexes.size(), 3U) << notesOf(keys);
    EXPECT_EQ(keys.indexes[0].filter, "ID > 10");
    EXPECT_EQ(keys.indexes[0].descending, true);
    EXPECT_EQ(keys.indexes[0].unique, false);
    EXPECT_EQ(keys.indexes[1].unique, true);
    EXPECT_EQ(keys.indexes[1].fieldsOnly, true);
    EXPECT_EQ(keys.indexes[2].unique, true) << "CodeBase's 0x40 in byte 23";
    EXPECT_EQ(keys.indexes[2].fields, (std::vector<std::string>{"BORN"}));
    // Empty, not false: the result keeps "the file does not say" apart from "no", and nothing in
    // this index tells about candidate keys.
    EXPECT_EQ(keys.indexes[2].candidate, std::nullopt);
    EXPECT_TRUE(keys.notes.empty()) << notesOf(keys);
}

TEST(BuiltMultipleIndex, OtherNameClaimedByItsHeader)
{
    const Bytes mdx = test::MdxBuilder("STAFF").tag({"BYID", "ID"}).bytes();
    // EXTRA.MDX does not share the table's stem. What ties it to the table is the name STAFF
    // inside its own header. The .CDX with the right stem holds no tags, so it adds no index and
    // must not stop the search.
    const TableKeys keys = keysOf({{"STAFF.DBF", dbaseTable(0x03)},
                                   {"STAFF.CDX", test::CdxBuilder().bytes()},
                                   {"EXTRA.MDX", mdx}},
                                  "STAFF.DBF");
    ASSERT_EQ(keys.indexes.size(), 1U) << notesOf(keys);
    EXPECT_EQ(keys.indexes[0].file, "EXTRA.MDX");
}

TEST(BuiltMultipleIndex, DamageAndDbase7GiveNotes)
{
    Bytes badType = test::MdxBuilder("STAFF").tag({"A", "ID"}).tag({"B", "NAME"}).bytes();
    // Overwrites the key type of tag B, counted from 0 as tag 1. The note gives the byte in
    // hexadecimal, 0x58 for X, and tag A is still read.
    badType[test::MdxBuilder::tagHeaderOffset(1) + 9] = 'X';
    TableKeys keys = keysOf({{"S.DBF", dbaseTable()}, {"S.MDX", badType}}, "S.DBF");
    EXPECT_EQ(keys.indexes.size(), 1U);
    EXPECT_TRUE(hasNote(keys, "S.MDX: the header of tag B gives no key type C, N or D (0x58)"))
        << notesOf(keys);

    Bytes cut = test::MdxBuilder("STAFF").tag({"A", "ID"}).tag({"B", "NAME"}).bytes();
    // The file now ends 100 bytes into the header of tag B. Its directory entry is still complete,
    // so the tag's name is known and can be given in the note.
    cut.resize(test::MdxBuilder::tagHeaderOffset(1) + 100);
    keys = keysOf({{"S.DBF", dbaseTable()}, {"S.MDX", cut}}, "S.DBF");
    EXPECT_EQ(keys.indexes.size(), 1U);
    EXPECT_TRUE(hasNote(keys, "the header of tag B lies outside the file")) << notesOf(keys);

    // The format byte 0x30 is the usual 0x10 plus 0x20, reported as distinct. That mark alone is
    // not taken as proof of a primary key: the index is listed, primaryKey stays empty and a note
    // tells the reader why.
    keys = keysOf({{"S.DBF", dbaseTable(0x04)},
                   {"S.MDX", test::MdxBuilder("S", 3).tag({"PK", "ID", "", 0x30}).bytes()}},
                  "S.DBF");
    EXPECT_EQ(keys.indexes.size(), 1U);
    EXPECT_TRUE(keys.primaryKey.empty());
    EXPECT_TRUE(hasNote(keys, "written by dBase 7")) << notesOf(keys);
    EXPECT_TRUE(hasNote(keys, "tag PK is marked distinct")) << notesOf(keys);
}

TEST(BuiltClipperIndex, DescendingUniqueTaggedAndFiltered)
{
    // The key goes through the alias T, which is the table's own name, so NAME is accepted as its
    // field and listed without the alias.
    const TableKeys keys =
        keysOf({{"T.DBF", dbaseTable()},
                {"T.NTX", test::ntxHeader("T->NAME", "ID > 0", "BYNAME", true, true)}},
               "T.DBF");
    ASSERT_EQ(keys.indexes.size(), 1U) << notesOf(keys);
    EXPECT_EQ(keys.indexes[0].tag, "BYNAME");
    EXPECT_EQ(keys.indexes[0].filter, "ID > 0");
    EXPECT_EQ(keys.indexes[0].unique, true);
    EXPECT_EQ(keys.indexes[0].descending, true);
    EXPECT_EQ(keys.indexes[0].fields, (std::vector<std::string>{"NAME"}));
}

TEST(BuiltClipperIndex, OtherStemMatchedByFieldsAliasAndList)
{
    const Bytes other = test::DbaseBuilder(0x03).field("CODE", 'C', 4).bytes();
    // Apart from B.INF, no companion shares a stem with a table, so each has to be claimed by
    // other evidence: the fields in its key, an alias in front of them, or a list that names the
    // file. Both tables are read from this one folder, to show that neither takes the other's
    // indexes.
    const Files files = {
        {"A.DBF", dbaseTable()},
        {"B.DBF", other},
        {"BYNAME.NTX", test::ntxHeader("NAME", "", "", false, false)},
        {"BYCODE.NTX", test::ntxHeader("CODE", "", "", false, false)},
        // Names a field of A, but through the alias of B.
        {"ALIASED.NTX", test::ntxHeader("B->ID", "", "", false, false)},
        {"LISTED.NDX",
         [] {
             Bytes ndx(512, 0);
             // The least an .NDX header needs: the root page at 0, the key length at 12 and the
             // key expression at 24. The length 4 is the width of the field CODE.
             test::put32(ndx, 0, 1);
             test::put16(ndx, 12, 4);
             test::putText(ndx, 24, "CODE");
             return ndx;
         }()},
        // B's list claims the index, though its field is no field of A.
        {"B.INF",
         [] {
             Bytes inf;
             test::putText(inf, 0, "[dBase III]\r\nNDX1=LISTED.NDX\r\n");
             return inf;
         }()},
    };
    TableKeys keys = keysOf(files, "A.DBF");
    std::vector<std::string> found;
    for (const IndexDefinition& i : keys.indexes)
        found.push_back(i.file);
    // ID is a field of A, yet ALIASED.NTX is left out because its alias names B. The two indexes
    // on CODE are left out because A has no such field.
    EXPECT_EQ(found, (std::vector<std::string>{"BYNAME.NTX"})) << notesOf(keys);

    keys = keysOf(files, "B.DBF");
    found.clear();
    for (const IndexDefinition& i : keys.indexes)
        found.push_back(i.file);
    // The index from B's list comes first, then the one matched by its field. ALIASED.NTX is
    // missing here too: the alias fits, but B has no field ID.
    EXPECT_EQ(found, (std::vector<std::string>{"LISTED.NDX", "BYCODE.NTX"})) << notesOf(keys);
    EXPECT_EQ(keys.filesRead, (std::vector<std::string>{"LISTED.NDX", "B.INF", "BYCODE.NTX"}));
}

// --- Paradox validity files ----------------------------------------------------------------

constexpr std::uint8_t ChangeCount = 7;

// A keyed version 5 table with one field of each kind a check can hold, as the .VAL's
// footer lists them.
Bytes paradoxTable(std::uint8_t changeCount = ChangeCount)
{
    // The order of the fields matters: validityFor lists the same names, types and sizes in the
    // same order, and the checks refer to them by position. Byte 0x23 gives the number of key
    // fields, so the first one, Qty, is the primary key. Byte 0x2E holds the change count that the
    // .VAL is compared with.
    Bytes table = test::ParadoxBuilder(11)
                      .fileType(0)
                      .field(0x04, 4, "Qty")
                      .field(0x01, 10, "Code")
                      .field(0x02, 4, "Shipped")
                      .field(0x06, 8, "Price")
                      .field(0x03, 2, "Level")
                      .field(0x09, 1, "Active")
                      .field(0x14, 4, "At")
                      .field(0x05, 8, "Cost")
                      .bytes();
    table[0x23] = 1;
    table[0x2E] = changeCount;
    return table;
}

// Returns a builder and not bytes, so that each test can add its own checks and references. A
// field added to paradoxTable has to be added here as well, at the same place, or the positions no
// longer match.
test::ValidityBuilder validityFor(std::uint8_t changeCount = ChangeCount)
{
    test::ValidityBuilder val(changeCount);
    val.field({"Qty", 0x04, 4})
        .field({"Code", 0x01, 10})
        .field({"Shipped", 0x02, 4})
        .field({"Price", 0x06, 8})
        .field({"Level", 0x03, 2})
        .field({"Active", 0x09, 1})
        .field({"At", 0x14, 4})
        .field({"Cost", 0x05, 8});
    return val;
}

Bytes paradoxIndex(const Bytes& table)
{
    // A primary index of a header alone: the header size at 2 is 0x800, the length of the whole
    // file. The record size of 10 is the 4-byte key plus three 2-byte values. Bytes 0x58 and 0x59
    // repeat the type and size of Qty, and the version at 0x39 is copied from the table so that
    // the two agree.
    Bytes px(0x800, 0);
    test::put16(px, 0, 10);
    test::put16(px, 2, 0x800);
    px[4] = 1;
    px[5] = 2;
    test::put16(px, 0x21, 1);
    px[0x39] = table[0x39];
    px[0x58] = 0x04;
    px[0x59] = 4;
    return px;
}

TEST(BuiltValidity, MinimumMaximumAndDefaultOfEachType)
{
    const Bytes code(10, 0);
    // A text value fills the field's full width of 10 bytes, padded with zeros; the padding must
    // not appear in the result.
    Bytes codeMin = code;
    test::putText(codeMin, 0, "AA");
    test::ValidityBuilder val = validityFor();
    // Values are big-endian with the sign bit flipped: 0x8000000A is 10 and 0x7FFFFFFF is -1. A
    // negative Price has all its bits inverted, so 0x3FF5FF... becomes 0xC00A00..., which is
    // -3.25. Dates count days from 1 January of year 1: 0x0B2407 is 730119, or 1999-12-31. Times
    // count milliseconds: 0x02AEA540 is 45000000, or 12:30:00, and 0x7B more gives .123. An empty
    // list means that no value is stored.
    val.check({0, true, "", {0x80, 0, 0, 0x0A}, {0x7F, 0xFF, 0xFF, 0xFF}, {0x80, 0, 0, 0x01}, ""})
        .check({1, false, "", codeMin, {}, {}, "&&##"})
        .check({2, false, "", {0x80, 0x0B, 0x24, 0x07}, {0x80, 0x0B, 0x46, 0x64}, {}, ""})
        .check({3,
                false,
                "",
                {0xC0, 0x29, 0, 0, 0, 0, 0, 0},
                {},
                {0x3F, 0xF5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                ""})
        .check({4, false, "", {0x7F, 0xFB}, {0x81, 0x2C}, {}, ""})
        .check({5, true, "", {}, {}, {0x80}, ""})
        .check({6, false, "", {0x82, 0xAE, 0xA5, 0x40}, {0x82, 0xAE, 0xA5, 0xBB}, {}, ""})
        .check({7, false, "", {}, {0xC0, 0x33, 0xFD, 0x70, 0xA3, 0xD7, 0x0A, 0x3D}, {}, ""});
    const Bytes table = paradoxTable();
    const TableKeys keys =
        keysOf({{"T.DB", table}, {"T.PX", paradoxIndex(table)}, {"T.VAL", val.bytes()}}, "T.DB");
    ASSERT_EQ(keys.rules.size(), 8U) << notesOf(keys);
    struct Expected
    {
        const char* field;
        bool required;
        const char* min;
        const char* max;
        const char* defaultValue;
        const char* picture;
    };
    // The rows stand in field order and are compared by position. An empty string means that the
    // check stores no such value, so a stored zero or False must come out as text, as it does for
    // Active.
    const Expected expected[] = {
        {"Qty", true, "10", "-1", "1", ""},
        {"Code", false, "AA", "", "", "&&##"},
        {"Shipped", false, "1999-12-31", "2024-01-31", "", ""},
        {"Price", false, "12.5", "", "-3.25", ""},
        {"Level", false, "-5", "300", "", ""},
        {"Active", true, "", "", "False", ""},
        {"At", false, "12:30:00", "12:30:00.123", "", ""},
        {"Cost", false, "", "19.99", "", ""},
    };
    for (std::size_t i = 0; i < 8; ++i) {
        const FieldRule& r = keys.rules[i];
        SCOPED_TRACE(expected[i].field);
        EXPECT_EQ(r.field, expected[i].field);
        EXPECT_EQ(r.required, expected[i].required);
        EXPECT_EQ(r.min, expected[i].min);
        EXPECT_EQ(r.max, expected[i].max);
        EXPECT_EQ(r.defaultValue, expected[i].defaultValue);
        EXPECT_EQ(r.picture, expected[i].picture);
        EXPECT_EQ(r.source, "T.VAL");
    }
    EXPECT_TRUE(keys.notes.empty()) << notesOf(keys);
}

TEST(BuiltValidity, StaleOrUnknownFileIsNotTrusted)
{
    const Bytes table = paradoxTable(ChangeCount);
    // One change behind: the .VAL says 6 and the table 7. The required check added below is well
    // formed, so its absence from the result can only come from the count.
    test::ValidityBuilder stale = validityFor(ChangeCount - 1);
    stale.check({0, true, "", {}, {}, {}, ""});
    TableKeys keys =
        keysOf({{"T.DB", table}, {"T.PX", paradoxIndex(table)}, {"T.VAL", stale.bytes()}}, "T.DB");
    EXPECT_TRUE(keys.rules.empty());
    EXPECT_TRUE(hasNote(keys, "T.VAL: the validity file is out of date: its change count 6 "
                              "differs from the table's 7, so its checks and rules are not shown "
                              "(at offset 0)."))
        << notesOf(keys);

    // The change count is right this time and the second argument gives another file version, so
    // it is the version that has the file refused.
    test::ValidityBuilder old(ChangeCount, 0x01);
    old.field({"Qty", 0x04, 4}).check({0, true, "", {}, {}, {}, ""});
    keys = keysOf({{"T.DB", table}, {"T.PX", paradoxIndex(table)}, {"T.VAL", old.bytes()}}, "T.DB");
    EXPECT_TRUE(keys.rules.empty());
    EXPECT_TRUE(hasNote(keys, "version 0x01 (Paradox 3), whose layout is not described"))
        << notesOf(keys);
}

TEST(BuiltValidity, ReferencesWithUnknownRulesAndMissingTables)
{
    const Bytes table = paradoxTable();
    test::ValidityBuilder val = validityFor();
    // A reference gives its name, the parent table, the update rule, then the child's and the
    // parent's field numbers. These numbers start at 1, unlike the positions in check(), which
    // start at 0: {1} is Qty here. The update rule 7 is made up, and 0 is prohibit.
    val.reference({"toParent", "PARENT.DB", 7, {1}, {1}})
        .reference({"toGone", "GONE.DB", 0, {2}, {1}})
        .parentSide({1}, {{"fromChild", "KID.DB", {3}}});
    // The parent's field is called Number while the child's is Qty. The name in the result can
    // therefore come only from opening PARENT.DB and not from the table itself.
    const Bytes parent = test::ParadoxBuilder(11).fileType(0).field(0x04, 4, "Number").bytes();
    const TableKeys keys = keysOf({{"T.DB", table},
                                   {"T.PX", paradoxIndex(table)},
                                   {"T.VAL", val.bytes()},
                                   {"PARENT.DB", parent}},
                                  "T.DB");
    ASSERT_EQ(keys.relations.size(), 3U) << notesOf(keys);
    EXPECT_EQ(keys.relations[0].parentFields, (std::vector<std::string>{"Number"}));
    EXPECT_EQ(keys.relations[0].childFields, (std::vector<std::string>{"Qty"}));
    EXPECT_EQ(keys.relations[0].updateRule, ReferentialAction::NotRecorded);
    EXPECT_EQ(keys.relations[1].updateRule, ReferentialAction::Restrict);
    // A missing parent does not drop the relation: it stays with its rule but has no parent fields
    // or file, as field numbers cannot become names without the table.
    EXPECT_TRUE(keys.relations[1].parentFields.empty());
    EXPECT_EQ(keys.relations[1].parentFile, "");
    EXPECT_TRUE(keys.relations[2].thisTableIsParent);
    EXPECT_EQ(keys.relations[2].parentFields, (std::vector<std::string>{"Qty"}));
    EXPECT_EQ(keys.relations[2].childTable, "KID");
    EXPECT_EQ(keys.relations[2].updateRule, ReferentialAction::NotRecorded);
    for (const DeclaredRelation& r : keys.relations) {
        // The format keeps no delete rule, so Restrict is filled in for all three relations. The
        // inferred flag keeps it apart from a rule that was read, as does the note checked at the
        // end.
        EXPECT_EQ(r.deleteRule, ReferentialAction::Restrict);
        EXPECT_TRUE(r.deleteRuleInferred);
    }
    EXPECT_TRUE(hasNote(keys, "stores the update rule 7, which is neither cascade nor prohibit"));
    EXPECT_TRUE(hasNote(keys, "the parent table GONE.DB is not in the folder"));
    EXPECT_TRUE(hasNote(keys, "the child table KID.DB is not in the folder"));
    EXPECT_TRUE(hasNote(keys, "stores no delete rule"));
}

TEST(BuiltValidity, DamageGivesNotesAndKeepsTheKey)
{
    const Bytes table = paradoxTable();
    test::ValidityBuilder val = validityFor();
    val.check({0, true, "", {}, {}, {}, ""}).check({1, false, "LOOK.DB", {}, {}, {}, ""});
    const Bytes good = val.bytes();
    struct Case
    {
        const char* what;
        std::size_t offset;
        std::uint8_t value;
        const char* note;
    };
    // Each case changes one byte of a good file. With the count at byte 2 raised to 40 and two
    // checks stored, reading fails at the third, hence "field check 3". Field position 30 is far
    // beyond the eight fields that are listed.
    const Case cases[] = {
        {"footer past the end", 10, 0x40, "the list of fields at the end of the file cannot be"},
        {"more checks than stored", 2, 40, "field check 3 "},
        {"a check for a field not listed", 0x35, 30, "which the file does not list"},
        {"references outside the file", 14, 0x40, "outside the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes broken = good;
        broken[c.offset] = c.value;
        const TableKeys keys =
            keysOf({{"T.DB", table}, {"T.PX", paradoxIndex(table)}, {"T.VAL", broken}}, "T.DB");
        EXPECT_TRUE(hasNote(keys, c.note)) << notesOf(keys);
        // The key comes from the table and its .PX, so damage to the .VAL must not touch it.
        EXPECT_EQ(keys.primaryKey, (std::vector<std::string>{"Qty"}));
    }
    // Cut anywhere, the file gives notes, never more than it holds.
    for (std::size_t size = 0; size < good.size(); ++size) {
        const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        const TableKeys keys =
            keysOf({{"T.DB", table}, {"T.PX", paradoxIndex(table)}, {"T.VAL", cut}}, "T.DB");
        EXPECT_FALSE(keys.notes.empty()) << size;
        EXPECT_LE(keys.rules.size(), 2U);
    }
}

TEST(BuiltParadoxIndexes, SecondaryWithoutItsTree)
{
    Files files;
    // C.X02 comes without its partner C.Y02, while C.X03 has C.Y03 beside it. The note must
    // therefore name the first and leave the second alone, and the index without its tree is still
    // listed.
    for (const char* name : {"C.DB", "C.PX", "C.X02", "C.X03", "C.Y03", "A.db", "B.db"})
        files[name] = test::readByteVector(Keys + "leonhad__paradoxdriver/joins/" + name);
    const TableKeys keys = keysOf(files, "C.DB");
    EXPECT_EQ(keys.indexes.size(), 3U);
    EXPECT_TRUE(hasNote(keys, "C.X02: the secondary index's tree C.Y02 is not in the folder; "
                              "Paradox will not use the index."))
        << notesOf(keys);
    EXPECT_FALSE(hasNote(keys, "C.X03:")) << notesOf(keys);
}

// --- dBase 7 field properties --------------------------------------------------------------

Bytes level7Table(const Bytes& properties)
{
    // The field properties follow the 0x0D that ends the field list, so both are handed to the
    // builder as one terminator. The properties count the fields from 1 in the order below: AMOUNT
    // is 1 and OK is 5.
    Bytes terminator{0x0D};
    terminator.insert(terminator.end(), properties.begin(), properties.end());
    return test::DbaseBuilder(0x04)
        .field("AMOUNT", 'N', 8, 2)
        .field("NAME", 'C', 10)
        .field("SINCE", 'D', 8)
        .field("COUNT", 'I', 4)
        .field("OK", 'L', 1)
        .terminator(terminator)
        .bytes();
}

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

TEST(BuiltDbase7Properties, RequiredMinimumMaximumDefaultAndConstraint)
{
    test::Dbase7PropertiesBuilder properties;
    // The first number is the field, 0 standing for the whole row; the second is the kind: 1
    // required, 2 minimum, 3 maximum, 4 default, 6 row constraint. Numbers in an N field are
    // stored as padded text, those of COUNT as 4 bytes with the sign bit flipped: 0x7FFFFFFE is
    // -2. AMOUNT has two defaults, and generation 3 with 2.00 wins over generation 0 with 1.00.
    properties.standard({1, 1, {1}})
        .standard({1, 2, text("    0.50")})
        .standard({1, 3, text("  999.99")})
        .standard({1, 4, text("    1.00"), 0})
        .standard({1, 4, text("    2.00"), 3}) // a later generation wins
        .standard({2, 4, text("none      ")})
        .standard({3, 2, text("20000101")})
        .standard({4, 2, {0x80, 0, 0, 0x05}})
        .standard({4, 3, {0x7F, 0xFF, 0xFF, 0xFE}})
        .standard({5, 1, {}})
        .standard({5, 4, text("T")})
        .standard({0, 6, text("AMOUNT > 0\0")})
        .custom({2, "STATUSMESSAGE", "Who it is"})
        .custom({2, "HINT", "surname first"})
        .referentialCount(1);
    const Bytes table = level7Table(properties.bytes());
    const TableKeys keys = keysOf({{"T.DBF", table}}, "T.DBF");
    std::vector<std::string> rules;
    // Folds each rule into one line, so that a single comparison covers all the values and the
    // order of the rules. A "-" means that nothing is recorded about being required, which is not
    // the same as "optional".
    for (const FieldRule& r : keys.rules)
        rules.push_back((r.field.empty() ? "(row)" : r.field) + " " +
                        (r.required ? (*r.required ? "required" : "optional") : "-") + " " + r.min +
                        ".." + r.max + " =" + r.defaultValue + " " + r.ruleExpression);
    EXPECT_EQ(rules, (std::vector<std::string>{
                         "(row) - .. = AMOUNT > 0", "AMOUNT required 0.50..999.99 =2.00 ",
                         "NAME - .. =none ",
                         "SINCE - 2000-01-01.. = ", "COUNT - 5..-2 = ", "OK required .. =True "}))
        << notesOf(keys);
    ASSERT_EQ(keys.fields.size(), 1U);
    EXPECT_EQ(keys.fields[0].field, "NAME");
    // STATUSMESSAGE is shown as the field's comment, while HINT is kept as a property under its
    // own name.
    EXPECT_EQ(keys.fields[0].comment, "Who it is");
    ASSERT_EQ(keys.fields[0].properties.size(), 2U);
    EXPECT_EQ(keys.fields[0].properties[0].name, "HINT");
    EXPECT_EQ(keys.fields[0].properties[0].value, "surname first");
    EXPECT_TRUE(hasNote(keys, "T.DBF: the header holds 1 referential-integrity descriptors"))
        << notesOf(keys);
}

TEST(BuiltDbase7Properties, DamagedStructureGivesNotes)
{
    test::Dbase7PropertiesBuilder properties;
    properties.standard({1, 2, text("    0.50")}).custom({9, "STATUSMESSAGE", "nobody's"});
    Bytes area = properties.bytes();
    Bytes pastEnd = area;
    // The count of standard properties rises from 1 to 200, more than the header has room for. The
    // custom property cannot be read either, and both losses get a note of their own.
    pastEnd[0] = 200; // standard properties
    TableKeys keys = keysOf({{"T.DBF", level7Table(pastEnd)}}, "T.DBF");
    EXPECT_TRUE(hasNote(keys, "the standard field properties pass the end of the header"));
    EXPECT_TRUE(hasNote(keys, "custom field property 1 cannot be read")) << notesOf(keys);
    Bytes dataOutside = area;
    // The area starts with 16 bytes of its own, then come the properties; 12 bytes into the first
    // one is the offset of its value. The value was the one thing this rule had, so no rule is
    // left.
    dataOutside[16 + 12] = 0x7F; // the minimum's data offset
    keys = keysOf({{"T.DBF", level7Table(dataOutside)}}, "T.DBF");
    EXPECT_TRUE(hasNote(keys, "the value of a field property lies outside the header"))
        << notesOf(keys);
    EXPECT_TRUE(keys.rules.empty());
    // Five bytes are fewer than the 16 the area starts with, so not even its counts can be read.
    keys = keysOf({{"T.DBF", level7Table(Bytes(5, 0))}}, "T.DBF");
    EXPECT_TRUE(hasNote(keys, "cut short")) << notesOf(keys);
}

// --- the database container ----------------------------------------------------------------

TEST(BuiltContainer, OddBacklinksAndFilesThatAreNoContainer)
{
    const auto withLink = [](const std::string& link) {
        Bytes table = test::DbaseBuilder(0x30).field("ID", 'I', 4).trailer(263).bytes();
        // The link starts right after the field list: 32 bytes of header, 32 for the one field and
        // 1 for the terminator, so at offset 65. A table with more fields needs 32 more for each.
        test::putText(table, 32 + 32 + 1, link);
        return table;
    };
    TableKeys keys = keysOf({{"T.DBF", withLink("..\\shared\\db.dbc")}}, "T.DBF");
    EXPECT_TRUE(hasNote(keys, "T.DBF: the table's database container ..\\shared\\db.dbc lies "
                              "outside the table's folder; it is not read."))
        << notesOf(keys);
    // A file named .dbc that is a compressed table of another program, not a container.
    const Bytes other = test::DbaseBuilder(0x03).field("X", 'C', 1).bytes();
    // The link is written in lower case and the file is in upper case, so names are matched
    // without regard to case. The file is found but is no container, and it must not be counted
    // among the files read.
    keys = keysOf({{"T.DBF", withLink("data.dbc")}, {"DATA.DBC", other}}, "T.DBF");
    EXPECT_EQ(keys.filesRead, (std::vector<std::string>{}));
    EXPECT_TRUE(hasNote(keys, "DATA.DBC: the file is of no kind tabledoc reads; it is passed "
                              "over."))
        << notesOf(keys);
    // The real container without its memo file, and with a table it does not list.
    const std::string dir = Keys + "infused__dbf/foxprodb/";
    const Bytes dbc = test::readByteVector(dir + "FOXPRO-DB-TEST.DBC");
    keys =
        keysOf({{"T.DBF", withLink("foxpro-db-test.dbc")}, {"FOXPRO-DB-TEST.DBC", dbc}}, "T.DBF");
    EXPECT_TRUE(hasNote(keys, "memo file FOXPRO-DB-TEST.DCT is not in the folder"));
    EXPECT_TRUE(hasNote(keys, "cannot be found in the container without its memo file"));
    // The memo file is now present, so the container can be searched in full. The search then ends
    // in a definite answer: T is not one of its tables.
    keys = keysOf({{"T.DBF", withLink("foxpro-db-test.dbc")},
                   {"FOXPRO-DB-TEST.DBC", dbc},
                   {"FOXPRO-DB-TEST.DCT", test::readByteVector(dir + "FOXPRO-DB-TEST.DCT")}},
                  "T.DBF");
    EXPECT_TRUE(hasNote(keys, "FOXPRO-DB-TEST.DBC: the container does not list the table."))
        << notesOf(keys);
}

TEST(BuiltContainer, FieldCountThatDoesNotMatch)
{
    const std::string dir = Keys + "infused__dbf/foxprodb/";
    Files files;
    for (const char* name : {"FOXPRO-DB-TEST.DBC", "FOXPRO-DB-TEST.DCT", "types.CDX"})
        files[name] = test::readByteVector(dir + name);
    // types.dbf with a third field the container does not know.
    Bytes table = test::DbaseBuilder(0x30)
                      .field("CONTACT_TY", 'I', 4)
                      .field("CONTACT_T2", 'C', 20)
                      .field("EXTRA", 'C', 1)
                      .trailer(263)
                      .bytes();
    // Three fields put the link at 32 + 3 * 32 + 1 = 129. If this offset did not follow the number
    // of fields, the text would land inside a field descriptor or too far into the trailer.
    test::putText(table, 32 + 3 * 32 + 1, "foxpro-db-test.dbc");
    files["types.dbf"] = table;
    const TableKeys keys = keysOf(files, "types.dbf");
    EXPECT_TRUE(hasNote(keys, "the container lists 2 fields of the table, which has 3"))
        << notesOf(keys);
    // The table is still found in the container, so its long name is known in spite of the wrong
    // count. Since the fields cannot be paired with the container's names, the key expression of
    // the tag cannot be turned into fields and no primary key is given.
    EXPECT_EQ(keys.tableLongName, "types");
    EXPECT_EQ(keys.primaryKey, std::vector<std::string>{}) << "its tag names a long name";
    EXPECT_TRUE(hasNote(keys, "names no plain fields")) << notesOf(keys);
}

} // namespace
} // namespace tabledoc::data

namespace tabledoc::data {
namespace {

// A property blob of the container's memo file: entries of a length (these 7 bytes included),
// 0x01, an id (big-endian) and the text with its NUL.
Bytes propertyBlob(const std::vector<std::pair<std::uint16_t, std::string>>& properties)
{
    Bytes blob;
    for (const auto& [id, value] : properties) {
        const std::size_t at = blob.size();
        // The length covers the whole entry: 4 bytes of length, 1 of 0x01, 2 of id, then the text
        // and its NUL. For "Call" that is 7 + 4 + 1 = 12. A reader steps by this number, so a
        // wrong one would misplace the entries after it.
        test::put32(blob, at, static_cast<std::uint32_t>(7 + value.size() + 1));
        blob.push_back(0x01);
        blob.push_back(static_cast<std::uint8_t>(id >> 8U));
        blob.push_back(static_cast<std::uint8_t>(id & 0xFFU));
        blob.insert(blob.end(), value.begin(), value.end());
        blob.push_back(0);
    }
    return blob;
}

// Appends a blob to a memo file of 64-byte blocks; gives its block number.
std::uint32_t appendBlock(Bytes& memo, const Bytes& blob)
{
    // Rounds the size up to a whole block, because a block number can only point to a multiple of
    // 64: a memo of 130 bytes grows to 192 and the blob becomes block 3.
    memo.resize((memo.size() + 63) / 64 * 64, 0);
    const auto block = static_cast<std::uint32_t>(memo.size() / 64);
    const std::size_t at = memo.size();
    memo.resize(at + 8, 0);
    memo[at + 3] = 1; // a text block
    const auto length = static_cast<std::uint32_t>(blob.size());
    // Writes the length in big-endian order, the highest byte first with a shift of 24. It counts
    // the blob without the 8 bytes of block header in front of it.
    for (std::size_t i = 0; i < 4; ++i)
        memo[at + 4 + i] = static_cast<std::uint8_t>(length >> (8U * (3 - i)));
    memo.insert(memo.end(), blob.begin(), blob.end());
    return block;
}

TEST(BuiltContainer, RulesDescriptionsAndReferentialRules)
{
    const std::string dir = Keys + "infused__dbf/foxprodb/";
    Files files;
    for (const char* name : {"FOXPRO-DB-TEST.DBC", "FOXPRO-DB-TEST.DCT", "calls.dbf", "calls.CDX",
                             "contacts.dbf", "contacts.CDX", "types.dbf", "types.CDX"})
        files[name] = test::readByteVector(dir + name);
    // References into a std::map stay valid when other elements are looked up or added, so both
    // files can be changed in place while they are held. The memo may grow, but the reference is
    // to the vector itself and not to its bytes.
    Bytes& dbc = files["FOXPRO-DB-TEST.DBC"];
    Bytes& memo = files["FOXPRO-DB-TEST.DCT"];
    // Objects are records of 165 bytes from 552, in the order of their ids; the memo block of
    // their properties at 147, their referential rules at 155.
    const auto record = [](std::size_t id) { return 552 + (id - 1) * 165; };
    test::putText(dbc, record(58) + 155, "CRI"); // calls -> contacts
    test::putText(dbc, record(56) + 155, "RC");  // contacts -> types, insert left blank
    // The new properties go into a fresh block at the end of the memo and the record is pointed to
    // it. Writing over the old block would risk the one behind it, as the new text may be longer.
    // For the table, 7 is its comment, 20 the tag of its primary key, 9 its rule and 10 the rule's
    // message.
    test::put32(dbc, record(42) + 147,
                appendBlock(memo, propertyBlob({{1, "calls.dbf"},
                                                {7, "Phone calls made"},
                                                {20, "call_id"},
                                                {9, "!EMPTY(subject)"},
                                                {10, "A call needs a subject"}})));
    // Record 43 is the field CALL_ID. Here 11 is the default, 56 the caption, 54 the input mask
    // and 55 the format; 7, 9 and 10 mean the same as for a table. The mask comes out twice below,
    // as the picture of the rule and as inputMask of the field.
    test::put32(dbc, record(43) + 147,
                appendBlock(memo, propertyBlob({{11, "newid()"},
                                                {7, "Number of the call"},
                                                {56, "Call"},
                                                {54, "99999"},
                                                {55, "Z"},
                                                {9, "call_id > 0"},
                                                {10, "Must be positive"}})));
    const TableKeys keys = keysOf(files, "calls.dbf");
    EXPECT_EQ(keys.tableComment, "Phone calls made");
    EXPECT_EQ(keys.primaryKey, (std::vector<std::string>{"CALL_ID"}));
    EXPECT_EQ(keys.primaryKeySource, "FOXPRO-DB-TEST.DBC");
    ASSERT_EQ(keys.rules.size(), 2U) << notesOf(keys);
    EXPECT_EQ(keys.rules[0].field, "");
    EXPECT_EQ(keys.rules[0].ruleExpression, "!EMPTY(subject)");
    EXPECT_EQ(keys.rules[0].message, "A call needs a subject");
    EXPECT_EQ(keys.rules[1].field, "CALL_ID");
    EXPECT_EQ(keys.rules[1].defaultValue, "newid()");
    EXPECT_EQ(keys.rules[1].picture, "99999");
    EXPECT_EQ(keys.rules[1].ruleExpression, "call_id > 0");
    EXPECT_EQ(keys.rules[1].message, "Must be positive");
    ASSERT_EQ(keys.fields.size(), 1U);
    EXPECT_EQ(keys.fields[0].field, "CALL_ID");
    EXPECT_EQ(keys.fields[0].comment, "Number of the call");
    EXPECT_EQ(keys.fields[0].caption, "Call");
    EXPECT_EQ(keys.fields[0].inputMask, "99999");
    EXPECT_EQ(keys.fields[0].format, "Z");
    ASSERT_EQ(keys.relations.size(), 1U);
    EXPECT_EQ(keys.relations[0].updateRule, ReferentialAction::Cascade);
    EXPECT_EQ(keys.relations[0].deleteRule, ReferentialAction::Restrict);
    EXPECT_EQ(keys.relations[0].insertRule, ReferentialAction::Ignore);
    // In contrast to Paradox, the container records the delete rule, so it must not be marked as
    // inferred.
    EXPECT_FALSE(keys.relations[0].deleteRuleInferred);

    const TableKeys contacts = keysOf(files, "contacts.dbf");
    // The table contacts stands in the middle: it is the child of types in the first relation and
    // the parent of calls in the second. The second is the relation already seen from calls, so
    // its update rule must again be cascade.
    ASSERT_EQ(contacts.relations.size(), 2U);
    EXPECT_EQ(contacts.relations[0].updateRule, ReferentialAction::Restrict);
    EXPECT_EQ(contacts.relations[0].deleteRule, ReferentialAction::Cascade);
    // The blank third letter means that no insert rule is recorded, and it must not be read as
    // ignore or restrict.
    EXPECT_EQ(contacts.relations[0].insertRule, ReferentialAction::NotRecorded);
    EXPECT_EQ(contacts.relations[1].childTable, "calls");
    EXPECT_EQ(contacts.relations[1].updateRule, ReferentialAction::Cascade);
    EXPECT_TRUE(keys.notes.empty()) << notesOf(keys);
}

} // namespace
} // namespace tabledoc::data

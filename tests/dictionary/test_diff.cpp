// Two dictionaries compared page by page: which pages are of the same table, what changed in
// their fields and descriptions, and how the comparison reads in words, Markdown and JSON.
#include "Dictionary.h"
#include "DictionaryDiff.h"
#include "JsonValue.h"
#include "Page.h"
#include "TablePaths.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace tabledoc;
using Kind = doc::TableDiff::Kind;
using CellKind = doc::CellChange::Kind;

// The description defaults to empty, so a row such as CITY in Customer can leave it out and stand
// for a field nobody has described yet.
struct Field
{
    const char* name;
    std::uint16_t type;
    std::uint16_t size;
    const char* description = "";
};

// Fields are numbered from 1 in the order of the list, so taking one out or putting one in shifts
// the numbers of those after it. The comparison then sees those fields as moved, although the list
// says nothing of numbers.
doc::Page pageOf(const std::string& path, const std::vector<Field>& fields,
                 const std::string& alias = {})
{
    doc::Page page;
    page.path = path;
    page.alias = alias;
    std::uint16_t number = 0;
    for (const Field& field : fields)
        page.fields.push_back({++number, field.name, field.type, field.size, 0, field.description});
    return page;
}

// A dictionary's text and what the comparison is given of it.
struct Side
{
    // The pages below hold pointers into this dictionary's pieces, so it has to stay alive and
    // unchanged for as long as they are compared.
    doc::Dictionary dictionary;
    std::vector<doc::DiffPage> pages;

    // The folder that relative page paths are taken from; compare() joins the two.
    std::string folder;

    // The pages are rendered to text and read back instead of being compared directly, so a test
    // covers what survives writing and reading. Pieces of other text between pages are passed
    // over.
    explicit Side(const std::vector<doc::Page>& pages_, const std::string& folder_ = "/w/docs")
        : dictionary(doc::readDictionary(text(pages_))), folder(folder_)
    {
        for (const doc::DictionaryPiece& piece : dictionary.pieces) {
            if (piece.kind != doc::DictionaryPiece::Kind::Page)
                continue;
            doc::DiffPage page;
            page.page = &piece.page;
            page.text = dictionary.textOf(piece);
            page.key = piece.page.path;
            page.line = piece.line;
            pages.push_back(std::move(page));
        }
    }
    // Static, so it can run while the first member is still being initialised, and so a test can
    // take the text alone and alter it before it is read.
    static std::string text(const std::vector<doc::Page>& pages)
    {
        std::string text;
        for (const doc::Page& page : pages)
            text += doc::renderPage(page);
        return text;
    }
};

// Each side's relative paths taken from its folder, as the command takes them.
doc::DictionaryDiff compare(const Side& before, const Side& after)
{
    // Copies, because fileIndex differs by side and one Side may be passed as both, as in
    // compare(one, one).
    std::vector<doc::DiffPage> oldPages = before.pages;
    for (doc::DiffPage& page : oldPages)
        page.fileIndex = 0;
    std::vector<doc::DiffPage> newPages = after.pages;
    for (doc::DiffPage& page : newPages)
        page.fileIndex = 1;
    const std::string folders[] = {before.folder, after.folder};
    // fileIndex picks the folder: 0 for the old side, 1 for the new. Thus "../data/CUSTOMER.DBF"
    // from /w/docs and "data/CUSTOMER.DBF" from /w come to the same table. An absolute key needs
    // no folder and gets an empty string.
    return doc::diffDictionaries(oldPages, newPages, [&](const doc::DiffPage& page) {
        return page.key.starts_with('/') ? std::string()
                                         : core::joinPaths(folders[page.fileIndex], page.key);
    });
}

// The sizes add up to 4 + 30 + 15 + 20 = 69, the record size expected in the tests below. The
// markup in FAX's description is there to show that it comes through as written, and CITY has no
// description so that a test can add one.
const std::vector<Field> Customer = {{"CUSTNO", data::fldINT32, 4, "The number"},
                                     {"NAME", data::fldZSTRING, 30, "Who"},
                                     {"FAX", data::fldZSTRING, 15, "Fax <b>number</b>"},
                                     {"CITY", data::fldZSTRING, 20}};

TEST(DictionaryDiff, theSameDictionarySaysNothingDiffersEvenWrittenAnotherWay)
{
    const Side one({pageOf("data/CUSTOMER.DBF", Customer), pageOf("data/ORDERS.DBF", {})});
    // Both arguments are the same object, so any difference reported here would come from the
    // comparison itself.
    EXPECT_TRUE(compare(one, one).same());
    EXPECT_EQ(compare(one, one).samePages, 2u);

    // LF line ends everywhere, and "./": the same pages of the same tables.
    std::string text = Side::text({pageOf("data/CUSTOMER.DBF", Customer)});
    // After the CR is erased, the LF stands at the same position, so the search goes on from there
    // without skipping anything.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    // The constructor would render the text with CRLF again, so this side starts empty and gets
    // its dictionary and page by hand.
    Side lf({});
    lf.dictionary = doc::readDictionary(text);
    // Stops the test before pieces[0] is used if the LF text did not read as one page.
    ASSERT_EQ(lf.dictionary.pageCount(), 1u);
    lf.pages = {{&lf.dictionary.pieces[0].page, lf.dictionary.textOf(lf.dictionary.pieces[0]),
                 "data/CUSTOMER.DBF", 1, "", 0}};
    const Side crlf({pageOf("data/CUSTOMER.DBF", Customer)});
    const doc::DictionaryDiff diff = compare(crlf, lf);
    EXPECT_TRUE(diff.same()) << doc::diffText(diff);
    EXPECT_EQ(doc::diffText(diff), "No table and no description differs (1 page the same).\n");
}

TEST(DictionaryDiff, fieldsAndDescriptionsThatChangedAreEachNamed)
{
    // Against Customer: NAME changes its case, size and description, CITY gains a description, FAX
    // is gone and EMAIL is new. The sizes now add up to 4 + 40 + 20 + 60 = 124.
    std::vector<Field> now = {{"CUSTNO", data::fldINT32, 4, "The number"},
                              {"Name", data::fldZSTRING, 40, "Who buys"},
                              {"CITY", data::fldZSTRING, 20, "Where"},
                              {"EMAIL", data::fldZSTRING, 60, "Mail"}};
    const Side before({pageOf("data/CUSTOMER.DBF", Customer, "Customers")});
    const Side after({pageOf("data/CUSTOMER.DBF", now, "<br>")});
    const doc::DictionaryDiff diff = compare(before, after);
    ASSERT_EQ(diff.tables.size(), 1u);
    const doc::TableDiff& table = diff.tables[0];
    EXPECT_EQ(table.kind, Kind::Changed);
    ASSERT_EQ(table.addedFields.size(), 1u);
    EXPECT_EQ(table.addedFields[0].name, "EMAIL");
    ASSERT_EQ(table.removedFields.size(), 1u);
    EXPECT_EQ(table.removedFields[0].description, "Fax <b>number</b>");
    ASSERT_EQ(table.changedFields.size(), 2u);
    // NAME and Name differ in case alone and still pair as one field, so this is a change and not
    // one field removed and another added.
    EXPECT_EQ(table.changedFields[0].oldName, "NAME");
    EXPECT_EQ(table.changedFields[0].newSize, "0040");
    EXPECT_EQ(table.changedFields[1].name, "CITY");
    // CITY went from number 4 to 3 because FAX before it is gone. Its new description does not
    // count here; that is among the cells.
    EXPECT_TRUE(table.changedFields[1].onlyMoved());
    // "<br>" shows a reader nothing: the Alias is taken out. A description first written
    // where there was none is added; a new field's comes with it.
    ASSERT_EQ(table.cells.size(), 3u);
    EXPECT_EQ(table.cells[0].cell, "Alias");
    EXPECT_EQ(table.cells[0].kind, CellKind::Removed);
    EXPECT_EQ(table.cells[1].field, "Name");
    EXPECT_EQ(table.cells[1].kind, CellKind::Changed);
    EXPECT_EQ(table.cells[2].field, "CITY");
    EXPECT_EQ(table.cells[2].kind, CellKind::Added);
    EXPECT_NE(table.oldRecordSize, table.newRecordSize);

    // The whole text is compared, so the order of its parts is fixed too: fields added, removed,
    // changed and moved, then the record size, then the Alias and the descriptions. Descriptions
    // stand between dashed lines with their markup as written.
    EXPECT_EQ(doc::diffText(diff), "data/CUSTOMER.DBF:\n"
                                   "  field added: 0004 EMAIL: Character, size 0060, decimals "
                                   "000; its description:\n"
                                   "-----\nMail\n-----\n"
                                   "  field removed: 0003 FAX: Character, size 0015, decimals "
                                   "000; its description was:\n"
                                   "-----\nFax <b>number</b>\n-----\n"
                                   "  field changed: Name (NAME before): size 0030 → 0040\n"
                                   "  fields moved: CITY (0004 → 0003)\n"
                                   "  size of the registration: 0000000069 → 0000000124\n"
                                   "  Alias taken out; it was:\n"
                                   "-----\nCustomers\n-----\n"
                                   "  the description of Name changed from:\n"
                                   "-----\nWho\n-----\n"
                                   "  to:\n"
                                   "-----\nWho buys\n-----\n"
                                   "  the description of CITY written:\n"
                                   "-----\nWhere\n-----\n"
                                   "0 tables added, 0 removed, 1 changed, 0 the same.\n");
}

TEST(DictionaryDiff, pagesPairByPathThenFromTheirFolderThenByAFileNameFoundOnce)
{
    // The old dictionary lived in /w/docs with paths from there; the new one, in /w, writes
    // them from /w. ORDERS.DBF moved into archive/; two NOTES.DBF pages went and came, which
    // pair with nothing by their name alone. A removed table stands after the new pages that
    // follow its old partner's place.
    const Side before({pageOf("../data/CUSTOMER.DBF", Customer),
                       pageOf("/w/data/ORDERS.DBF", {{"N", data::fldINT32, 4}}),
                       pageOf("/w/data/a/NOTES.DBF", {}), pageOf("/w/data/b/NOTES.DBF", {}),
                       pageOf("/w/data/GONE.DBF", {{"G", data::fldINT32, 4, "Gone now"}})},
                      "/w/docs");
    // CUSTOMER.DBF is written with another path but resolves to the same place. The name
    // orders.dbf is found once on each side, in another case, which is enough to pair it.
    const Side after({pageOf("/w/data/c/NOTES.DBF", {}), pageOf("data/CUSTOMER.DBF", Customer),
                      pageOf("/w/archive/orders.dbf", {{"N", data::fldINT32, 4}}),
                      pageOf("/w/data/d/NOTES.DBF", {}), pageOf("/w/data/NEW.DBF", {})},
                     "/w");
    const doc::DictionaryDiff diff = compare(before, after);
    std::vector<std::pair<Kind, std::string>> tables;
    for (const doc::TableDiff& table : diff.tables)
        tables.emplace_back(table.kind, table.path);
    // CUSTOMER.DBF is not listed because it is unchanged. ORDERS.DBF counts as changed for its new
    // place alone, since its field is the same. The removed pages followed ORDERS.DBF in the old
    // dictionary, so they come after the new pages that follow it now, in their old order.
    EXPECT_EQ(tables, (std::vector<std::pair<Kind, std::string>>{
                          {Kind::Added, "/w/data/c/NOTES.DBF"},
                          {Kind::Changed, "/w/archive/orders.dbf"},
                          {Kind::Added, "/w/data/d/NOTES.DBF"},
                          {Kind::Added, "/w/data/NEW.DBF"},
                          {Kind::Removed, "/w/data/a/NOTES.DBF"},
                          {Kind::Removed, "/w/data/b/NOTES.DBF"},
                          {Kind::Removed, "/w/data/GONE.DBF"},
                      }));
    EXPECT_EQ(diff.samePages, 1u);
    EXPECT_EQ(diff.tables[1].oldPath, "/w/data/ORDERS.DBF");
    const std::string text = doc::diffText(diff);
    EXPECT_NE(text.find("/w/archive/orders.dbf:\n  moved from /w/data/ORDERS.DBF\n"),
              std::string::npos)
        << text;
    // What a removed table's page said is in the comparison in full.
    EXPECT_NE(text.find("/w/data/GONE.DBF: table removed, 1 field\n  field 0001 G: Numeric, "
                        "size 0004, decimals 000; its description:\n-----\nGone now\n-----\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("3 tables added, 3 removed, 1 changed, 1 the same.\n"), std::string::npos);

    // Two pages of one table pair with the other side's in their order.
    const Side twice({pageOf("T.DBF", {{"A", data::fldINT32, 4, "first"}}),
                      pageOf("T.DBF", {{"A", data::fldINT32, 4, "second"}})});
    const Side twiceAfter({pageOf("T.DBF", {{"A", data::fldINT32, 4, "first"}}),
                           pageOf("T.DBF", {{"A", data::fldINT32, 4, "second, changed"}})});
    const doc::DictionaryDiff pairs = compare(twice, twiceAfter);
    ASSERT_EQ(pairs.tables.size(), 1u);
    // Both pages have the same path, so the line is what tells which one changed. The first pair
    // is equal and drops out of the list.
    EXPECT_EQ(pairs.tables[0].newLine, twiceAfter.pages[1].line);
    EXPECT_EQ(pairs.tables[0].cells[0].before, "second");
}

TEST(DictionaryDiff, markdownAndJsonTellTheSameAsTheWords)
{
    const Side before({pageOf("data/CUSTOMER.DBF", Customer), pageOf("OLD.DBF", {})});
    // Index 2 is FAX, so erasing it also moves CITY from 4 to 3. OLD.DBF and the new table share
    // no name, so they stay one removed and one added table.
    std::vector<Field> now = Customer;
    now[0].description = "The number ```quoted```";
    now.erase(now.begin() + 2);
    const Side after({pageOf("data/CUSTOMER.DBF", now), pageOf("NEW_|*.DBF", {})});
    const doc::DictionaryDiff diff = compare(before, after);

    const test::JsonValue json = test::JsonValue::parse(doc::diffJson(diff));
    EXPECT_EQ(json.keys(), (std::vector<std::string>{
                               "format_version", "same", "tables_added", "tables_removed",
                               "tables_changed", "tables_same", "other_text_differs", "tables"}));
    EXPECT_EQ(json["format_version"].number(), doc::DiffJsonVersion);
    EXPECT_FALSE(json["same"].boolean());
    ASSERT_EQ(json["tables"].array().size(), 3u);
    const test::JsonValue& changed = json["tables"].array()[0];
    EXPECT_EQ(changed["state"].string(), "changed");
    // The description of a removed field comes with the field, so the first entry under
    // descriptions is the one of CUSTNO.
    EXPECT_EQ(changed["fields_removed"].array()[0]["description"].string(), "Fax <b>number</b>");
    EXPECT_EQ(changed["descriptions"].array()[0]["change"].string(), "changed");
    EXPECT_EQ(changed["descriptions"].array()[0]["new"].string(), "The number ```quoted```");
    // A plain number here, where the text form pads it to 0000000069.
    EXPECT_EQ(changed["record_size"]["old"].number(), 69);
    EXPECT_EQ(json["tables"].array()[1]["state"].string(), "added");
    // An added table has no old path, which JSON gives as null and not as an empty string.
    EXPECT_TRUE(json["tables"].array()[1]["old_path"].isNull());
    EXPECT_EQ(json["tables"].array()[2]["state"].string(), "removed");

    const std::string markdown = doc::diffMarkdown(diff);
    EXPECT_NE(markdown.find("## data/CUSTOMER.DBF: changed\n"), std::string::npos) << markdown;
    // A fence longer than any run of backticks in the description.
    EXPECT_NE(markdown.find("  ````\n  The number ```quoted```\n  ````\n"), std::string::npos)
        << markdown;
    // The underscore, bar and asterisk mean something in Markdown, so each gets a backslash and
    // the heading shows the name as it is.
    EXPECT_NE(markdown.find("## NEW\\_|\\*.DBF: table added"), std::string::npos) << markdown;
}

TEST(DictionaryDiff, aDictionaryAsLinesForGitKeepsEveryCellAndNothingOfTheMarkup)
{
    doc::Page page = pageOf("data/CUSTOMER.DBF", Customer, "Customers");
    // Holds a CRLF and an escape byte. The output must split the first into two indented lines and
    // write the second as the visible characters \x1B, so that printing it sends no control code
    // to a terminal.
    page.description = "First line\r\nsecond \x1b[31mline";
    const std::string text = "<h1>Notes</h1>\r\n" + doc::renderPage(page);
    // Field lines carry no field number, so a field put in or taken out leaves the lines of the
    // others as they were in a line-by-line diff. CITY, without a description, ends at its colon.
    EXPECT_EQ(doc::dictionaryLines(doc::readDictionary(text)),
              "text outside the pages: <h1>Notes</h1>\n"
              "table data/CUSTOMER.DBF\n"
              "  Alias: Customers\n"
              "  Description:\n"
              "    First line\n"
              "    second \\x1B[31mline\n"
              "  field CUSTNO Numeric 0004 000: The number\n"
              "  field NAME Character 0030 000: Who\n"
              "  field FAX Character 0015 000: Fax <b>number</b>\n"
              "  field CITY Character 0020 000:\n"
              "  size of the registration: 0000000069\n");
    // A file without a page, such as a split folder's index, as it is.
    EXPECT_EQ(doc::dictionaryLines(doc::readDictionary("<p>not a page</p>\n")),
              "<p>not a page</p>\n");
}

} // namespace

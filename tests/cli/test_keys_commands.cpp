// The keys, indexes and relations of the sample shop database (examples/, a Visual FoxPro
// database container with its tables' structural indexes) through the built program: what
// document and export show of them, update --import-descriptions filling only empty cells,
// and check naming a relation whose parent table has no page.
#include "CliTest.h"
#include "Dictionary.h"
#include "JsonValue.h"

namespace {

namespace fs = std::filesystem;
using namespace tabledoc;
using namespace tabledoc::test;

// Each table is listed with its .CDX file, and the container SHOP.DBC with its .DCT memo file,
// since all ten must lie in one folder for the keys and relations to be found. The tests work on
// copies because they write dictionaries and ignore files beside the tables.
const std::vector<std::string> ShopFiles = {
    "CLIENTS.DBF", "CLIENTS.CDX", "INVOICES.DBF", "INVOICES.CDX", "LINES.DBF",
    "LINES.CDX",   "ITEMS.DBF",   "ITEMS.CDX",    "SHOP.DBC",     "SHOP.DCT"};

// Puts the files straight into the temporary folder, so that with runIn() on the same folder a
// bare name such as CLIENTS.DBF is enough as an argument.
void copyShop(const TempDir& dir)
{
    for (const std::string& name : ShopFiles)
        copyInto(examplesDir() / name, dir.path());
}

// Runs the program with the folder as its working folder. The paths in its output are then
// relative, and the expected texts hold no name of a temporary folder.
ProcessResult runIn(const TempDir& folder, const std::vector<std::string>& args)
{
    ProcessOptions options;
    options.workingFolder = folder.path().string();
    return runTabledoc(args, options);
}

// An empty part is found in any text, so a caller must pass at least one character for the answer
// to mean something.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The page of the table named, as read back from a dictionary's text.
const doc::ReadPage* pageOf(const doc::Dictionary& dictionary, const std::string& path)
{
    // The first page with this path is taken. The pointer leads into the dictionary passed, so it
    // is valid only while that dictionary lives and its pieces stay as they are; null means that
    // no page has the path.
    for (const doc::DictionaryPiece& piece : dictionary.pieces)
        if (piece.kind == doc::DictionaryPiece::Kind::Page && piece.page.path == path)
            return &piece.page;
    return nullptr;
}

// The dictionary's text with every Alias, Description and field description cell emptied:
// what an import may change, taken out.
std::string withoutCells(const std::string& text)
{
    const doc::Dictionary dictionary = doc::readDictionary(text);
    // Each pair is the place of a cell's content in the whole text and its length.
    std::vector<std::pair<std::size_t, std::size_t>> cells;
    for (const doc::DictionaryPiece& piece : dictionary.pieces) {
        if (piece.kind != doc::DictionaryPiece::Kind::Page)
            continue;
        // The places a page gives are counted from the start of its own piece, so the piece's
        // offset is added to get a place in the whole text.
        cells.emplace_back(piece.offset + piece.page.aliasAt, piece.page.alias.size());
        cells.emplace_back(piece.offset + piece.page.descriptionAt, piece.page.description.size());
        for (const doc::ReadField& field : piece.page.fields)
            cells.emplace_back(piece.offset + field.descriptionAt, field.description.size());
    }
    std::string out = text;
    // Erasing from the last cell back keeps the earlier places right. With cells at 100 (5 bytes)
    // and 200 (3 bytes), erasing the first one first would move the second to 195. This relies on
    // the cells being gathered in ascending order.
    for (auto it = cells.rbegin(); it != cells.rend(); ++it)
        out.erase(it->first, it->second);
    return out;
}

TEST(Keys, DocumentShowsTheSampleKeysAndRelationsInJsonAndMarkdown)
{
    REQUIRE_PROGRAM();
    TempDir dir;
    copyShop(dir);
    // Given as ".", the folder shows in the paths: the tables are named "./CLIENTS.DBF" and so on,
    // unlike tables named one by one.
    const ProcessResult json = runIn(dir, {"document", "-f", "json", "."});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const JsonValue document = JsonValue::parse(json.out);
    const std::vector<JsonValue>& tables = document["tables"].array();
    // A fatal check, because the lines below index into the list; the same holds for the relations
    // further down.
    ASSERT_EQ(tables.size(), 4U);
    const JsonValue& clients = tables[0];
    EXPECT_EQ(clients["path"].string(), "./CLIENTS.DBF");
    EXPECT_EQ(clients["comment"].string(), "The shop's customers, one row each.");
    EXPECT_EQ(clients["long_name"].string(), "clients");
    EXPECT_EQ(clients["primary_key"].array().at(0).string(), "CLIENT_ID");
    EXPECT_EQ(clients["indexes"].array().size(), 3U);
    EXPECT_EQ(clients["indexes"].array().at(2)["filter"].string(), "!DELETED()");
    EXPECT_EQ(clients["fields"].array().at(1)["long_name"].string(), "client_name");
    EXPECT_EQ(clients["fields"].array().at(1)["caption"].string(), "Name");
    // The field's own flag has to agree with the table's primary_key list, which names CLIENT_ID,
    // the first field.
    EXPECT_EQ(clients["fields"].array().at(0)["key"].boolean(), true);
    const JsonValue& invoices = tables[1];
    EXPECT_TRUE(invoices["indexes"].array().at(2)["descending"].boolean());
    const std::vector<JsonValue>& relations = document["relations"].array();
    // The declared relations come before the implied one: entries 0 and 1 are declared in the
    // container, entry 2 is worked out from the tables.
    ASSERT_EQ(relations.size(), 3U);
    EXPECT_EQ(relations[0]["kind"].string(), "declared");
    EXPECT_EQ(relations[0]["child_table"].string(), "./INVOICES.DBF");
    EXPECT_EQ(relations[0]["parent_table"].string(), "./CLIENTS.DBF");
    EXPECT_EQ(relations[0]["update_rule"].string(), "cascade");
    EXPECT_EQ(relations[0]["delete_rule"].string(), "restrict");
    EXPECT_EQ(relations[0]["source"].string(), "./SHOP.DBC");
    EXPECT_EQ(relations[2]["kind"].string(), "implied");
    EXPECT_EQ(relations[2]["child_table"].string(), "./LINES.DBF");
    EXPECT_EQ(relations[2]["parent_table"].string(), "./ITEMS.DBF");

    // Without the implied relation, two of the three are left.
    const ProcessResult declaredOnly = runIn(dir, {"document", "-f", "json", "--no-implied", "."});
    EXPECT_EQ(JsonValue::parse(declaredOnly.out)["relations"].array().size(), 2U);

    const ProcessResult markdown = runIn(dir, {"document", "-f", "markdown", "."});
    ASSERT_EQ(markdown.exitCode, 0) << markdown.err;
    EXPECT_TRUE(contains(markdown.out, "| 1 | CLIENT_ID | PK | Numeric | 4 | 0 | I |  |"));
    EXPECT_TRUE(contains(markdown.out, "**Primary key:** INVOICE_ID, LINE (SHOP.DBC)"));
    EXPECT_TRUE(contains(markdown.out, "```mermaid\nerDiagram\n"));
    // In Mermaid a solid line (--) joins the tables of a declared relation and a dotted one (..)
    // those of an implied relation. The dot of a file name becomes an underscore in the entity's
    // name.
    EXPECT_TRUE(contains(markdown.out, "    CLIENTS_DBF ||--o{ INVOICES_DBF : \"CLIENT_ID\"\n"));
    EXPECT_TRUE(contains(markdown.out, "    ITEMS_DBF ||..o{ LINES_DBF : \"implied: ITEM_ID\"\n"));
}

TEST(Keys, ImportFillsOnlyTheEmptyCellsAndListsEachOne)
{
    REQUIRE_PROGRAM();
    TempDir dir;
    copyShop(dir);
    ASSERT_EQ(runIn(dir, {"document", "-o", "shop.html", "CLIENTS.DBF", "INVOICES.DBF"}).exitCode,
              0);
    // The other tables are left out of the dictionary on purpose, or the update adds them.
    writeBytes(dir.path() / ".tabledocignore", "ITEMS.DBF\nLINES.DBF\n");
    // A word of someone's in the TOTAL field's cell, and a comment in the Alias cell.
    std::string text = readBytes(dir.path() / "shop.html");
    {
        // The block ends the life of this dictionary before the text it was read from is used
        // further; its places fit the text only as it was before the inserts.
        const doc::Dictionary dictionary = doc::readDictionary(text);
        // Zero stands for "not found". It cannot be a real place, as a cell's content always has
        // its opening tag before it.
        std::size_t totalAt = 0;
        std::size_t aliasAt = 0;
        for (const doc::DictionaryPiece& piece : dictionary.pieces) {
            if (piece.kind != doc::DictionaryPiece::Kind::Page)
                continue;
            if (piece.page.path == "CLIENTS.DBF")
                aliasAt = piece.offset + piece.page.aliasAt;
            for (const doc::ReadField& field : piece.page.fields)
                if (field.name == "TOTAL")
                    totalAt = piece.offset + field.descriptionAt;
        }
        ASSERT_NE(totalAt, 0U);
        ASSERT_NE(aliasAt, 0U);
        // The later place is filled first. TOTAL is a field of INVOICES, whose page follows that
        // of CLIENTS, so this insert leaves aliasAt right; the other order would shift totalAt by
        // the length of the comment.
        text.insert(totalAt, "Kept as typed");
        text.insert(aliasAt, "<!-- ask -->");
        writeBytes(dir.path() / "shop.html", text);
    }

    const ProcessResult dry =
        runIn(dir, {"update", "--import-descriptions", "--dry-run", "shop.html"});
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_EQ(readBytes(dir.path() / "shop.html"), text) << "a dry run writes nothing";

    const ProcessResult update = runIn(dir, {"update", "--import-descriptions", "shop.html"});
    ASSERT_EQ(update.exitCode, 0) << update.err;
    EXPECT_TRUE(contains(update.out, "CLIENTS.DBF: the Description cell filled from the table's "
                                     "comment in its database container: The shop's customers, "
                                     "one row each.\n"))
        << update.out;
    // The NAME field has both a caption, "Name", and a comment, and the comment is the one taken.
    // CITY below is filled from its caption.
    EXPECT_TRUE(contains(update.out, "CLIENTS.DBF: field NAME filled from its comment: The "
                                     "client's full name, as on the invoice.\n"));
    EXPECT_TRUE(contains(update.out, "CLIENTS.DBF: field CITY filled from its caption: City\n"));
    EXPECT_FALSE(contains(update.out, "field TOTAL")) << "a word is never replaced";
    EXPECT_TRUE(contains(update.out, "empty cells filled from the tables' own descriptions"));

    const std::string after = readBytes(dir.path() / "shop.html");
    // Both texts lose the contents of their cells before they are compared, so any difference left
    // would be in the markup or in another part of the page.
    EXPECT_EQ(withoutCells(after), withoutCells(text)) << "nothing but the cells changes";
    const doc::Dictionary dictionary = doc::readDictionary(after);
    const doc::ReadPage* clients = pageOf(dictionary, "CLIENTS.DBF");
    const doc::ReadPage* invoices = pageOf(dictionary, "INVOICES.DBF");
    // pageOf() gives null for a page that is gone, and both pointers are followed below.
    ASSERT_TRUE(clients && invoices);
    EXPECT_EQ(clients->alias, "<!-- ask -->") << "the long name is the file's own name";
    EXPECT_EQ(clients->description, "The shop's customers, one row each.");
    EXPECT_EQ(clients->fields[1].description, "The client's full name, as on the invoice.");
    // Field 3 is TOTAL, the cell typed in above; field 4 beside it was empty and has been filled.
    EXPECT_EQ(invoices->fields[3].description, "Kept as typed");
    EXPECT_EQ(invoices->fields[4].description, "O open, P paid, C cancelled.");

    // All that can be filled is: a second import changes nothing.
    const ProcessResult again = runIn(dir, {"update", "--import-descriptions", "shop.html"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(contains(again.out, "Nothing changes.")) << again.out;
    EXPECT_EQ(readBytes(dir.path() / "shop.html"), after);
    // Without the option an update fills nothing.
    ASSERT_EQ(runIn(dir, {"document", "-o", "plain.html", "CLIENTS.DBF", "INVOICES.DBF"}).exitCode,
              0);
    // The ignore file written above still holds, so ITEMS and LINES are not added here either, and
    // the empty cells are the one thing that could have changed.
    const ProcessResult plain = runIn(dir, {"update", "plain.html"});
    EXPECT_TRUE(contains(plain.out, "Nothing changes."));
}

TEST(Keys, CheckNamesADeclaredRelationWhoseParentHasNoPage)
{
    REQUIRE_PROGRAM();
    TempDir dir;
    copyShop(dir);
    // LINES is the child in a relation to INVOICES, which gets no page here, and in one to ITEMS,
    // which does. The pages stand in the order of the arguments: LINES is page 0 and ITEMS page 1
    // in the JSON below.
    ASSERT_EQ(runIn(dir, {"document", "-o", "lines.html", "LINES.DBF", "ITEMS.DBF"}).exitCode, 0);
    // Left out on purpose, or the check names them as tables without a page.
    writeBytes(dir.path() / ".tabledocignore", "CLIENTS.DBF\nINVOICES.DBF\n");
    const ProcessResult check = runIn(dir, {"check", "lines.html"});
    // A parent without a page is told of, but does not by itself make the check fail.
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_TRUE(contains(check.out, "  relation: LINES.DBF (INVOICE_ID) refers to INVOICES.DBF "
                                    "(INVOICE_ID) [not found]; update cascade, delete cascade; "
                                    "persistent relation Relation 22 declared in SHOP.DBC; "
                                    "INVOICES.DBF has no page\n"))
        << check.out;
    const JsonValue json =
        JsonValue::parse(runIn(dir, {"check", "--format", "json", "lines.html"}).out);
    const std::vector<JsonValue>& parents =
        json["pages"].array().at(0)["parents_without_page"].array();
    // One parent and not two: the relation of LINES to ITEMS is left out because ITEMS has its
    // page.
    ASSERT_EQ(parents.size(), 1U);
    EXPECT_EQ(parents[0]["parent_table"].string(), "INVOICES.DBF");
    EXPECT_TRUE(json["pages"].array().at(1)["parents_without_page"].array().empty());

    // With the parent's page there, nothing is named.
    std::filesystem::remove(dir.path() / ".tabledocignore");
    ASSERT_EQ(runIn(dir, {"document", "-o", "all.html", "."}).exitCode, 0);
    EXPECT_FALSE(contains(runIn(dir, {"check", "all.html"}).out, "relation:"));
}

TEST(Keys, SqlAndMarkdownExportsCarryTheSampleKeysAndRelations)
{
    REQUIRE_PROGRAM();
    TempDir dir;
    copyShop(dir);
    ASSERT_EQ(runIn(dir, {"document", "-o", "shop.html", "."}).exitCode, 0);
    // The export is given the dictionary and not the tables, so what it shows of keys and
    // relations has passed through the HTML page first.
    const ProcessResult sql = runIn(dir, {"export", "-f", "sql", "shop.html"});
    ASSERT_EQ(sql.exitCode, 0) << sql.err;
    EXPECT_TRUE(contains(sql.out, "    PRIMARY KEY (\"client_id\")\n"));
    // A key of several fields keeps their order, as in the Markdown output of the document
    // command.
    EXPECT_TRUE(contains(sql.out, "    PRIMARY KEY (\"invoice_id\", \"line\")\n"));
    EXPECT_TRUE(contains(sql.out, "CREATE INDEX \"invoices_issued\" ON \"invoices\" (\"issued\" "
                                  "DESC);\n"))
        << sql.out;
    // An index that plain SQL cannot carry over as it stands is written as a comment with the
    // reason: this one for its filter, the next one because its key is an expression.
    EXPECT_TRUE(contains(sql.out, "-- Index CITY of CLIENTS.CDX on city for !DELETED() is not "
                                  "made: it holds only the rows its condition takes.\n"));
    EXPECT_TRUE(contains(sql.out,
                         "-- Index LINE_KEY of LINES.CDX on STR(invoice_id,10)+STR(line,5) "
                         "is not made: its key is not plain fields.\n"));
    // The rules are those that the JSON shows for the same relation: cascade on update, restrict
    // on delete.
    EXPECT_TRUE(contains(sql.out, "ALTER TABLE \"invoices\" ADD FOREIGN KEY (\"client_id\") "
                                  "REFERENCES \"clients\" (\"client_id\") ON UPDATE CASCADE ON "
                                  "DELETE RESTRICT;\n"));
    // An implied relation stays a comment and gives no ALTER TABLE, as no rule of the database
    // stands behind it.
    EXPECT_TRUE(contains(sql.out, "-- Implied, not declared: LINES.DBF (ITEM_ID) refers to "
                                  "ITEMS.DBF (ITEM_ID)"));
    const ProcessResult noImplied =
        runIn(dir, {"export", "-f", "sql", "--no-implied", "shop.html"});
    EXPECT_FALSE(contains(noImplied.out, "Implied"));

    const ProcessResult markdown = runIn(dir, {"export", "-f", "markdown", "shop.html"});
    ASSERT_EQ(markdown.exitCode, 0) << markdown.err;
    EXPECT_TRUE(contains(markdown.out, "```mermaid\nerDiagram\n"));
    EXPECT_TRUE(contains(markdown.out, "**Primary key:** CLIENT_ID (SHOP.DBC)"));
}

} // namespace

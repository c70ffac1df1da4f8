// The outputs beside the HTML page: Markdown, JSON and the index of a split run, with every
// fact a table can have and names that try to break each format.
#include "IndexPage.h"
#include "JsonOutput.h"
#include "JsonValue.h"
#include "MarkdownOutput.h"
#include "OutputText.h"
#include "Outputs.h"
#include "SafeMarkup.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace tabledoc;
using test::JsonValue;

// Builds by hand the one table that the Markdown, JSON and index tests share, so no table file is
// read. The page has three shown fields while its facts have four, because the facts also hold the
// hidden _NullFlags field; several counts below rest on that difference. The sizes agree with one
// another: the shown fields take 4 + 30 + 4 = 38 bytes, and a record length of 40 less 2 unused
// bytes is 38 too. A value changed here has to be followed through the expected text and the
// checks in each of those tests.
doc::Page samplePage()
{
    doc::Page page;
    // The path mixes characters that act as markup in Markdown, in HTML or in a link, so one name
    // tries several formats at once. JSON has to give it back unchanged.
    page.path = "/data/CUST|<b>*_#.DBF";
    doc::PageField id{1, "ID", data::fldINT32, 4, 0, {}};
    doc::PageField name{2, "NAME|*x*", data::fldZSTRING, 30, 0, {}};
    doc::PageField born{3, "BORN", data::fldDATE, 4, 0, {}};
    page.fields = {id, name, born};
    data::TableFacts facts;
    facts.format = "Paradox";
    facts.version = "Paradox 7";
    // Written in hexadecimal here and as a plain number in JSON, where 0x0C reads 12.
    facts.versionByte = 0x0C;
    facts.codePage = 1252;
    facts.codePageName = "cp1252, Windows Western";
    facts.codePageSource = data::CodePageSource::ParadoxCodePage;
    facts.recordCount = 120;
    // Two fewer than the header's count of 120, so a test can tell which number an output shows:
    // Markdown and the index print 120, while JSON gives both under separate keys.
    facts.recordsInFile = 118;
    facts.lastUpdate = data::CalendarDate{2024, 2, 29};
    facts.recordLength = 40;
    facts.headerLength = 2048;
    facts.fileSize = 10240;
    facts.unusedRecordBytes = 2;
    // The found name differs from the expected one in case alone. Markdown prints the expected
    // CUST.MB, and JSON also gives cust.mb under found_name.
    facts.memo = {.expected = true, .name = "CUST.MB", .present = true, .foundName = "cust.mb"};
    // Expected but not present, which is what makes Markdown write (missing) after the name.
    facts.index = {.expected = true, .name = "CUST.PX", .present = false};
    facts.keyed = true;
    facts.keyFields = 1;
    facts.blockSizeKiB = 2;
    facts.sortOrder = 0x62;
    facts.sortOrderName = "ANSIINTL";
    facts.storedTableName = "cust";
    facts.isProtected = true;
    facts.databaseContainer = "";
    // Fills the facts of one field and leaves its flags alone, so the caller sets key, binary or
    // system on the result. Offsets are passed in and not worked out. They have to follow the
    // sizes by hand: 0 + 4 gives 4, 4 + 1 gives 5, 5 + 30 gives 35. A field put in between means
    // moving the offsets after it.
    const auto field = [](std::uint16_t number, std::string_view fieldName, std::uint16_t code,
                          std::string_view type, std::string_view typeName, std::uint16_t logical,
                          std::uint16_t offset, std::uint16_t size) {
        data::FieldFacts f;
        f.number = number;
        f.name = fieldName;
        f.nativeCode = code;
        f.nativeType = type;
        f.nativeTypeName = typeName;
        f.logicalType = logical;
        f.offset = offset;
        f.size = size;
        return f;
    };
    data::FieldFacts key = field(1, "ID", 0x04, "I", "Long", data::fldINT32, 0, 4);
    key.key = true;
    // A field that is in the record but has no entry in page.fields, so it gets no row. Its one
    // byte at offset 4 is the reason NAME starts at 5. The native code is the character '0', not
    // the number zero.
    data::FieldFacts nullFlags = field(0, "_NullFlags", '0', "0", "System", data::fldBYTES, 4, 1);
    nullFlags.binary = true;
    nullFlags.system = true;
    facts.fields = {
        key,
        nullFlags,
        field(2, "NAME|*x*", 0x01, "A", "Alpha", data::fldZSTRING, 5, 30),
        field(3, "BORN", 0x02, "D", "Date", data::fldDATE, 35, 4),
    };
    facts.notes = {"the header says 120 records, the file holds 118"};
    page.facts = facts;
    return page;
}

// Only what would act as markup where the text stands is escaped.
TEST(Markdown, EscapesOnlyWhatWouldBeMarkupInItsPlace)
{
    using doc::MarkdownPlace;
    // The place is part of each case because it decides what needs a backslash. A pipe is escaped
    // in a cell and left alone inline; a leading dash is escaped in a block and left alone in a
    // cell.
    struct Case
    {
        // Raw input, which need not be UTF-8. The lone byte E9 is read as a single-byte character
        // and comes out as the pair C3 A9, the same result as for text that already held that
        // pair. Line ends, tabs and double spaces each shrink to one space, since a line end
        // inside a cell would break the row.
        std::string text;
        MarkdownPlace place;
        std::string escaped;
    };
    // What the less obvious rows fix: an underscore inside a word stays, but one at its start or
    // end is escaped. An ampersand is escaped where it begins an entity complete with its
    // semicolon, and not in AT&T. A backslash before a letter stays, while one before a star is
    // doubled and the star escaped too. In a block, the list number at the start is escaped and
    // the signs later in the line are not. In a heading, a # after a space is escaped and the one
    // attached to C is not.
    const std::vector<Case> cases = {
        {"plain words", MarkdownPlace::Cell, "plain words"},
        {"CUSTOMER.DBF 2026-12-18 (missing)", MarkdownPlace::Inline,
         "CUSTOMER.DBF 2026-12-18 (missing)"},
        {"CUST_ID _NullFlags snake_", MarkdownPlace::Cell, "CUST_ID \\_NullFlags snake\\_"},
        {"a|b", MarkdownPlace::Cell, "a\\|b"},
        {"a|b", MarkdownPlace::Inline, "a|b"},
        {"*bold* `code` ~del~ $x$", MarkdownPlace::Inline,
         "\\*bold\\* \\`code\\` \\~del\\~ \\$x\\$"},
        {"<script>&amp; &copy AT&T", MarkdownPlace::Inline, "\\<script>\\&amp; &copy AT&T"},
        {"[link](http://x)", MarkdownPlace::Inline, "\\[link\\](http://x)"},
        {"C:\\APP\\DATA \\*", MarkdownPlace::Inline, "C:\\APP\\DATA \\\\\\*"},
        {"- item", MarkdownPlace::Block, "\\- item"},
        {"- item", MarkdownPlace::Cell, "- item"},
        {"12. or 3) > # + =", MarkdownPlace::Block, "12\\. or 3) > # + ="},
        {"> quote", MarkdownPlace::Block, "\\> quote"},
        {"# not a heading", MarkdownPlace::Block, "\\# not a heading"},
        {"C# #1 ends #", MarkdownPlace::Heading, "C# \\#1 ends \\#"},
        {"a\nb\r\tc  d", MarkdownPlace::Cell, "a b c d"},
        {"caf\xC3\xA9", MarkdownPlace::Cell, "caf\xC3\xA9"},
        {"caf\xE9", MarkdownPlace::Cell, "caf\xC3\xA9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc::markdownText(c.text, c.place), c.escaped) << c.text;
}

// The cells of a GitHub table row: split at the pipes that are not escaped.
std::vector<std::string> cellsOf(const std::string& row)
{
    // Starting at 1 skips the leading pipe, which opens the row and ends no cell. A cell is stored
    // when the pipe that closes it is met, so text after the last pipe is dropped. Spaces around
    // the text are kept.
    std::vector<std::string> cells;
    std::string cell;
    for (std::size_t i = 1; i < row.size(); ++i) {
        // A backslash and the character after it are copied as a pair and stepped over together,
        // so an escaped pipe never reaches the separator branch. A backslash at the very end of
        // the row has no partner and is copied like an ordinary character.
        if (row[i] == '\\' && i + 1 < row.size()) {
            cell += row.substr(i, 2);
            ++i;
        } else if (row[i] == '|') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += row[i];
        }
    }
    return cells;
}

// Sends one good table and one failed file through a whole run and compares the full text, so
// blank lines, column order and the alignment row are fixed along with the words.
TEST(Markdown, ASectionATableWithItsFactsAndAFieldTable)
{
    std::ostringstream out;
    doc::MarkdownOutput markdown(out);
    markdown.begin();
    markdown.table(samplePage());
    markdown.failure({"/data/bad.dbf", "the header is damaged", data::Status::DamagedHeader});
    markdown.end();
    // Choices that are easy to upset: the format entry shows the version text, the record count is
    // the header's 120 and the 118 appears in the note alone, and _NullFlags has no row. BORN
    // shows size 8 although it takes 4 bytes, and ID gets its PK from the key flag in the facts.
    // The heading leaves the pipe in the path as it is, while the cell for NAME has to escape its
    // own.
    const std::string expected =
        "## /data/CUST|\\<b>\\*\\_#.DBF\n"
        "\n"
        "format: Paradox 7; records: 120; fields: 3; record size: 38 bytes; code page: cp1252, "
        "Windows Western; last update: 2024-02-29; memo file: CUST.MB; index: CUST.PX "
        "(missing); key fields: 1; protected: yes\n"
        "\n"
        "- the header says 120 records, the file holds 118\n"
        "\n"
        "| Order | Field name | Keys | Data type | Size | Decimals | Native type | Description |\n"
        "|------:|------------|------|-----------|-----:|---------:|-------------|-------------|\n"
        "| 1 | ID | PK | Numeric | 4 | 0 | I |  |\n"
        "| 2 | NAME\\|\\*x\\* |  | Character | 30 | 0 | A |  |\n"
        "| 3 | BORN |  | Date | 8 | 0 | D |  |\n"
        "\n"
        "## /data/bad.dbf\n"
        "\n"
        "Not documented: the header is damaged\n";
    EXPECT_EQ(out.str(), expected);
    // Seven cells, the last holding nothing but spaces. Splitting at the escaped pipe as well
    // would give eight.
    EXPECT_EQ(cellsOf("| 2 | NAME\\|\\*x\\* | Character | 30 | 0 | A |  |").size(), 7U);
}

// Each quoted string is compared byte for byte and then parsed, so the escapes are held to the
// exact form expected and to being readable JSON.
TEST(Json, StringsAreEscapedAndAlwaysUtf8)
{
    // The slash stays as it is, and 7F is escaped like the control characters although JSON does
    // not demand it. Bytes that are not valid UTF-8 are read as Windows-1252: 80 becomes the euro
    // sign, E2 82 AC. That code page has no character for 81, which becomes the code point of the
    // same number, C2 81.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "\"plain\""},
        {"q\"b\\s/", "\"q\\\"b\\\\s/\""},
        {"\n\r\t\x01\x1f\x7f", "\"\\n\\r\\t\\u0001\\u001f\\u007f\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
        {"caf\xE9", "\"caf\xC3\xA9\""},
        {"\x80\x81", "\"\xE2\x82\xAC\xC2\x81\""},
    };
    for (const auto& [text, quoted] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(doc::jsonString(text), quoted);
        EXPECT_NO_THROW(JsonValue::parse(doc::jsonString(text)));
    }
    // The way back: a quote, a line feed and a control byte leave the parser as they went in.
    EXPECT_EQ(JsonValue::parse(doc::jsonString("a\"\n\x01")).string(), "a\"\n\x01");
}

// The keys of a table object, and of one field, in the order docs/json.md gives them.
const std::vector<std::string> TableKeys = {"path",
                                            "documented",
                                            "dictionary",
                                            "table_read",
                                            "table_error",
                                            "page_differs",
                                            "alias",
                                            "alias_html",
                                            "description",
                                            "description_html",
                                            "coverage",
                                            "format",
                                            "version",
                                            "version_byte",
                                            "code_page",
                                            "code_page_name",
                                            "code_page_source",
                                            "record_count",
                                            "records_in_file",
                                            "last_update",
                                            "record_length",
                                            "record_size",
                                            "header_length",
                                            "file_size",
                                            "unused_record_bytes",
                                            "memo",
                                            "production_index",
                                            "index",
                                            "keyed",
                                            "key_fields",
                                            "block_size_kib",
                                            "sort_order",
                                            "sort_order_name",
                                            "stored_table_name",
                                            "protected",
                                            "encrypted",
                                            "database_container",
                                            "field_count",
                                            "long_name",
                                            "comment",
                                            "fields",
                                            "primary_key",
                                            "indexes",
                                            "rules",
                                            "notes"};
// Both size and shown_size are needed because they can differ: a date takes 4 bytes in the record
// and shows 8. For a field without a row on the page shown_size is null, but the key is still
// there.
const std::vector<std::string> FieldKeys = {"number",
                                            "name",
                                            "type",
                                            "logical_type",
                                            "native_code",
                                            "native_type",
                                            "native_type_name",
                                            "offset",
                                            "size",
                                            "shown_size",
                                            "decimals",
                                            "nullable",
                                            "binary",
                                            "system",
                                            "autoincrement",
                                            "key",
                                            "description",
                                            "description_html",
                                            "described",
                                            "long_name",
                                            "comment",
                                            "caption"};
// This list and the ones for rules and relations are held against docs/json.md alone, as the
// sample page sets up no index, rule or relation. A change to those keys has to be made here and
// in the documentation together.
const std::vector<std::string> IndexKeys = {
    "file",       "kind",       "tag",        "expression", "filter",
    "unique",     "descending", "candidate",  "primary",    "case_sensitive",
    "maintained", "fields",     "fields_only"};
const std::vector<std::string> RuleKeys = {"field",   "required",     "min",  "max",     "default",
                                           "picture", "lookup_table", "rule", "message", "source"};
const std::vector<std::string> RelationKeys = {
    "kind",         "declared_as",          "name",         "parent_table", "parent_fields",
    "parent_found", "child_table",          "child_fields", "child_found",  "update_rule",
    "delete_rule",  "delete_rule_inferred", "source"};
// The outermost object. The counts and the coverage stand after the tables, at a point where an
// output that writes tables as they arrive already knows its totals.
const std::vector<std::string> DocumentKeys = {"format_version", "title",     "made_at",
                                               "tables",         "relations", "documented",
                                               "failed",         "coverage"};
// The keys of the coverage object at the top level. The coverage object inside a table has a
// different set, given next.
const std::vector<std::string> TotalsKeys = {"tables", "tables_described", "tables_percent",
                                             "fields", "fields_described", "fields_percent"};
const std::vector<std::string> CoverageKeys = {
    "alias", "description", "fields", "fields_described", "cells", "cells_described", "percent"};
// One shape for the files that go with a table; the test below checks the memo entry against it.
const std::vector<std::string> CompanionKeys = {"expected", "name", "present", "found_name"};

// Checks the parsed document and not its raw text, so spacing is free. The order of keys is not:
// keys() is compared with a list, and a key that moves fails just as a missing one does.
TEST(Json, EveryFactAndFieldInTheDocumentedOrder)
{
    std::ostringstream out;
    doc::JsonOutput json(out);
    json.begin();
    json.table(samplePage());
    json.failure({"/data/bad.dbf", "the header is damaged", data::Status::DamagedHeader});
    json.end();
    const JsonValue document = JsonValue::parse(out.str());
    EXPECT_EQ(document.keys(), DocumentKeys);
    EXPECT_EQ(document["coverage"].keys(), TotalsKeys);
    // Three and not four, because coverage counts the fields the page shows and leaves out
    // _NullFlags.
    EXPECT_EQ(document["coverage"]["fields"].number(), 3);
    EXPECT_EQ(document["coverage"]["fields_described"].number(), 0);
    EXPECT_EQ(document["format_version"].number(), doc::JsonOutput::FormatVersion);
    EXPECT_EQ(document["documented"].number(), 1);
    EXPECT_EQ(document["failed"].number(), 1);
    // A failed file is an entry in the same array as the tables, so one documented and one failed
    // make two entries. The size is asserted, which stops the test before the lines below index
    // into a shorter array.
    const std::vector<JsonValue>& tables = document["tables"].array();
    ASSERT_EQ(tables.size(), 2U);

    const JsonValue& table = tables[0];
    EXPECT_EQ(table.keys(), TableKeys);
    EXPECT_EQ(table["path"].string(), "/data/CUST|<b>*_#.DBF");
    EXPECT_TRUE(table["documented"].boolean());
    // A table just read: the same schema as an export's, every description empty.
    EXPECT_TRUE(table["table_read"].boolean());
    EXPECT_EQ(table["alias"].string(), "");
    EXPECT_EQ(table["description_html"].string(), "");
    EXPECT_EQ(table["coverage"].keys(), CoverageKeys);
    // The cells that can hold a description are the alias, the table's own description and one for
    // each shown field: 1 + 1 + 3 = 5.
    EXPECT_EQ(table["coverage"]["cells"].number(), 5);
    EXPECT_EQ(table["coverage"]["cells_described"].number(), 0);
    EXPECT_EQ(table["format"].string(), "Paradox");
    EXPECT_EQ(table["version"].string(), "Paradox 7");
    EXPECT_EQ(table["version_byte"].number(), 12);
    EXPECT_EQ(table["code_page"].number(), 1252);
    EXPECT_EQ(table["code_page_name"].string(), "cp1252, Windows Western");
    EXPECT_EQ(table["code_page_source"].string(), "Paradox code page field");
    EXPECT_EQ(table["record_count"].number(), 120);
    EXPECT_EQ(table["records_in_file"].number(), 118);
    EXPECT_EQ(table["last_update"].string(), "2024-02-29");
    EXPECT_EQ(table["record_length"].number(), 40);
    // The bytes of the shown fields, 4 + 30 + 4, while record_length keeps the header's 40.
    EXPECT_EQ(table["record_size"].number(), 38);
    EXPECT_EQ(table["header_length"].number(), 2048);
    EXPECT_EQ(table["file_size"].number(), 10240);
    EXPECT_EQ(table["unused_record_bytes"].number(), 2);
    EXPECT_EQ(table["memo"].keys(), CompanionKeys);
    EXPECT_TRUE(table["memo"]["present"].boolean());
    EXPECT_EQ(table["memo"]["found_name"].string(), "cust.mb");
    EXPECT_FALSE(table["index"]["present"].boolean());
    EXPECT_EQ(table["index"]["name"].string(), "CUST.PX");
    EXPECT_TRUE(table["keyed"].boolean());
    EXPECT_EQ(table["key_fields"].number(), 1);
    EXPECT_EQ(table["block_size_kib"].number(), 2);
    EXPECT_EQ(table["sort_order"].number(), 0x62);
    EXPECT_EQ(table["sort_order_name"].string(), "ANSIINTL");
    EXPECT_EQ(table["stored_table_name"].string(), "cust");
    EXPECT_TRUE(table["protected"].boolean());
    EXPECT_FALSE(table["encrypted"].boolean());
    // Counts the shown fields, so it is 3 although the fields array below has 4 entries.
    EXPECT_EQ(table["field_count"].number(), 3);
    ASSERT_EQ(table["notes"].array().size(), 1U);

    // Every field of the header, the hidden one included; the shown size only for the rows
    // the page has.
    const std::vector<JsonValue>& fields = table["fields"].array();
    ASSERT_EQ(fields.size(), 4U);
    for (const JsonValue& field : fields)
        EXPECT_EQ(field.keys(), FieldKeys);
    EXPECT_EQ(fields[0]["native_type_name"].string(), "Long");
    EXPECT_TRUE(fields[0]["key"].boolean());
    EXPECT_EQ(fields[1]["name"].string(), "_NullFlags");
    EXPECT_TRUE(fields[1]["system"].boolean());
    EXPECT_TRUE(fields[1]["shown_size"].isNull());
    EXPECT_EQ(fields[2]["name"].string(), "NAME|*x*");
    EXPECT_EQ(fields[2]["type"].string(), "Character");
    EXPECT_EQ(fields[2]["offset"].number(), 5);
    // The two sizes of the date side by side: 4 bytes as stored, 8 as the page shows it.
    EXPECT_EQ(fields[3]["size"].number(), 4);
    EXPECT_EQ(fields[3]["shown_size"].number(), 8);

    // Entries keep the order of the calls, so the failure is second. It has a short key set of its
    // own, and documented is the key that tells the two kinds of entry apart. The error gives its
    // status twice, as a name and as a number.
    const JsonValue& failure = tables[1];
    EXPECT_EQ(failure.keys(), (std::vector<std::string>{"path", "documented", "error"}));
    EXPECT_FALSE(failure["documented"].boolean());
    EXPECT_EQ(failure["error"].keys(), (std::vector<std::string>{"status", "code", "reason"}));
    EXPECT_EQ(failure["error"]["status"].string(), "damaged_header");
    EXPECT_EQ(failure["error"]["code"].number(), 9);
    EXPECT_EQ(failure["error"]["reason"].string(), "the header is damaged");
}

// docs/json.md names every key, in the order the output writes them.
TEST(Json, TheDocumentationListsEveryKeyInOrder)
{
    // The documentation is found from the examples directory, whose parent also holds docs.
    const std::string text =
        test::readBytes(test::examplesDir().parent_path() / "docs" / "json.md");
    std::vector<std::string> documented;
    // A key is taken from a line that starts with a pipe, a space and a backtick. Header and
    // separator rows have no backtick in that place and are passed over.
    for (std::size_t at = text.find("\n| `"); at != std::string::npos;
         at = text.find("\n| `", at + 1)) {
        // The pattern is four characters long with its line feed, so at + 4 is the first letter of
        // the key, and the key runs up to the next backtick. If that backtick were missing, the
        // rest of the file would be taken as the key.
        const std::size_t start = at + 4;
        documented.push_back(text.substr(start, text.find('`', start) - start));
    }
    // The lists are joined in the order of the sections in the documentation, so moving a section
    // there means moving its list here.
    std::vector<std::string> written;
    for (const std::vector<std::string>* keys :
         {&DocumentKeys, &TotalsKeys, &TableKeys, &CoverageKeys, &CompanionKeys, &FieldKeys,
          &IndexKeys, &RuleKeys})
        written.insert(written.end(), keys->begin(), keys->end());
    // The keys of a failed file: three for its entry, then three for the error object inside it.
    // Since path and documented also stand in TableKeys, repeats are expected and the two sides
    // are compared as sequences, not as sets.
    for (const char* key : {"path", "documented", "error", "status", "code", "reason"})
        written.push_back(key);
    written.insert(written.end(), RelationKeys.begin(), RelationKeys.end());
    EXPECT_EQ(documented, written);
}

// A run with no tables still has to give a complete document, with an empty tables array and not a
// missing one.
TEST(Json, NoTablesAndATableWithoutFacts)
{
    std::ostringstream empty;
    doc::JsonOutput none(empty);
    none.begin();
    none.end();
    EXPECT_EQ(JsonValue::parse(empty.str())["tables"].array().size(), 0U);

    std::ostringstream out;
    doc::JsonOutput json(out);
    json.begin();
    doc::Page page = samplePage();
    // Without facts the output falls back on the page's own three fields. The hidden field is
    // gone, so NAME moves from entry 2 to entry 1, yet the table keeps its full set of keys and a
    // reader need not ask which ones exist.
    page.facts.reset();
    json.table(page);
    json.end();
    const JsonValue document = JsonValue::parse(out.str());
    const JsonValue& table = document["tables"].array()[0];
    EXPECT_EQ(table.keys(), TableKeys);
    ASSERT_EQ(table["fields"].array().size(), 3U);
    EXPECT_EQ(table["fields"].array()[1]["name"].string(), "NAME|*x*");
    // Still 8 with no facts to draw on, although the page field itself has size 4.
    EXPECT_EQ(table["fields"].array()[2]["shown_size"].number(), 8);
}

// The failure is reported between two tables on purpose: finding it after both in the text shows
// that failures are held back and written once the tables are done.
TEST(Index, LinksEveryPageEscapedAndListsTheFailuresAfter)
{
    std::ostringstream out;
    doc::IndexPage index(out);
    index.begin();
    index.table(samplePage(), "CUST|<b>*_#.DBF.html");
    index.failure({"/data/<bad>.dbf", "the header says \"x\" & more", data::Status::DamagedHeader});
    // The link keeps the raw byte E9 as %E9 and does not turn it into UTF-8, as the Markdown and
    // JSON text would. Converted, it would name a different file.
    index.table(samplePage(), "caf\xE9 2.html");
    index.end();
    const std::string text = out.str();
    EXPECT_TRUE(text.starts_with("<html>\r\n  <head>\r\n    <meta charset=\"utf-8\">\r\n"));
    EXPECT_TRUE(text.ends_with("<hr>\r\n</body>\r\n</html>\r\n"));
    // The link and its text need different escapes. In the link the pipe, the brackets, the star
    // and the # become percent codes, since a bare # would start a fragment and cut the file name
    // short. In the text the angle brackets become entities and the other signs stay.
    EXPECT_NE(text.find("<a href=\"./CUST%7C%3Cb%3E%2A_%23.DBF.html\">"
                        "/data/CUST|&lt;b&gt;*_#.DBF</a>"),
              std::string::npos);
    EXPECT_NE(text.find("<a href=\"./caf%E9%202.html\">"), std::string::npos);
    EXPECT_NE(text.find(">Paradox 7<"), std::string::npos);
    EXPECT_NE(text.find(">cp1252, Windows Western<"), std::string::npos);
    EXPECT_NE(text.find(" align=\"right\">120<"), std::string::npos);
    EXPECT_NE(text.find(" align=\"right\">38<"), std::string::npos);
    const std::size_t failure = text.find("/data/&lt;bad&gt;.dbf");
    ASSERT_NE(failure, std::string::npos);
    // The search from the end finds the last mention of the second table, so a later position
    // means the failure follows both tables.
    EXPECT_GT(failure, text.rfind("caf%E9"));
    EXPECT_NE(text.find("the header says &quot;x&quot; &amp; more"), std::string::npos);
    EXPECT_EQ(text.find('\n', 0), text.find("\r\n") + 1) << "CR LF line ends, as the pages";
}

// The path is cut off where the message begins with the whole path, a colon and a space, and more
// text follows. With nothing after it the message is kept, as cutting would leave an empty reason.
// For /a/b.dbfx the x stands where the colon has to be, so that message is kept as well.
TEST(Outputs, TheReasonWithoutThePath)
{
    EXPECT_EQ(doc::reasonOf("/a/b.dbf: is damaged", "/a/b.dbf"), "is damaged");
    EXPECT_EQ(doc::reasonOf("The table file does not exist", "/a/b.dbf"),
              "The table file does not exist");
    EXPECT_EQ(doc::reasonOf("/a/b.dbf: ", "/a/b.dbf"), "/a/b.dbf: ");
    EXPECT_EQ(doc::reasonOf("/a/b.dbfx: no", "/a/b.dbf"), "/a/b.dbfx: no");
}

} // namespace

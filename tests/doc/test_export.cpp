// The exports' model and writers: descriptions kept to the safe subset in every format,
// hostile names, paths and descriptions that must never act, the SQL types and names, the
// site's file names, and pages read one at a time.
#include "ExportOutputs.h"
#include "JsonValue.h"
#include "PageWriter.h"
#include "SafeMarkup.h"
#include "Site.h"
#include "Sql.h"

#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

using namespace tabledoc;
using test::JsonValue;

// Each row runs one cell through safeHtml and plainText, then searches the HTML itself for any tag
// that is not on the kept list. That second check does not depend on the expected strings being
// right.
TEST(SafeMarkup, KeepsTheSubsetAndShowsEverythingElseAsText)
{
    // cell is the description as typed, html what safeHtml must return for it, and text what
    // plainText must return.
    struct Case
    {
        std::string cell, html, text;
    };
    // The rows also fix how tags pair up. In "<b><i>crossed</b> after</i>" the </b> closes the
    // open <i> first, so the later </i> has nothing to close and is shown as text. A refused link
    // is treated alike: its <a> and its </a> both become text. References are decoded before the
    // link's scheme is judged, so "&#106;avascript:" is refused as "javascript:". A lone byte E9
    // comes out as the UTF-8 pair C3 A9, and "&#0;" as the replacement character.
    const std::vector<Case> cases = {
        {"plain & simple", "plain &amp; simple", "plain & simple"},
        {"<b>bold</b> <I>it</I> <em>e</em> <strong>s</strong> <code>x&lt;1</code>",
         "<b>bold</b> <i>it</i> <em>e</em> <strong>s</strong> <code>x&lt;1</code>",
         "bold it e s x<1"},
        {"one<br>two<br/>three</br>four", "one<br>two<br>three<br>four", "one\ntwo\nthree\nfour"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;",
         "<script>alert(1)</script>"},
        {"<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;",
         "<img src=x onerror=alert(1)>"},
        {"<b onclick=\"evil()\">kept</b>", "<b>kept</b>", "kept"},
        {"<a href=\"https://example.com/?a=1&amp;b=2\">site</a>",
         "<a href=\"https://example.com/?a=1&amp;b=2\" rel=\"noopener noreferrer\">site</a>",
         "site (https://example.com/?a=1&b=2)"},
        {"<a href='mailto:x@example.com'>x@example.com</a>",
         "<a href=\"mailto:x@example.com\" rel=\"noopener noreferrer\">x@example.com</a>",
         "x@example.com"},
        {"<a href=\"javascript:alert(1)\">x</a>",
         "&lt;a href=&quot;javascript:alert(1)&quot;&gt;x&lt;/a&gt;",
         "<a href=\"javascript:alert(1)\">x</a>"},
        {"<a href=\" java\tscript:alert(1)\">x</a>",
         "&lt;a href=&quot; java\tscript:alert(1)&quot;&gt;x&lt;/a&gt;",
         "<a href=\" java script:alert(1)\">x</a>"},
        {"<a href=\"&#106;avascript:alert(1)\">x</a>",
         "&lt;a href=&quot;javascript:alert(1)&quot;&gt;x&lt;/a&gt;",
         "<a href=\"javascript:alert(1)\">x</a>"},
        {"<a href=\"data:text/html,<script>\">x</a>",
         "&lt;a href=&quot;data:text/html,&lt;script&gt;&quot;&gt;x&lt;/a&gt;",
         "<a href=\"data:text/html,<script>\">x</a>"},
        {"<a href=\"http://a\"><a href=\"http://b\">in</a></a>",
         "<a href=\"http://a\" rel=\"noopener noreferrer\">&lt;a "
         "href=&quot;http://b&quot;&gt;in</a>"
         "&lt;/a&gt;",
         "<a href=\"http://b\">in (http://a)</a>"},
        {"<a href=\"https://x\" onmouseover=\"y\">z",
         "<a href=\"https://x\" rel=\"noopener noreferrer\">z</a>", "z (https://x)"},
        {"\"quotes\" & 'single' >", "&quot;quotes&quot; &amp; &#39;single&#39; &gt;",
         "\"quotes\" & 'single' >"},
        {"<b>unclosed <i>nested", "<b>unclosed <i>nested</i></b>", "unclosed nested"},
        {"<b><i>crossed</b> after</i>", "<b><i>crossed</i></b> after&lt;/i&gt;",
         "crossed after</i>"},
        {"stray </b> close", "stray &lt;/b&gt; close", "stray </b> close"},
        {"<!-- TODO --> note", " note", "note"},
        {"<!-- never closed", "&lt;!-- never closed", "<!-- never closed"},
        {"caf&eacute; &nbsp;&#233;&#x263A; &bogus; &#0; &#xD800;",
         "caf\xC3\xA9 \xC2\xA0\xC3\xA9\xE2\x98\xBA &amp;bogus; \xEF\xBF\xBD \xEF\xBF\xBD",
         "caf\xC3\xA9 \xC2\xA0\xC3\xA9\xE2\x98\xBA &bogus; \xEF\xBF\xBD \xEF\xBF\xBD"},
        {"a\x01z\x7F", "a\xEF\xBF\xBDz\xEF\xBF\xBD", "a\xEF\xBF\xBDz\xEF\xBF\xBD"},
        {"  many\r\n\tspaces  ", "  many\r\n\tspaces  ", "many spaces"},
        {"caf\xE9", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"<", "&lt;", "<"},
        {"<b", "&lt;b", "<b"},
        {"</", "&lt;/", "</"},
    };
    for (const Case& c : cases) {
        // Many rows fail in similar ways, so the cell is put into the failure message to tell
        // which one it was.
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(doc::safeHtml(c.cell), c.html);
        EXPECT_EQ(doc::plainText(c.cell), c.text);
        // Whatever a description holds, its HTML opens no element but the kept ones.
        const std::string html = doc::safeHtml(c.cell);
        // A '<' meant as text is written as "&lt;", so each raw '<' left in the HTML has to begin
        // a tag. Searching on from at + 1 keeps the loop from finding the same one again.
        for (std::size_t at = html.find('<'); at != std::string::npos;
             at = html.find('<', at + 1)) {
            // A view into html, which lives until the end of this pass. It runs to the end of the
            // string, so a failure prints the offending tag with what follows it.
            const std::string_view rest = std::string_view(html).substr(at);
            // Simple tags are matched with their '>', so one that kept an attribute would fail
            // here. For links only the start is matched, where "http" covers https as well; their
            // other attributes are held by the exact comparison above.
            EXPECT_TRUE(rest.starts_with("<b>") || rest.starts_with("</b>") ||
                        rest.starts_with("<i>") || rest.starts_with("</i>") ||
                        rest.starts_with("<em>") || rest.starts_with("</em>") ||
                        rest.starts_with("<strong>") || rest.starts_with("</strong>") ||
                        rest.starts_with("<code>") || rest.starts_with("</code>") ||
                        rest.starts_with("<br>") || rest.starts_with("<a href=\"http") ||
                        rest.starts_with("<a href=\"mailto:") || rest.starts_with("</a>"))
                << rest;
        }
    }
}

// The same cell needs different escapes depending on where in the Markdown it lands, which is what
// the MarkdownPlace argument selects.
TEST(SafeMarkup, MarkdownKeepsTheSubsetAsInlineHtml)
{
    using doc::MarkdownPlace;
    // An unescaped '|' would end the table cell, and bare asterisks would turn into emphasis. The
    // refused <script> needs a backslash only before its '<' to stay text.
    EXPECT_EQ(doc::safeMarkdown("<b>x|y</b> *z*<br><script>", MarkdownPlace::Cell),
              "<b>x\\|y</b> \\*z\\*<br>\\<script>");
    // Brackets in the text are escaped because Markdown could read them as a link, while the
    // parentheses inside the href are part of an HTML tag and stay as they are.
    EXPECT_EQ(doc::safeMarkdown("<a href=\"https://x/(1)\">l</a> [t]", MarkdownPlace::Inline),
              "<a href=\"https://x/(1)\">l</a> \\[t\\]");
    // The two line ends shrink to one space, so '#' no longer stands at the start of a line and
    // needs no escape. The '-' still does, and gets one.
    EXPECT_EQ(doc::safeMarkdown("- not a list\r\n\r\n# not a heading", MarkdownPlace::Block),
              "\\- not a list # not a heading");
    EXPECT_EQ(doc::safeMarkdown("&lt;b&gt; &amp;copy;", MarkdownPlace::Inline), "\\<b> \\&copy;");
}

TEST(SafeMarkup, HeadingAnchorsAsGitHubMakesThem)
{
    // Letters are lowered, '/' and '.' are dropped and not replaced, spaces become hyphens, and
    // '_' and '-' are kept. Links to a heading work only if this matches the anchor the site
    // generates.
    EXPECT_EQ(doc::headingAnchor("data/CUSTOMER.DBF"), "datacustomerdbf");
    EXPECT_EQ(doc::headingAnchor("expense details.dbf"), "expense-detailsdbf");
    EXPECT_EQ(doc::headingAnchor("A_b-C (1)"), "a_b-c-1");
}

// A field with the engine's native type texts, as a reader fills them.
struct NativeField
{
    data::FieldFacts facts;
};

// Sets only the four facts the type mapping is tested with. The others keep their defaults, and a
// test that needs one, such as binary, sets it afterwards.
NativeField nativeField(std::string_view code, std::string_view name, std::uint16_t size,
                        std::uint16_t decimals = 0)
{
    NativeField field;
    field.facts.nativeType = code;
    field.facts.nativeTypeName = name;
    field.facts.size = size;
    field.facts.decimals = decimals;
    return field;
}

TEST(Sql, EveryNativeTypeMapsInEveryDialect)
{
    // The first five members describe the field as the engine reports it; the last three are the
    // type expected in each dialect.
    struct Case
    {
        std::string format, code, name;
        std::uint16_t size, decimals;
        std::string postgresql, sqlite, mysql;
    };
    // The code alone does not decide the type: dBase "B" is a double or binary data depending on
    // its name, and "N" is numeric in dBase but a double in Paradox. Precision is raised to hold
    // the decimals, so size 2 with 5 decimals gives (6,5). MySQL's DECIMAL stops at 65 digits and
    // 30 decimals, which is why 70 digits, or 32 decimals, fall back to DOUBLE there.
    const std::vector<Case> cases = {
        {"dBase", "C", "Character", 40, 0, "varchar(40)", "VARCHAR(40)", "VARCHAR(40)"},
        {"dBase", "V", "Varchar", 10, 0, "varchar(10)", "VARCHAR(10)", "VARCHAR(10)"},
        {"dBase", "N", "Numeric", 10, 2, "numeric(10,2)", "NUMERIC(10,2)", "DECIMAL(10,2)"},
        {"dBase", "N", "Numeric", 70, 0, "numeric(70,0)", "NUMERIC(70,0)", "DOUBLE"},
        {"dBase", "N", "Numeric", 2, 5, "numeric(6,5)", "NUMERIC(6,5)", "DECIMAL(6,5)"},
        {"dBase", "F", "Float", 20, 4, "double precision", "DOUBLE", "DOUBLE"},
        {"dBase", "Y", "Currency", 8, 4, "numeric(19,4)", "NUMERIC(19,4)", "DECIMAL(19,4)"},
        {"dBase", "B", "Double", 8, 2, "double precision", "DOUBLE", "DOUBLE"},
        {"dBase", "B", "Binary", 10, 0, "bytea", "BLOB", "LONGBLOB"},
        {"dBase", "O", "Double", 8, 0, "double precision", "DOUBLE", "DOUBLE"},
        {"dBase", "D", "Date", 8, 0, "date", "DATE", "DATE"},
        {"dBase", "L", "Logical", 1, 0, "boolean", "BOOLEAN", "BOOLEAN"},
        {"dBase", "M", "Memo", 10, 0, "text", "TEXT", "LONGTEXT"},
        {"dBase", "G", "General", 10, 0, "bytea", "BLOB", "LONGBLOB"},
        {"dBase", "P", "Picture", 10, 0, "bytea", "BLOB", "LONGBLOB"},
        {"dBase", "W", "Blob", 10, 0, "bytea", "BLOB", "LONGBLOB"},
        {"dBase", "T", "DateTime", 8, 0, "timestamp", "TIMESTAMP", "DATETIME"},
        {"dBase", "@", "Timestamp", 8, 0, "timestamp", "TIMESTAMP", "DATETIME"},
        {"dBase", "I", "Integer", 4, 0, "integer", "INTEGER", "INT"},
        {"dBase", "+", "Autoincrement", 4, 0, "integer", "INTEGER", "INT"},
        {"dBase", "Q", "Varbinary", 20, 0, "bytea", "BLOB", "VARBINARY(20)"},
        {"dBase", "2", "Short integer", 2, 0, "smallint", "SMALLINT", "SMALLINT"},
        {"dBase", "4", "Long integer", 4, 0, "integer", "INTEGER", "INT"},
        {"dBase", "8", "Double", 8, 0, "double precision", "DOUBLE", "DOUBLE"},
        {"dBase", "=", "Modification time", 8, 0, "timestamp", "TIMESTAMP", "DATETIME"},
        {"dBase", "^", "Row version", 8, 0, "bigint", "BIGINT", "BIGINT"},
        {"dBase", "Z", "Unknown", 3, 0, "bytea", "BLOB", "LONGBLOB"},
        {"Paradox", "A", "Alpha", 30, 0, "varchar(30)", "VARCHAR(30)", "VARCHAR(30)"},
        {"Paradox", "D", "Date", 4, 0, "date", "DATE", "DATE"},
        {"Paradox", "S", "Short", 2, 0, "smallint", "SMALLINT", "SMALLINT"},
        {"Paradox", "I", "Long integer", 4, 0, "integer", "INTEGER", "INT"},
        {"Paradox", "$", "Money", 8, 0, "numeric(19,4)", "NUMERIC(19,4)", "DECIMAL(19,4)"},
        {"Paradox", "N", "Number", 8, 0, "double precision", "DOUBLE", "DOUBLE"},
        {"Paradox", "L", "Logical", 1, 0, "boolean", "BOOLEAN", "BOOLEAN"},
        {"Paradox", "M", "Memo", 10, 0, "text", "TEXT", "LONGTEXT"},
        {"Paradox", "F", "Formatted memo", 10, 0, "text", "TEXT", "LONGTEXT"},
        {"Paradox", "B", "Binary", 10, 0, "bytea", "BLOB", "LONGBLOB"},
        {"Paradox", "O", "OLE", 10, 0, "bytea", "BLOB", "LONGBLOB"},
        {"Paradox", "G", "Graphic", 10, 0, "bytea", "BLOB", "LONGBLOB"},
        {"Paradox", "T", "Time", 4, 0, "time", "TIME", "TIME"},
        {"Paradox", "@", "Timestamp", 8, 0, "timestamp", "TIMESTAMP", "DATETIME"},
        {"Paradox", "+", "Autoincrement", 4, 0, "integer", "INTEGER", "INT"},
        {"Paradox", "#", "BCD", 17, 4, "numeric(32,4)", "NUMERIC(32,4)", "DECIMAL(32,4)"},
        {"Paradox", "#", "BCD", 17, 32, "numeric(33,32)", "NUMERIC(33,32)", "DOUBLE"},
        {"Paradox", "Y", "Bytes", 16, 0, "bytea", "BLOB", "VARBINARY(16)"},
        {"Paradox", "0x1A", "Unknown", 3, 0, "bytea", "BLOB", "LONGBLOB"},
    };
    for (const Case& c : cases) {
        // The name is part of the trace because format and code repeat, as with the two dBase "B"
        // types.
        SCOPED_TRACE(c.format + " " + c.code + " " + c.name);
        NativeField field = nativeField(c.code, c.name, c.size, c.decimals);
        // Left at its defaults for every case, so the format and the facts are all that can tell
        // the expected types apart.
        const doc::PageField row;
        EXPECT_EQ(doc::sqlTypeOf(doc::SqlDialect::PostgreSql, c.format, &field.facts, row).type,
                  c.postgresql);
        EXPECT_EQ(doc::sqlTypeOf(doc::SqlDialect::Sqlite, c.format, &field.facts, row).type,
                  c.sqlite);
        EXPECT_EQ(doc::sqlTypeOf(doc::SqlDialect::MySql, c.format, &field.facts, row).type,
                  c.mysql);
    }
    // Visual FoxPro's binary character fields keep their bytes.
    NativeField binary = nativeField("C", "Character", 12);
    // The same "C" field gives varchar in the table above; the flag alone turns it into a byte
    // type, since such content need not be valid text.
    binary.facts.binary = true;
    EXPECT_EQ(doc::sqlTypeOf(doc::SqlDialect::PostgreSql, "dBase", &binary.facts, {}).type,
              "bytea");
}

TEST(Sql, NamesAndTextsCanNeverEndAStatement)
{
    using doc::SqlDialect;
    // Identifiers are quoted in the dialect's own style and the quote character inside is doubled,
    // so the name cannot close its own quotes. MySQL uses backticks in place of double quotes.
    EXPECT_EQ(doc::sqlIdentifier(SqlDialect::PostgreSql, "a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(doc::sqlIdentifier(SqlDialect::Sqlite, "a\"b\n"), "\"a\"\"b_\"");
    EXPECT_EQ(doc::sqlIdentifier(SqlDialect::MySql, "a`b"), "`a``b`");
    // In an E'' string the backslash is an escape character, so it is doubled as well as the
    // quote. Left single, the backslash in \' would pair with the first of the doubled quotes, and
    // the second would end the string.
    EXPECT_EQ(doc::sqlString(SqlDialect::PostgreSql, "it's \\'; DROP TABLE x; --"),
              "E'it''s \\\\''; DROP TABLE x; --'");
    EXPECT_EQ(doc::sqlString(SqlDialect::MySql, "it's \\'"), "'it''s \\\\'''");
    // SQLite gives the backslash no meaning, so it stays single and only the quote is doubled. The
    // carriage return and the control byte each become a space.
    EXPECT_EQ(doc::sqlString(SqlDialect::Sqlite, "it's \\'\r\x01"), "'it''s \\''  '");
    EXPECT_EQ(doc::sqlString(SqlDialect::PostgreSql, "caf\xE9"), "E'caf\xC3\xA9'");

    // The table name is the last part of the path, without its extension and in lower case; both
    // '/' and '\' count as separators.
    EXPECT_EQ(doc::sqlTableName("data/CUSTOMER.DBF"), "customer");
    EXPECT_EQ(doc::sqlTableName("C:\\APP\\Expense Details.dbf"), "expense_details");
    // SQLite reserves names that begin with "sqlite_", so a prefix moves the name out of that
    // range.
    EXPECT_EQ(doc::sqlTableName("sqlite_master.dbf"), "t_sqlite_master");
    // Each character that does not fit becomes one underscore: the quote, semicolon and space
    // after x give three, and the semicolon, space and two hyphens at the end give four.
    EXPECT_EQ(doc::sqlTableName("x\"; DROP TABLE y; --.DBF"), "x___drop_table_y____");
    // A leading dot does not start an extension, so ".DBF" keeps its letters and the dot becomes
    // an underscore. A path with no name at all falls back to "table".
    EXPECT_EQ(doc::sqlTableName(".DBF"), "_dbf");
    EXPECT_EQ(doc::sqlTableName("/"), "table");
    // The literals are split because a \x escape takes every hex digit that follows, and the E or
    // e would be read as part of the byte. The two bytes of the sharp s pass through unchanged.
    EXPECT_EQ(doc::sqlColumnName("Stra\xC3\x9F"
                                 "E"),
              "stra\xC3\x9F"
              "e");
    // PostgreSQL cuts identifiers at 63 bytes by default. Cutting here first means that names
    // which become equal by it can still be told apart.
    EXPECT_EQ(doc::sqlColumnName(std::string(100, 'A')).size(), 63U);
}

// Builds a table as known from its documentation only: a page with text fields of size 10 and no
// native facts. The varchar(10) columns the tests expect therefore come from the page's own type
// and size.
doc::ExportTable describedTable(std::string path, std::vector<std::string> fields,
                                std::string description)
{
    doc::ExportTable table;
    table.page.path = std::move(path);
    table.page.description = std::move(description);
    std::uint16_t number = 0;
    for (std::string& name : fields) {
        // The reference is good only until the next emplace_back, which may move the fields, so
        // each field is finished within its own pass.
        doc::PageField& field = table.page.fields.emplace_back();
        field.number = ++number;
        field.name = std::move(name);
        field.type = data::fldZSTRING;
        field.size = 10;
        // Made to break out of a quoted string and a statement if it were written raw. It reads
        // field.name because name has already been moved from.
        field.description = "it's <b>the</b> " + field.name + "'); --";
    }
    // Computed from the finished page. A caller that changes the page afterwards has to compute it
    // again, as the site test does after setting the alias.
    table.coverage = doc::coverageOf(table.page);
    table.tableError = "missing";
    return table;
}

// Names clash after lowering, not before: "ID", "id" and "Id" all become "id" and end up as id,
// id_2 and id_3. ORDERS.DBF and data/orders.db meet in the same way as "orders".
TEST(Sql, ClashingNamesAreMadeUniqueAndSaidSo)
{
    std::ostringstream out;
    doc::SqlExport sql(out, doc::SqlDialect::PostgreSql);
    doc::ExportInfo info;
    // A line end in the title would finish the "--" comment and leave DROP TABLE standing as a
    // statement. Each line-end character becomes a space, so "\r\n" in the dictionary's name
    // leaves two.
    info.title = "t\n DROP TABLE x;";
    info.dictionaries = {"dict\r\nDROP TABLE y;.html"};
    info.madeOn = "2026-05-01 10:00 UTC";
    sql.begin(info);
    sql.table(describedTable("ORDERS.DBF", {"ID", "id", "Id"}, "first"));
    sql.table(describedTable("data/orders.db", {"A"}, "second\n'; DROP TABLE z; --"));
    sql.table(describedTable("EMPTY.DBF", {}, ""));
    sql.end();
    // Taken after end(), so that the closing COMMIT is part of the text checked.
    const std::string text = out.str();
    EXPECT_NE(text.find("CREATE TABLE \"orders\" (\n    \"id\" varchar(10),\n    \"id_2\" "
                        "varchar(10),\n    \"id_3\" varchar(10)\n);"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("-- \"orders_2\": \"orders\" is taken by an earlier name\n"),
              std::string::npos);
    EXPECT_NE(text.find("CREATE TABLE \"orders_2\""), std::string::npos);
    // The line end in the description has become a space and its quote is doubled, which keeps the
    // DROP TABLE inside the string.
    EXPECT_NE(text.find("COMMENT ON TABLE \"orders_2\" IS E'second ''; DROP TABLE z; --';"),
              std::string::npos);
    EXPECT_NE(text.find("-- \"empty\" has no fields"), std::string::npos);
    // The header's texts stay on their comment lines.
    for (const std::string& line :
         {std::string("-- The tables of t  DROP TABLE x;, for PostgreSQL."),
          std::string("-- Dictionary: dict  DROP TABLE y;.html")})
        EXPECT_NE(text.find(line + "\n"), std::string::npos) << line;
    EXPECT_TRUE(text.ends_with("COMMIT;\n"));
}

// SQLite has no COMMENT ON, so descriptions go on "--" lines within CREATE TABLE. The <br> makes
// two lines, and each needs its own "--" or the second would be read as SQL. Quotes are not
// doubled there, as a comment has no string to end.
TEST(Sql, SqliteCarriesTheCommentsInsideTheStatement)
{
    std::ostringstream out;
    doc::SqlExport sql(out, doc::SqlDialect::Sqlite);
    sql.begin({});
    sql.table(describedTable("T.DBF", {"A"}, "two<br>lines"));
    sql.end();
    EXPECT_NE(out.str().find("CREATE TABLE \"t\" (\n    -- two\n    -- lines\n    -- it's the A'); "
                             "--\n    \"a\" VARCHAR(10)\n);"),
              std::string::npos)
        << out.str();
}

TEST(Site, PagePathsMirrorFoldersAndStayInside)
{
    // The two names are taken from the start, because the site writes its own index.html and
    // assets folder beside the pages.
    doc::PagePaths paths("html", {"index.html", "assets"});
    // The order matters, since paths remembers what it has given out. "data/customer.dbf" gets
    // "-2" because it differs from the first row only in case, and would overwrite it on a file
    // system that ignores case. The last row's folder has the name of the first row's page, so the
    // folder is renamed. ".." is dropped without stepping back, hence a/b/c.dbf, and a path with
    // nothing left becomes "table".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"data/CUSTOMER.DBF", "data/CUSTOMER.DBF.html"},
        {"data/customer.dbf", "data/customer.dbf-2.html"},
        {"../../etc/passwd", "etc/passwd.html"},
        {"/srv/app/X.DB", "srv/app/X.DB.html"},
        {"C:\\APP\\DATA\\Y.DBF", "C/APP/DATA/Y.DBF.html"},
        {"./a/./b/../c.dbf", "a/b/c.dbf.html"},
        {"index", "index-2.html"},
        {"assets/x.dbf", "assets-2/x.dbf.html"},
        {".hidden/.x.dbf", "_hidden/_x.dbf.html"},
        {"a\nb/c\x01.dbf", "a_b/c_.dbf.html"},
        {"..", "table.html"},
        {"data/CUSTOMER.DBF.html/T.DBF", "data/CUSTOMER.DBF.html-2/T.DBF.html"},
    };
    for (const auto& [table, page] : cases)
        EXPECT_EQ(paths.pathFor(table), page) << table;
    // 255 is the usual limit for one file name, and the ".html" ending counts towards it.
    EXPECT_EQ(paths.pathFor(std::string(300, 'x')).size(), 255U);
    // Unescaped, '#' would start a fragment and '?' a query, and the link would miss the file. The
    // '/' stays because it separates folders.
    EXPECT_EQ(doc::hrefOfPath("a b/c#d?.html"), "a%20b/c%23d%3F.html");
    // One "../" for each folder above the page; the file name itself does not count.
    EXPECT_EQ(doc::upFrom("a/b/c.html"), "../../");
}

// The files of a site in memory.
class MemoryFiles : public doc::OutputFiles
{
public:
    std::map<std::string, std::string> files;

    std::unique_ptr<doc::OutputFile> create(const std::string& relativePath) override
    {
        // The entry exists, empty, from this moment, and the File keeps a reference to it. That
        // works because inserting into a std::map leaves references to other entries valid.
        return std::make_unique<File>(files[relativePath]);
    }

private:
    // Collects what is written and puts it into the map only on commit, so a file that was never
    // committed shows up as empty, not half written. It must not outlive the MemoryFiles it came
    // from.
    class File : public doc::OutputFile
    {
    public:
        explicit File(std::string& into) : m_into(into) {}
        void write(std::string_view bytes) override { m_text += bytes; }
        void commit() override { m_into = m_text; }

    private:
        std::string& m_into;
        std::string m_text;
    };
};

// Hostile text goes in through the title, dictionary name, path, field names, alias and
// description. It must come out escaped in the HTML and intact in the search index.
TEST(Site, HostileNamesAndDescriptionsNeverBecomeMarkup)
{
    MemoryFiles files;
    doc::SiteExport site(files);
    doc::ExportInfo info;
    info.title = "</title><script>alert(1)</script>";
    info.dictionaries = {"\"><script>x</script>.html"};
    info.madeAt = "2026-05-01T10:00:00Z";
    info.madeOn = "2026-05-01 10:00 UTC";
    site.begin(info);
    // "A B" and "A_B" are chosen to want the same anchor, and "</script>" to threaten the search
    // index, which is a script.
    doc::ExportTable table =
        describedTable("\"><img src=x onerror=alert(1)>.DBF", {"A B", "A_B", "</script>"},
                       "<script>alert(2)</script><b>ok</b>");
    table.page.alias = "<i onmouseover=alert(3)>x</i>";
    table.coverage = doc::coverageOf(table.page);
    site.table(table);
    site.end();

    ASSERT_EQ(files.files.count("index.html"), 1U);
    ASSERT_EQ(files.files.count("assets/search.js"), 1U);
    ASSERT_EQ(files.files.count("assets/site.css"), 1U);
    ASSERT_EQ(files.files.count("assets/site.js"), 1U);
    // Only the HTML files are searched for markup; the scripts and the style sheet follow other
    // rules, and search.js is checked separately below.
    for (const auto& [name, text] : files.files) {
        SCOPED_TRACE(name);
        if (!name.ends_with(".html"))
            continue;
        EXPECT_EQ(text.find("<script>alert"), std::string::npos);
        EXPECT_EQ(text.find("<img"), std::string::npos);
        EXPECT_EQ(text.find("<i onmouseover"), std::string::npos);
        EXPECT_EQ(text.find("\"><script>"), std::string::npos);
        EXPECT_EQ(text.find("</title><script>"), std::string::npos);
        // The title has to be shown escaped on every page, so dropping it would fail as well.
        EXPECT_NE(text.find("&lt;/title&gt;&lt;script&gt;alert(1)"), std::string::npos);
        EXPECT_TRUE(doc::isSiteFile(text));
    }
    // Field anchors are unique and hold no white space.
    std::string tablePage;
    // Found by its ending, since the hostile path makes the exact file name awkward to spell out.
    // There is one table, so one file matches; if none did, the text would stay empty and the
    // checks below would fail.
    for (const auto& [name, text] : files.files)
        if (name.ends_with(".DBF.html"))
            tablePage = text;
    // A space becomes an underscore, so "A B" takes "A_B" first and the real "A_B" gets "-2".
    EXPECT_NE(tablePage.find("<tr id=\"A_B\">"), std::string::npos);
    EXPECT_NE(tablePage.find("<tr id=\"A_B-2\">"), std::string::npos);
    EXPECT_NE(tablePage.find("<tr id=\"&lt;/script&gt;\">"), std::string::npos);
    const std::string search = files.files.at("assets/search.js");
    // The index holds a field with this very name, so it has to be written in an escaped form that
    // still parses back to "</script>", as the last check shows.
    EXPECT_EQ(search.find("</script>"), std::string::npos);
    // Cuts the JSON array out of the script around it, from the first '[' to the last ']'. This
    // relies on the script having no brackets outside the array.
    const std::size_t start = search.find('[');
    const std::size_t end = search.rfind(']');
    const JsonValue index = JsonValue::parse(search.substr(start, end - start + 1));
    ASSERT_EQ(index.array().size(), 1U);
    const JsonValue& entry = index.array()[0];
    // The index uses arrays without keys, so positions matter: 1 is the table's path and 4 its
    // fields, where each field has its name at 0 and its anchor at 2.
    EXPECT_EQ(entry.array()[1].string(), "\"><img src=x onerror=alert(1)>.DBF");
    const std::vector<JsonValue>& fields = entry.array()[4].array();
    ASSERT_EQ(fields.size(), 3U);
    EXPECT_EQ(fields[0].array()[0].string(), "A B");
    EXPECT_EQ(fields[0].array()[2].string(), "A_B");
    EXPECT_EQ(fields[1].array()[2].string(), "A_B-2");
    EXPECT_EQ(fields[2].array()[0].string(), "</script>");
}

TEST(Export, PagesReadOneAtATimeEvenWhereADescriptionLooksLikeAPageStart)
{
    doc::Page first = doc::pageOf("A.DBF", {});
    // The description has "<html>" at the start of a line, just where a new page could seem to
    // begin. Splitting there would cut the description short.
    first.description = "line one\r\n<html> inside a description";
    doc::Page second = doc::pageOf("B.DBF", {});
    const std::string text =
        "notes before\r\n" + doc::renderPage(first) + "\r\n" + doc::renderPage(second) + "\r\n";
    std::vector<std::string> paths;
    doc::forEachPage(text, [&paths](const doc::ReadPage& page) {
        paths.push_back(page.path + ": " + page.description);
    });
    // Comparing the whole list also checks the number and order of the pages, and that the text
    // before, between and after them yields none.
    EXPECT_EQ(paths, (std::vector<std::string>{"A.DBF: line one\r\n<html> inside a description",
                                               "B.DBF: "}));
}

// A cell counts as described only if something visible is left of it: a non-breaking space, a
// comment and a lone <br> count as blank, while "&lt;" shows a character.
TEST(Export, CoverageCountsWhatAReaderSees)
{
    doc::Page page = doc::pageOf("T.DBF", {});
    page.alias = "&nbsp;";
    page.description = "<b>x</b>";
    page.fields.resize(4);
    page.fields[0].description = "yes";
    page.fields[1].description = "<!-- later -->";
    page.fields[2].description = "<br>";
    page.fields[3].description = "&lt;";
    const doc::TableCoverage coverage = doc::coverageOf(page);
    EXPECT_FALSE(coverage.alias);
    EXPECT_TRUE(coverage.description);
    EXPECT_EQ(coverage.fieldsDescribed, 2U);
    // Four fields plus the table's alias and description make 6 cells. The description and fields
    // 0 and 3 are filled, which makes 3, or 50 percent.
    EXPECT_EQ(coverage.cells(), 6U);
    EXPECT_EQ(coverage.cellsDescribed(), 3U);
    EXPECT_EQ(doc::percentOf(coverage.cellsDescribed(), coverage.cells()), 50U);
    // With no cells there is nothing left to describe, so the answer is 100 and no division by
    // zero takes place.
    EXPECT_EQ(doc::percentOf(0, 0), 100U);
    // Two of three is 66.7 percent and is rounded down, not to the nearest.
    EXPECT_EQ(doc::percentOf(2, 3), 66U);
}

} // namespace

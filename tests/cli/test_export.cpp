// tabledoc export through the built program, as a user runs it: every description in every
// format, from a dictionary file and from split pages; the tables found where the pages say,
// or the page alone; outputs that replace only what tabledoc wrote; the usage errors.
#include "ExportTest.h"
#include "JsonValue.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace tabledoc;
using namespace tabledoc::test;

// The order counts: sampleDictionary hands the tables over in it, and the first test expects the
// exported tables back at the same indexes, CUSTOMER.DBF first.
const std::vector<std::string> Samples = {"CUSTOMER.DBF", "ORDERS.DBF",   "AREACODE.DB",
                                          "PRODUCTS.DB",  "PERSONS7.DBF", "VARIOUS9.DBF",
                                          "SALARIES.DB"};

// The samples copied into dir, and their described dictionary beside them, named by
// relative paths, as document -o in that folder writes them.
std::string sampleDictionary(const TempDir& dir, std::size_t* described = nullptr)
{
    std::vector<std::string> tables;
    for (const std::string& name : Samples) {
        copyInto(examplesDir() / name, dir.path());
        // A memo file shares its table's stem, so CUSTOMER.DBF looks for CUSTOMER.DBT and
        // CUSTOMER.FPT. A sample with neither is copied alone.
        for (const char* companion : {".DBT", ".FPT"}) {
            const fs::path memo = examplesDir() / (fs::path(name).stem().string() + companion);
            if (fs::exists(memo))
                copyInto(memo, dir.path());
        }
        tables.push_back(dir.file(name));
    }
    // The number of described fields goes out through described, which stays null for the tests
    // that do not compare it with the coverage.
    std::string text = describedDictionary(tables, described);
    // The pages name the tables as seen from the dictionary's folder.
    const std::string prefix = dir.path().string() + "/";
    // The search resumes at the same offset, not one past it, because the erase has moved the
    // following text there. With the folder /tmp/x, "/tmp/x/ORDERS.DBF" becomes "ORDERS.DBF".
    // Every pass shortens the text, so the loop ends.
    for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at))
        text.erase(at, prefix.size());
    const std::string path = dir.file("dictionary.html");
    // The dictionary has to lie in the folder of the copied tables: its pages now hold bare names,
    // which lead to the tables from there and from no other folder.
    writeBytes(path, text);
    return path;
}

// Runs the export command with args after its name. The clock is pinned through SOURCE_DATE_EPOCH,
// so that the dates in the outputs can be compared as fixed text: 1777629780 seconds is 2026-05-01
// 10:03:00 UTC. A change of this number has to be followed in the expected JSON and SQL dates.
ProcessResult exportWith(const std::vector<std::string>& args, const std::string& folder = {})
{
    ProcessOptions options;
    options.environment = {"SOURCE_DATE_EPOCH=1777629780"};
    options.workingFolder = folder;
    std::vector<std::string> all = {"export"};
    all.insert(all.end(), args.begin(), args.end());
    return runTabledoc(all, options);
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// One dictionary goes through every format in turn. The password file opens SALARIES.DB, so each
// run here must end with 0; without it the same exports end with 1, as the replacement test below
// expects.
TEST(Export, EveryDescriptionInEveryFormat)
{
    REQUIRE_PROGRAM();
    TempDir dir;
    std::size_t described = 0;
    // The count comes from the making of the dictionary, not from the export, so the coverage is
    // checked against an independent number.
    const std::string dictionary = sampleDictionary(dir, &described);
    const std::string passwords = dir.file("keys.txt");
    writeBytes(passwords, "tabledoc\n");

    // JSON: every page with its descriptions, its facts read from the table beside it.
    const ProcessResult json = exportWith({"-f", "json", "--password-file", passwords, dictionary});
    // An assertion rather than an expectation: after a failed run there may be no JSON to parse,
    // and the program's own message is the useful one.
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.err, "");
    const JsonValue document = JsonValue::parse(json.out);
    EXPECT_EQ(document["format_version"].number(), 3);
    EXPECT_EQ(document["title"].string(), "dictionary");
    EXPECT_EQ(document["made_at"].string(), "2026-05-01T10:03:00Z");
    const std::vector<JsonValue>& tables = document["tables"].array();
    // The loop below indexes Samples by the position in tables, so a different size has to stop
    // the test here.
    ASSERT_EQ(tables.size(), Samples.size());
    EXPECT_EQ(document["coverage"]["tables_described"].number(), Samples.size());
    EXPECT_EQ(document["coverage"]["fields_described"].number(), described);
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const JsonValue& table = tables[i];
        SCOPED_TRACE(table["path"].string());
        EXPECT_EQ(table["path"].string(), Samples[i]);
        EXPECT_TRUE(table["table_read"].boolean());
        // The tables are the same bytes the dictionary was made from, so a reported difference
        // would come from the comparison and not from the data.
        EXPECT_FALSE(table["page_differs"].boolean());
        EXPECT_FALSE(table["format"].string().empty());
        EXPECT_TRUE(table["description"].string().starts_with("it's \\ \"q\""));
        // The HTML form keeps the bold markup as markup, while a script tag typed into the
        // description stays text, its angle brackets written as entities.
        EXPECT_TRUE(contains(table["description_html"].string(), "<b>bold</b> &lt;script&gt;"));
        EXPECT_TRUE(table["alias_html"].string().starts_with("alias "));
    }
    EXPECT_EQ(tables[0]["fields"].array()[0]["description"].string().substr(0, 4), "it's");

    // Markdown: the same words, without stray backslashes.
    const ProcessResult markdown =
        exportWith({"-f", "markdown", "--password-file", passwords, dictionary});
    ASSERT_EQ(markdown.exitCode, 0) << markdown.err;
    EXPECT_TRUE(contains(markdown.out, "\n## CUSTOMER.DBF\n"));
    // The contents link to a heading of the same document. GitHub makes the anchor from the
    // heading in lower case with the dot dropped, so CUSTOMER.DBF is reached at #customerdbf.
    EXPECT_TRUE(contains(markdown.out, "- [CUSTOMER.DBF](#customerdbf) (alias 1 it's): it's"));
    // Read without the C++ escapes, the bar, the stars, the underscores and the bracket of the
    // script tag carry one backslash each, and the bold tag carries none. A bare bar would end the
    // cell of a Markdown table.
    EXPECT_TRUE(contains(markdown.out, "\\| \\*s\\* \\_u\\_ <b>bold</b> \\<script>alert("));
    EXPECT_TRUE(contains(markdown.out, "last update: "));
    // The pattern is two characters, a backslash and a dot. Looking through the whole output also
    // covers file names and numbers, where a needless escape would show most.
    EXPECT_FALSE(contains(markdown.out, "\\.")) << "a dot is never escaped";
    EXPECT_FALSE(contains(markdown.out, "\\-")) << "nor a dash";

    // Markdown a file a table, and the contents beside them.
    const ProcessResult folder = exportWith({"-f", "markdown", "--output-dir", dir.file("md"),
                                             "--password-file", passwords, dictionary});
    ASSERT_EQ(folder.exitCode, 0) << folder.err;
    // In a folder the contents go to README.md, and the links name files instead of the anchors
    // used in the single document.
    const std::string contents = readBytes(dir.path() / "md" / "README.md");
    EXPECT_TRUE(contains(contents, "- [CUSTOMER.DBF](CUSTOMER.DBF.md) (alias 1 it's): it's"));
    const std::string customer = readBytes(dir.path() / "md" / "CUSTOMER.DBF.md");
    EXPECT_TRUE(contains(customer, "\n# CUSTOMER.DBF\n\n[dictionary](README.md)\n"));
    // The row runs number, name, type, type letter, length, decimals and description. The 6 and 0
    // are the same values that become numeric(6,0) in the SQL below.
    EXPECT_TRUE(contains(customer, "| 1 | CUST_ID | Numeric | N | 6 | 0 | it's"));

    // SQL: one CREATE TABLE a table, the descriptions as comments.
    const ProcessResult sql = exportWith({"-f", "sql", "--password-file", passwords, dictionary});
    ASSERT_EQ(sql.exitCode, 0) << sql.err;
    // No dialect is given, so this also holds the default to PostgreSQL. The date is the pinned
    // one again, written to the minute.
    EXPECT_TRUE(sql.out.starts_with("-- The tables of dictionary, for PostgreSQL.\n"
                                    "-- Dictionary: " +
                                    dictionary +
                                    "\n-- Written by tabledoc export on "
                                    "2026-05-01 10:03 UTC.\n"));
    // Table and column names are put in lower case and quoted, and the table name loses its
    // extension: CUSTOMER.DBF becomes "customer".
    EXPECT_TRUE(contains(sql.out, "CREATE TABLE \"customer\" (\n    \"cust_id\" numeric(6,0),"));
    // In a PostgreSQL E'' string the apostrophe is doubled and so is the backslash. The four
    // backslashes of this C++ literal stand for the two expected in the output, which PostgreSQL
    // reads back as one.
    EXPECT_TRUE(contains(sql.out, "COMMENT ON COLUMN \"customer\".\"cust_id\" IS E'it''s \\\\ "));

    // The site: an index, a page a table, its assets.
    const ProcessResult site = exportWith(
        {"-f", "site", "--output-dir", dir.file("site"), "--password-file", passwords, dictionary});
    ASSERT_EQ(site.exitCode, 0) << site.err;
    for (const std::string& name : Samples)
        EXPECT_TRUE(fs::exists(dir.path() / "site" / (name + ".html"))) << name;
    for (const char* asset :
         {"index.html", "assets/site.css", "assets/site.js", "assets/search.js"})
        EXPECT_TRUE(fs::exists(dir.path() / "site" / asset)) << asset;
    const std::string page = readBytes(dir.path() / "site" / "CUSTOMER.DBF.html");
    // The field's name is the id of its row, so CUSTOMER.DBF.html#CUST_ID leads straight to it.
    EXPECT_TRUE(contains(page, "<tr id=\"CUST_ID\">"));
    // The description holds a script tag, and the page must carry it as text; found in this form,
    // it would run in the reader's browser.
    EXPECT_FALSE(contains(page, "<script>alert"));
}

TEST(Export, SplitPagesAndAMissingTableFromThePageAlone)
{
    REQUIRE_PROGRAM();
    TempDir dir;
    copyInto(examplesDir() / "CUSTOMER.DBF", dir.path());
    copyInto(examplesDir() / "CUSTOMER.DBT", dir.path());
    copyInto(examplesDir() / "AREACODE.DB", dir.path());
    const ProcessResult split = runTabledoc({"document", "--split", dir.file("pages"),
                                             dir.file("CUSTOMER.DBF"), dir.file("AREACODE.DB")});
    ASSERT_EQ(split.exitCode, 0) << split.err;
    // The table goes after its page was written, so whatever the export still says of it can come
    // from the page alone.
    fs::remove(dir.path() / "AREACODE.DB");

    const ProcessResult json = exportWith({"-f", "json", dir.file("pages")});
    // Exit status 1 means exported, but not everything was read. The JSON on standard output is
    // complete enough to parse, which the next checks rely on.
    EXPECT_EQ(json.exitCode, 1);
    // A split page names its table from its own folder.
    EXPECT_EQ(json.err, ProgramName + ": ../AREACODE.DB: no such file; exported from its page "
                                      "alone\n");
    const JsonValue document = JsonValue::parse(json.out);
    const std::vector<JsonValue>& tables = document["tables"].array();
    ASSERT_EQ(tables.size(), 2U);
    // AREACODE.DB comes first although document was given CUSTOMER.DBF first, so the order of the
    // arguments is not kept in a folder of split pages.
    EXPECT_EQ(tables[0]["path"].string(), "../AREACODE.DB");
    EXPECT_FALSE(tables[0]["table_read"].boolean());
    // The field count and the names survive without the table, because the page lists the fields
    // itself.
    EXPECT_EQ(tables[0]["field_count"].number(), 4);
    EXPECT_EQ(tables[0]["fields"].array()[0]["name"].string(), "Area Code");
    EXPECT_TRUE(tables[1]["table_read"].boolean());
    // With a folder given, each table names the page it came from: the folder as it was written on
    // the command line, a slash and the page's file name.
    EXPECT_EQ(tables[1]["dictionary"].string(), dir.file("pages") + "/CUSTOMER.DBF.html");

    // The site says so on the index, and on the table's page.
    const ProcessResult site =
        exportWith({"-f", "site", "-o", dir.file("site"), dir.file("pages")});
    EXPECT_EQ(site.exitCode, 1);
    const std::string index = readBytes(dir.path() / "site" / "index.html");
    EXPECT_TRUE(contains(index, "<h2>Tables that could not be read</h2>"));
    EXPECT_TRUE(contains(index, "AREACODE.DB</a>: no such file</li>"));
}

TEST(Export, TablesFoundThroughAMapFromAnotherMachine)
{
    REQUIRE_PROGRAM();
    TempDir dir;
    // The copy is named in lower case while the page says CUSTOMER.DBF, so the table is found only
    // if the case of the name is disregarded.
    copyInto(examplesDir() / "CUSTOMER.DBF", dir.path() / "data", "customer.dbf");
    doc::Page page = doc::pageOf("C:\\APP\\DATA\\CUSTOMER.DBF", {});
    // The password keeper is a temporary that lives until the end of this statement, which covers
    // the call it is passed to.
    core::Documented read = core::documentTableFile(dir.file("data/customer.dbf"),
                                                    *std::make_unique<data::PasswordKeeper>());
    ASSERT_TRUE(read.ok());
    // The page gets the fields of the real table, so that page and table agree and the mapped
    // export has nothing to report.
    page.fields = read.page->fields;
    writeBytes(dir.file("dict.html"), doc::renderPage(page));

    // Without a map the Windows path leads to no file here, and the export falls back on the page
    // with status 1. This shows that the 0 below is owed to the map.
    const ProcessResult unmapped = exportWith({"-f", "json", dir.file("dict.html")});
    EXPECT_EQ(unmapped.exitCode, 1);
    // The FROM side is in lower case and the page's folder in capitals, and they must still match:
    // C:\APP\DATA\CUSTOMER.DBF is read from data/customer.dbf in the test's folder.
    const ProcessResult mapped = exportWith(
        {"-f", "json", "--map", "c:\\app\\data=" + dir.file("data"), dir.file("dict.html")});
    EXPECT_EQ(mapped.exitCode, 0) << mapped.err;
    const JsonValue table = JsonValue::parse(mapped.out)["tables"].array()[0];
    // The map changes where the table is read, not what it is called: the path stays as the page
    // gives it.
    EXPECT_EQ(table["path"].string(), "C:\\APP\\DATA\\CUSTOMER.DBF");
    EXPECT_TRUE(table["table_read"].boolean());
    EXPECT_EQ(table["format"].string(), "dBase");
}

// No password is given anywhere in this test, so an export that was written ends with 1 because of
// SALARIES.DB, and 2 means that it was refused. Each refusal is followed by a look at the file
// that had to stay.
TEST(Export, OutputsReplaceOnlyWhatTabledocWrote)
{
    REQUIRE_PROGRAM();
    TempDir dir;
    const std::string dictionary = sampleDictionary(dir);
    const std::string out = dir.file("tables.md");

    // A file of the user's is kept, unless --force.
    writeBytes(out, "my own notes\n");
    ProcessResult result = exportWith({"-f", "markdown", "-o", out, dictionary});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err,
              ProgramName + ": " + out + ": is not a file tabledoc wrote; --force replaces it\n");
    EXPECT_EQ(readBytes(out), "my own notes\n");
    result = exportWith({"-f", "markdown", "-o", out, "--force", dictionary});
    EXPECT_EQ(result.exitCode, 1) << result.err; // SALARIES.DB asks a password
    // Its own output it replaces, in every format.
    for (const char* format : {"markdown", "json", "sql"}) {
        result = exportWith({"-f", format, "-o", out, dictionary});
        EXPECT_EQ(result.exitCode, 1) << format << result.err;
    }
    // Never the dictionary it reads, whatever is said.
    result = exportWith({"-f", "json", "-o", dictionary, "--force", dictionary});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, ProgramName + ": " + dictionary + ": is a dictionary being exported\n");
    // Nor, in a folder, a page it reads: split pages exported into their own folder, a
    // dictionary named as a file the Markdown writes.
    const ProcessResult split = runTabledoc({"document", "--split", dir.file("pages"),
                                             dir.file("CUSTOMER.DBF"), dir.file("AREACODE.DB")});
    ASSERT_EQ(split.exitCode, 0) << split.err;
    // The site would write its page for CUSTOMER.DBF under this very name, so output and input are
    // one file.
    const std::string page = dir.file("pages") + "/CUSTOMER.DBF.html";
    const std::string pageBytes = readBytes(page);
    result = exportWith({"-f", "site", "--output-dir", dir.file("pages"), "--force", page});
    EXPECT_EQ(result.exitCode, 2);
    // For a file inside an output folder the message says "it is", where the one for -o above says
    // "is". The comparisons are exact, so the two wordings have to stay apart.
    EXPECT_EQ(result.err, ProgramName + ": " + page + ": it is a dictionary being exported\n");
    EXPECT_EQ(readBytes(page), pageBytes);
    // README.md is the name the Markdown contents take in a folder, so a dictionary of that name
    // would be overwritten by its own export.
    const std::string readme = dir.file("README.md");
    fs::copy_file(dictionary, readme);
    result = exportWith({"-f", "markdown", "--output-dir", dir.path().string(), "--force", readme});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, ProgramName + ": " + readme + ": it is a dictionary being exported\n");
    EXPECT_EQ(readBytes(readme), readBytes(dictionary));

    // A site's folder: a file of the user's, and a link, are never replaced or followed.
    const fs::path site = dir.path() / "site";
    fs::create_directories(site);
    writeBytes(site / "index.html", "<html>mine</html>");
    result = exportWith({"-f", "site", "--output-dir", site.string(), dictionary});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(contains(result.err, "index.html: it is not a file tabledoc wrote; --force "
                                     "replaces it\n"));
    EXPECT_EQ(readBytes(site / "index.html"), "<html>mine</html>");
    // The user's file is taken away first, so that the link alone can be the reason for the next
    // refusal.
    fs::remove(site / "index.html");
    writeBytes(dir.path() / "outside.txt", "outside");
    // The link bears the name of a page the site writes. Even --force must not lead the output
    // through it into outside.txt.
    fs::create_symlink(dir.path() / "outside.txt", site / "CUSTOMER.DBF.html");
    result = exportWith({"-f", "site", "--output-dir", site.string(), "--force", dictionary});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(contains(result.err, "CUSTOMER.DBF.html: it is a symbolic link, which the output "
                                     "never follows\n"));
    EXPECT_EQ(readBytes(dir.path() / "outside.txt"), "outside");
    fs::remove(site / "CUSTOMER.DBF.html");
    // A link under a name the site does not use is no obstacle: the export leaves it alone and is
    // written, with status 1 for the password.
    fs::create_directory_symlink(dir.path(), site / "elsewhere");
    result = exportWith({"-f", "site", "--output-dir", site.string(), dictionary});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    // The second run meets the files of the first and must replace them without --force.
    result = exportWith({"-f", "site", "--output-dir", site.string(), dictionary});
    EXPECT_EQ(result.exitCode, 1) << "an export replaces its own site: " << result.err;
    for (const std::string& name : folderEntries(site))
        EXPECT_NE(name[0], '.') << "no temporary file is left: " << name;
}

TEST(Export, UsageErrorsAndUnreadableDictionariesAreTwo)
{
    REQUIRE_PROGRAM();
    TempDir dir;
    // The dictionary itself is good, so the cases that name it fail by their options alone.
    const std::string dictionary = sampleDictionary(dir);
    writeBytes(dir.file("notes.html"), "<html><body>no page here</body></html>");
    // The hint closes the messages about a wrong command line. The last two cases, where a file is
    // missing or holds no page, go without it.
    const std::string hint = "\nTry '" + ProgramName + " export --help' for more information.\n";
    // Each case pairs the arguments after export with the whole of standard error, so a change of
    // wording in the program has to be made here too.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{dictionary}, ProgramName + ": no format given: -f site, markdown, json or sql" + hint},
        {{"-f", "pdf", dictionary},
         ProgramName + ": unknown format 'pdf'; the formats are site, markdown, json and sql" +
             hint},
        {{"-f", "site", dictionary},
         ProgramName + ": the site is a folder: name it with --output-dir DIR" + hint},
        {{"-f", "json", "--dialect", "sqlite", dictionary},
         ProgramName + ": --dialect is for -f sql" + hint},
        {{"-f", "sql", "--dialect", "oracle", dictionary},
         ProgramName + ": unknown dialect 'oracle'; the dialects are postgresql, sqlite and mysql" +
             hint},
        {{"-f", "json", "--output-dir", dir.file("x"), dictionary},
         ProgramName + ": --output-dir is for the site and Markdown; write json with -o FILE" +
             hint},
        {{"-f", "sql", "--map", "nothing", dictionary},
         ProgramName + ": --map takes FROM=TO, not 'nothing'" + hint},
        {{"-f", "sql"},
         ProgramName + ": no DICTIONARY given: name the dictionary files or folders of pages" +
             hint},
        {{"-f", "sql", dir.file("missing.html")},
         ProgramName + ": " + dir.file("missing.html") + ": no such file or directory\n"},
        {{"-f", "sql", dir.file("notes.html")},
         ProgramName + ": " + dir.file("notes.html") +
             ": holds no page of a table that tabledoc can read\n"},
    };
    for (const auto& [args, err] : cases) {
        // The last argument labels a failure, which requires at least one argument in each case.
        SCOPED_TRACE(args.back());
        const ProcessResult result = exportWith(args);
        EXPECT_EQ(result.exitCode, 2);
        // Nothing may reach standard output on these errors, since a caller may have sent it to a
        // file or another program.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, err);
    }
}

// A page that does not read (here one that lost a cell's </td>, past the first mebibyte read)
// is named with the line check names, and makes the exit status 1; the others are exported.
TEST(Export, APageThatCannotBeReadIsNamedNotDropped)
{
    REQUIRE_PROGRAM();
    TempDir dir;
    const std::string dictionary = sampleDictionary(dir);
    // The text of the whole dictionary is the unit repeated below, so the big file is made of
    // complete pages.
    const std::string one = readBytes(dictionary);
    std::size_t pages = 0;
    for (std::size_t at = one.find("<html"); at != std::string::npos;
         at = one.find("<html", at + 1))
        ++pages;
    std::string text;
    // Whole copies are added until the text reaches 3 MiB, 3145728 bytes. Its size is then an
    // exact multiple of one copy, and the division below gives the number of copies without a
    // remainder.
    while (text.size() < (std::size_t{3} << 20))
        text += one;
    const std::size_t copies = text.size() / one.size();
    // The search starts half a copy before the end, so the damage falls in the last copy and
    // beyond the first mebibyte, with good pages before it.
    const std::size_t cell = text.find("<td width=\"45%\">", text.size() - one.size() / 2);
    ASSERT_NE(cell, std::string::npos);
    // Five characters are the length of </td>, so one closing tag goes and the rest of the page
    // stays as it was.
    text.erase(text.find("</td>", cell), 5);
    writeBytes(dictionary, text);

    writeBytes(dir.file("passwords"), "tabledoc\n");
    ProcessOptions inDir;
    inDir.workingFolder = dir.path().string();
    const ProcessResult check =
        runTabledoc({"check", "--password-file", dir.file("passwords"), dictionary}, inDir);
    const std::size_t noteAt = check.out.find(": a page kept as text");
    ASSERT_NE(noteAt, std::string::npos) << check.out;
    // Cuts out the whole line around the note. If it is the first line, rfind returns npos, and
    // adding 1 wraps it to 0, the start of the output.
    const std::size_t lineAt = check.out.rfind('\n', noteAt) + 1;
    const std::string note = check.out.substr(lineAt, check.out.find('\n', lineAt) - lineAt);

    const ProcessResult json = exportWith(
        {"-f", "json", "--password-file", dir.file("passwords"), dictionary}, dir.path().string());
    EXPECT_EQ(json.exitCode, 1);
    // The line from check is expected inside the export's message word for word, so both commands
    // must name the same place in the file.
    EXPECT_EQ(json.err, ProgramName + ": " + dictionary + ": " + note + "; it is not exported\n");
    // One page of the whole is lost. With 7 pages in a copy and 10 copies, 69 tables are expected.
    EXPECT_EQ(JsonValue::parse(json.out)["tables"].array().size(), pages * copies - 1);
}

// document -f markdown escapes only what GitHub would read as markup.
TEST(Export, DocumentMarkdownHasNoNeedlessEscapes)
{
    REQUIRE_PROGRAM();
    TempDir dir;
    copyInto(examplesDir() / "ORDERS.DBF", dir.path());
    copyInto(examplesDir() / "ORDERS.FPT", dir.path());
    // The lambda is called on the spot to build the options within the argument list. The working
    // folder lets the table be given by its bare name, which is what the heading below shows.
    const ProcessResult result = runTabledoc({"document", "-f", "markdown", "ORDERS.DBF"}, [&dir] {
        ProcessOptions options;
        options.workingFolder = dir.path().string();
        return options;
    }());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with("## ORDERS.DBF\n\nformat: Visual FoxPro; records: 1;"));
    EXPECT_TRUE(contains(result.out, "memo file: ORDERS.FPT"));
    EXPECT_FALSE(contains(result.out, "\\.")) << result.out;
    EXPECT_FALSE(contains(result.out, "\\-")) << result.out;
}

} // namespace

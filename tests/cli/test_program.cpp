// tabledoc document through the built program, as a user runs it: the samples and a tree of
// folders in every format, the window's bytes, the split pages and their index, the exit
// status, passwords, and no display at all.
#include "CliTest.h"
#include "JsonValue.h"
#include "MarkdownOutput.h"
#include "OutputText.h"
#include "SafeMarkup.h"

#include <fcntl.h>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace tabledoc;
using namespace tabledoc::test;

// The names as -f takes them. expectAllDocumented() treats whatever is neither html nor markdown
// as JSON, so a format added here needs a branch of its own there.
const std::vector<std::string> Formats = {"html", "markdown", "json"};

// Gives a string and not a path, as it goes straight into argument lists and expected messages.
std::string examples(const std::string& name)
{
    return (examplesDir() / name).string();
}

// The name may hold folders, as in "paradox/pxlib_secret.db".
std::string testTable(const std::string& name)
{
    return (testTablesDir() / name).string();
}

// The search goes on behind the text put in, so a replacement that itself holds the searched text
// is not replaced again: "a" with "aa" turns "aba" into "aabaa" and ends. The searched text must
// not be empty, or the loop would find it at each place without end.
std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

/// The headings of a Markdown output: its sections, one a table.
// The tables' headings: those before the relations between them, which end the output.
std::vector<std::string> headings(const std::string& markdown)
{
    std::vector<std::string> found;
    for (const std::string& line : linesOf(markdown)) {
        // This heading has the same level as those of the tables, so without the stop it would be
        // counted as one more table.
        if (line == "## Relations")
            break;
        if (line.starts_with("## "))
            found.push_back(line.substr(3));
    }
    return found;
}

// The paths go through the program's own functions for display and escaping. A comparison with
// headings() therefore tests which tables are there and in what order, not the escaping itself.
std::vector<std::string> markdownHeadings(const std::vector<std::string>& paths)
{
    std::vector<std::string> expected;
    for (const std::string& path : paths)
        expected.push_back(
            doc::markdownText(system::displayText(path), doc::MarkdownPlace::Heading));
    return expected;
}

/// The paths of a JSON output's table objects, and whether each was documented.
std::vector<std::pair<std::string, bool>> jsonTables(const std::string& json)
{
    // The pairs are copies, so they outlive the parsed document, which ends with this function.
    const JsonValue document = JsonValue::parse(json);
    std::vector<std::pair<std::string, bool>> tables;
    for (const JsonValue& table : document["tables"].array())
        tables.emplace_back(table["path"].string(), table["documented"].boolean());
    return tables;
}

/// What each format must hold for tables, all documented: the window's document, one
/// section a table, one JSON object a table, in the order given.
void expectAllDocumented(const std::string& format, const std::string& out,
                         const std::vector<std::string>& tables,
                         const std::vector<std::string>& passwords = {})
{
    // HTML is held to the whole text, byte for byte; the passwords are needed here alone, since
    // windowDocument() has to open the protected tables itself. The other two formats are compared
    // by their list of tables.
    if (format == "html") {
        EXPECT_EQ(out, windowDocument(tables, passwords));
    } else if (format == "markdown") {
        EXPECT_EQ(headings(out), markdownHeadings(tables));
    } else {
        std::vector<std::pair<std::string, bool>> expected;
        // JSON holds text, so a path is expected in its display form, which differs from the
        // file's bytes when the name is not UTF-8.
        for (const std::string& path : tables)
            expected.emplace_back(system::displayText(path), true);
        EXPECT_EQ(jsonTables(out), expected);
    }
}

// A tree of folders as a user's old application leaves it: a table with its memo file, a
// text file, a FIFO named as a table, a folder named as a table, a subfolder with a link
// back to its parent, and a table two levels down.
class FolderTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tree is one level below the temporary folder, so a test can put its output beside
        // the tree and not have it walked as part of it.
        root = dir.path() / "tree";
        copyInto(examples("CUSTOMER.DBF"), root);
        copyInto(examples("CUSTOMER.DBT"), root);
        writeBytes(root / "notes.txt", "Plain text, not a table.\r\n");
        // Opening a FIFO for reading waits until someone writes to it. A program that tried to
        // read this one as a table would hang.
        ASSERT_EQ(::mkfifo((root / "pipe.dbf").c_str(), 0600), 0);
        // Here folder.dbf is a folder with a table in it: its name alone must not make it count as
        // a table.
        copyInto(examples("AREACODE.DB"), root / "folder.dbf");
        copyInto(examples("PRODUCTS.DB"), root / "sub");
        // A link's target is read from the folder the link is in, so this one leads from sub back
        // to the root. Following it would walk the tree in a circle.
        fs::create_directory_symlink("..", root / "sub" / "back");
        // Points at sub itself under a table's name, so it tests both the name and the link:
        // followed, it would give PRODUCTS.DB a second time.
        fs::create_directory_symlink(".", root / "sub" / "here.dbf");
        copyInto(examples("ORDERS.DBF"), root / "sub" / "deeper");
        copyInto(examples("ORDERS.FPT"), root / "sub" / "deeper");
    }

    // Joined to the root in the way the program joins a folder and an entry, so the result can be
    // compared with the paths in its output.
    std::string at(const std::string& relative) const { return (root / relative).string(); }

    TempDir dir;
    fs::path root;
};

TEST(Samples, EveryExampleInEveryFormat)
{
    REQUIRE_PROGRAM();
    TempDir dir;
    const std::string passwords = dir.file("passwords");
    writeBytes(passwords, "tabledoc\n");
    const std::vector<std::string> tables = tablesIn(examplesDir(), false);
    // Guards against a list that is empty or too short, with which the comparisons below would
    // pass while testing little.
    ASSERT_EQ(tables.size(), 11U);
    for (const std::string& format : Formats) {
        SCOPED_TRACE(format);
        // The folder is given and not the tables, so the order in which the program finds them has
        // to be that of tablesIn().
        const ProcessResult result = runTabledoc(
            {"document", "-f", format, "--password-file", passwords, examplesDir().string()});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        // One password is enough for all the samples: with it the protected one opens too, and the
        // exit status is 0.
        expectAllDocumented(format, result.out, tables, {"tabledoc"});
    }
}

TEST(Samples, FixturesAndTestTablesRecursivelyWithTheirFailures)
{
    REQUIRE_PROGRAM();
    std::vector<std::string> tables = tablesIn(fixturesDir(), true);
    const std::vector<std::string> more = tablesIn(testTablesDir(), true);
    // Fixtures first and test tables after them, as in the arguments of the run below. The order
    // decides the order of the sections and of the error lines.
    tables.insert(tables.end(), more.begin(), more.end());
    ASSERT_GT(tables.size(), 100U);

    // What the engine says of each table, asked here without the program.
    std::vector<std::pair<std::string, bool>> documented;
    std::string expectedErrors;
    for (const std::string& path : tables) {
        // A new keeper for each table, so that nothing kept for one table can help to open the
        // next. The run below is given no passwords either.
        data::PasswordKeeper none;
        const core::Documented result = core::documentTableFile(path, none);
        documented.emplace_back(path, result.ok());
        // Builds the standard error text the program should give: one line for each failed table,
        // in the order of the list.
        if (!result.ok())
            expectedErrors +=
                ProgramName + ": " + path + ": " + doc::reasonOf(result.error, path) + "\n";
    }
    ASSERT_NE(expectedErrors, "") << "the samples hold damaged and protected tables";

    for (const std::string& format : Formats) {
        SCOPED_TRACE(format);
        const ProcessResult result =
            runTabledoc({"document", "-r", "--format=" + format, fixturesDir().string(),
                         testTablesDir().string()});
        // One failed table is enough for status 1, although the others are written.
        EXPECT_EQ(result.exitCode, 1);
        // The messages do not depend on the format, so one expected text serves all three runs.
        EXPECT_EQ(result.err, expectedErrors);
        if (format == "html") {
            EXPECT_EQ(result.out, windowDocument(tables));
        } else if (format == "markdown") {
            // The whole list is expected, failed tables included: a table that cannot be
            // documented still gets its heading. In the JSON below it has its object too, with
            // documented set to false.
            EXPECT_EQ(headings(result.out), markdownHeadings(tables));
        } else {
            EXPECT_EQ(jsonTables(result.out), documented);
        }
    }
}

TEST(Samples, TheWindowsSavedPageByteForByte)
{
    REQUIRE_PROGRAM();
    TempDir dir;
    const std::string table = dir.file("people.dbf");
    copyInto(fixturesDir() / "olemb__dbfread" / "people.dbf", dir.path());
    // The stored page has @TABLE@ where the table's path belongs, because the temporary folder has
    // another name on each run. On standard output the path is shown as it was given.
    const std::string expected =
        replaced(readBytes(fs::path(TABLEDOC_E2E_EXPECTED) / "people.html"), "@TABLE@", table);

    const ProcessResult toStandardOutput = runTabledoc({"document", table});
    EXPECT_EQ(toStandardOutput.exitCode, 0);
    EXPECT_EQ(toStandardOutput.out, expected);

    // A dictionary file names its table from its own folder, so that the two move together.
    const std::string saved = dir.file("people.html");
    const ProcessResult toFile = runTabledoc({"document", "-o", saved, table});
    EXPECT_EQ(toFile.exitCode, 0);
    // With -o the page goes into the file alone and standard output stays empty.
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(readBytes(saved), replaced(readBytes(fs::path(TABLEDOC_E2E_EXPECTED) / "people.html"),
                                         "@TABLE@", "people.dbf"));
}

TEST_F(FolderTree, AFolderGivesTheTablesDirectlyInsideIt)
{
    REQUIRE_PROGRAM();
    for (const std::string& format : Formats) {
        SCOPED_TRACE(format);
        const ProcessResult result = runTabledoc({"document", "-f", format, root.string()});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        // One table is left of all that lies in the root. The memo file, the text, the FIFO and
        // the folder with a table's name are passed over, and without a word, as standard error is
        // empty.
        expectAllDocumented(format, result.out, {at("CUSTOMER.DBF")});
    }
}

TEST_F(FolderTree, RecursiveWalksSubfoldersButNoLinkToAFolder)
{
    REQUIRE_PROGRAM();
    const std::vector<std::string> expected = {at("CUSTOMER.DBF"), at("folder.dbf/AREACODE.DB"),
                                               at("sub/PRODUCTS.DB"), at("sub/deeper/ORDERS.DBF")};
    // Checks the helper against a list written by hand, since other tests take their expected
    // tables from tablesIn().
    EXPECT_EQ(tablesIn(root, true), expected);
    for (const std::string& format : Formats) {
        SCOPED_TRACE(format);
        // The four tables appear once each. Had sub/back or sub/here.dbf been followed, some would
        // appear again under a longer path.
        const ProcessResult result = runTabledoc({"document", "-r", "-f", format, root.string()});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        expectAllDocumented(format, result.out, expected);
    }
}

TEST_F(FolderTree, AFolderWithoutTablesIsSaidToHoldNoneAndWhereMoreMayBe)
{
    REQUIRE_PROGRAM();
    // holder has no table of its own, only a folder that has one.
    copyInto(examples("PRODUCTS.DB"), root / "holder" / "inner");
    fs::create_directory(root / "empty");
    // The message about -r depends on the subfolder: holder has one, so the advice is given, while
    // for the empty folder below the line ends right after "table". In neither case is it an
    // error, and the status stays 0.
    const ProcessResult withSubfolder = runTabledoc({"document", (root / "holder").string()});
    EXPECT_EQ(withSubfolder.exitCode, 0);
    EXPECT_NE(withSubfolder.err.find(": the folder holds no dBase or Paradox table; -r also "
                                     "documents the tables in its subfolders\n"),
              std::string::npos)
        << withSubfolder.err;
    const ProcessResult empty = runTabledoc({"document", (root / "empty").string()});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.out, "");
    EXPECT_NE(empty.err.find("empty: the folder holds no dBase or Paradox table\n"),
              std::string::npos)
        << empty.err;
}

TEST_F(FolderTree, ANamedNonTableIsAnErrorAndTheOthersAreStillWritten)
{
    REQUIRE_PROGRAM();
    // Four operands that are not readable tables, then a good table, then the folder that holds
    // it.
    const ProcessResult result =
        runTabledoc({"document", at("CUSTOMER.DBT"), at("notes.txt"), at("pipe.dbf"),
                     at("missing.dbf"), at("CUSTOMER.DBF"), root.string()});
    EXPECT_EQ(result.exitCode, 1);
    // CUSTOMER.DBF is there twice, once for its own operand and once for the folder: a table
    // reached in two ways is not merged into one.
    EXPECT_EQ(result.out, windowDocument({at("CUSTOMER.DBF"), at("CUSTOMER.DBF")}));
    const std::vector<std::string> errors = linesOf(result.err);
    // Four and not five: pipe.dbf is an error when it is named, but is passed over when the folder
    // is searched.
    ASSERT_EQ(errors.size(), 4U) << result.err;
    const std::vector<std::string> failed = {at("CUSTOMER.DBT"), at("notes.txt"), at("pipe.dbf"),
                                             at("missing.dbf")};
    // One line for each, in the order of the arguments. The reason is left open, as only the path
    // in front of it is tested here.
    for (std::size_t i = 0; i < failed.size(); ++i)
        EXPECT_TRUE(errors[i].starts_with(ProgramName + ": " + failed[i] + ": ")) << errors[i];
}

TEST_F(FolderTree, ADamagedTableInAFolderIsReportedADanglingLinkPassedOver)
{
    REQUIRE_PROGRAM();
    // The name is that of a table and the content is not. Such a file is reported even when it was
    // found in a folder, unlike notes.txt.
    writeBytes(root / "broken.dbf", "not a table at all");
    fs::create_symlink("gone.dbf", root / "dangling.dbf");
    const ProcessResult result = runTabledoc({"document", "-f", "json", root.string()});
    EXPECT_EQ(result.exitCode, 1);
    const JsonValue json = JsonValue::parse(result.out);
    const std::vector<JsonValue>& tables = json["tables"].array();
    // Two entries: the link to a file that does not exist gives neither a table nor a failure.
    ASSERT_EQ(tables.size(), 2U);
    // The names are in byte order, in which capitals come before small letters: "CUSTOMER" is
    // before "broken".
    EXPECT_EQ(tables[0]["path"].string(), at("CUSTOMER.DBF"));
    EXPECT_EQ(tables[1]["path"].string(), at("broken.dbf"));
    EXPECT_FALSE(tables[1]["documented"].boolean());
    EXPECT_EQ(json["documented"].number(), 1);
    EXPECT_EQ(json["failed"].number(), 1);
    const std::vector<std::string> errors = linesOf(result.err);
    ASSERT_EQ(errors.size(), 1U);
    // The reason is taken from the JSON, so that both outputs are held to the same words.
    EXPECT_EQ(errors[0],
              ProgramName + ": " + at("broken.dbf") + ": " + tables[1]["error"]["reason"].string());
}

// The links of an index page, decoded into file names.
std::vector<std::string> linksOf(const std::string& index)
{
    std::vector<std::string> links;
    // The "./" is part of what is searched for, so it is cut from the names, and other kinds of
    // links in the page are not counted.
    const std::string start = "href=\"./";
    // There is no step in the loop's head because the body moves on past the start of each link it
    // finds; without that the same link would be found again.
    for (std::size_t at = index.find(start); at != std::string::npos; at = index.find(start, at)) {
        at += start.size();
        const std::size_t end = index.find('"', at);
        const std::string encoded = index.substr(at, end - at);
        std::string name;
        for (std::size_t i = 0; i < encoded.size(); ++i) {
            // A percent sign counts as an escape only with two characters after it. In
            // "caf%E9.dbf" the digits E9 give the single byte 233, and the index skips both of
            // them. The result is raw bytes, as a file name need not be UTF-8.
            if (encoded[i] == '%' && i + 2 < encoded.size()) {
                name += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                name += encoded[i];
            }
        }
        links.push_back(name);
    }
    return links;
}

TEST_F(FolderTree, SplitWritesOnePageATableAndAnIndexWhoseLinksResolve)
{
    REQUIRE_PROGRAM();
    // Two tables of one name, in two letter cases; a name that is not UTF-8; a name with
    // markup; a table that cannot be documented.
    copyInto(examples("CUSTOMER.DBF"), root / "sub", "customer.dbf");
    // The byte E9 is an e with an acute accent in Latin-1, but by itself it is not valid UTF-8.
    copyInto(examples("PERSONS7.DBF"), root, "caf\xE9.dbf");
    copyInto(examples("VARIOUS9.DBF"), root, "<b>&amp.dbf");
    writeBytes(root / "broken.dbf", "not a table <at> all");
    // Outside the tree that is documented, so the pages written by the first run are not part of
    // what the second one walks.
    const fs::path pages = dir.path() / "pages";

    const ProcessResult result =
        runTabledoc({"document", "-r", "--split", pages.string(), root.string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    // The broken table gives the one error line; the pages of the others are written all the same.
    EXPECT_EQ(linesOf(result.err).size(), 1U) << result.err;

    const std::string index = readBytes(pages / "index.html");
    EXPECT_NE(index.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(index.find("<body bgcolor=\"#C0C0C0\">"), std::string::npos);
    // Each ampersand is escaped, even one that already looks like the start of an entity: "&amp"
    // in the name becomes "&amp;amp". The raw name must not be in the page at all, or its tag
    // would take effect.
    EXPECT_NE(index.find("&lt;b&gt;&amp;amp.dbf"), std::string::npos);
    EXPECT_EQ(index.find("<b>&amp.dbf"), std::string::npos);
    EXPECT_NE(index.find("caf\xC3\xA9.dbf"), std::string::npos) << "shown decoded";
    // The failure and why, after the tables.
    const std::size_t failures = index.find("could not be documented");
    ASSERT_NE(failures, std::string::npos);
    EXPECT_GT(index.find(at("broken.dbf"), failures), failures);

    // In the order of the index, so that links[i] belongs to documented[i] in the loop below. The
    // byte order puts "<" before capitals and capitals before small letters.
    const std::vector<std::string> documented = {
        at("<b>&amp.dbf"),          at("CUSTOMER.DBF"),
        at("caf\xE9.dbf"),          at("folder.dbf/AREACODE.DB"),
        at("sub/PRODUCTS.DB"),      at("sub/customer.dbf"),
        at("sub/deeper/ORDERS.DBF")};
    const std::vector<std::string> links = linksOf(index);
    // Fatal, because the loop uses one index for both lists.
    ASSERT_EQ(links.size(), documented.size());
    std::set<std::string> folded;
    for (std::size_t i = 0; i < links.size(); ++i) {
        SCOPED_TRACE(links[i]);
        ASSERT_TRUE(fs::is_regular_file(pages / links[i]));
        // Each in the folder its table is in below the tree, linking back to the index.
        EXPECT_EQ(readBytes(pages / links[i]), filedPage(documented[i], pages, links[i]));
        // The page's folder mirrors the table's: root/sub/deeper/ORDERS.DBF gives a page in
        // sub/deeper. This also keeps tables with the same file name apart.
        EXPECT_EQ(fs::path(links[i]).parent_path(),
                  fs::path(documented[i]).lexically_relative(root).parent_path());
        std::string lower = links[i];
        // The lambda takes an unsigned char because std::tolower is undefined for a negative
        // value, which a byte such as E9 is where char is signed.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // insert() gives false when the lowered name is already in the set. On a file system that
        // ignores letter case, two such pages would be one file.
        EXPECT_TRUE(folded.insert(lower).second) << "two pages differ only in letter case";
    }
    // The page's name is the whole file name of the table with the format's ending added, so
    // CUSTOMER.DBF and a CUSTOMER.DB could not claim the same page.
    EXPECT_EQ(links[1], "CUSTOMER.DBF.html");
    EXPECT_EQ(links[2], "caf\xE9.dbf.html");
    EXPECT_EQ(links[6], "sub/deeper/ORDERS.DBF.html");
    // Nothing but the pages and the index; no temporary file left.
    std::size_t files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(pages))
        files += entry.is_regular_file() ? 1 : 0;
    // Seven pages and the index make eight files.
    EXPECT_EQ(files, links.size() + 1);

    // The same tables again, named the same.
    const ProcessResult again =
        runTabledoc({"document", "-r", "--split", pages.string(), root.string()});
    // The pages are already there now. They are to be replaced under their names, not written
    // beside the old ones under new names, so links kept from the first run still work.
    EXPECT_EQ(linksOf(readBytes(pages / "index.html")), links);
}

TEST_F(FolderTree, SplitPagesTakeTheFormat)
{
    REQUIRE_PROGRAM();
    const fs::path pages = dir.path() / "pages";
    const ProcessResult result =
        runTabledoc({"document", "-f", "json", "--split", pages.string(), root.string()});
    EXPECT_EQ(result.exitCode, 0);
    const std::vector<std::string> links = linksOf(readBytes(pages / "index.html"));
    // The pages take the ending of their format, while the index stays index.html whatever the
    // format is.
    ASSERT_EQ(links, std::vector<std::string>{"CUSTOMER.DBF.json"});
    expectAllDocumented("json", readBytes(pages / links[0]), {at("CUSTOMER.DBF")});
}

// One command line that must be refused, with the command whose help it is to be pointed to.
struct UsageCase
{
    std::vector<std::string> args;
    std::string hint; ///< the command named in the "Try ... --help" line
};

TEST(ExitStatus, UsageErrorsAreTwoWithAHintAndNoOutput)
{
    REQUIRE_PROGRAM();
    const std::string table = examples("CUSTOMER.DBF");
    // The cases cover a missing path, an unknown format, options without their value, two outputs
    // at once, a value for an option that takes none, and unknown or shortened options. In the
    // last two no command comes first, so the hint names the program alone.
    const std::vector<UsageCase> cases = {
        {{"document"}, ProgramName + " document"},
        {{"document", "--format", "pdf", table}, ProgramName + " document"},
        {{"document", "-f"}, ProgramName + " document"},
        {{"document", "-o"}, ProgramName + " document"},
        {{"document", "-o", "/tmp/a.html", "--split", "/tmp/pages", table},
         ProgramName + " document"},
        {{"document", "--recursive=yes", table}, ProgramName + " document"},
        {{"document", "-x", table}, ProgramName + " document"},
        {{"document", "--out", "/tmp/a.html", table}, ProgramName + " document"},
        {{"--bogus"}, ProgramName},
        {{table, "--frobnicate"}, ProgramName},
    };
    for (const UsageCase& usage : cases) {
        SCOPED_TRACE(usage.args.back());
        const ProcessResult result = runTabledoc(usage.args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        const std::vector<std::string> lines = linesOf(result.err);
        // Exactly two lines, the error and the hint; the usage text is not poured out after a
        // mistake.
        ASSERT_EQ(lines.size(), 2U) << result.err;
        EXPECT_TRUE(lines[0].starts_with(ProgramName + ": ")) << lines[0];
        EXPECT_EQ(lines[1], "Try '" + usage.hint + " --help' for more information.");
    }
}

TEST(ExitStatus, HelpAndVersion)
{
    REQUIRE_PROGRAM();
    // The short and the long form have to give the same help.
    for (const std::string& option : std::vector<std::string>{"--help", "-h"}) {
        const ProcessResult help = runTabledoc({option});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.err, "");
        // The window's usage first where there is one.
        const std::string documentUsage = ProgramName + " document [OPTION...] PATH...\n";
        // A build with the window lists it first and moves the document command to the second
        // line, behind "or:".
        EXPECT_TRUE(help.out.starts_with(ProgramHasWindow
                                             ? "Usage: tabledoc [FILE...]\n  or:  " + documentUsage
                                             : "Usage: " + documentUsage))
            << help.out;
        EXPECT_NE(help.out.find("See " + ProgramName + "(1) for more"), std::string::npos);
        EXPECT_NE(help.out.find("--password-file=FILE"), std::string::npos);
        EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
        // Keeps the help readable in a terminal 80 columns wide. The text is plain, so bytes may
        // be counted as columns.
        for (const std::string& line : linesOf(help.out))
            EXPECT_LE(line.size(), 80U) << line;
    }
    const ProcessResult documentHelp = runTabledoc({"document", "--help"});
    EXPECT_EQ(documentHelp.exitCode, 0);
    EXPECT_TRUE(
        documentHelp.out.starts_with("Usage: " + ProgramName + " document [OPTION...] PATH...\n"));
    // A command that is not there yet is not offered.
    EXPECT_EQ(documentHelp.out.find("update"), std::string::npos);

    const ProcessResult version = runTabledoc({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.starts_with(ProgramName + " ")) << version.out;
    // The search starts behind the program's name and the space after it. From there on nothing
    // but digits, dots and the line end may follow.
    EXPECT_EQ(version.out.find_first_not_of("0123456789.\n", ProgramName.size() + 1),
              std::string::npos)
        << version.out;
    // Two dots stand for a version of three numbers.
    EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '.'), 2) << version.out;
    EXPECT_EQ(linesOf(version.out).size(), 1U);
}

TEST(ExitStatus, AnOutputThatCannotBeWrittenIsTwoAndChangesNothing)
{
    REQUIRE_PROGRAM();
    TempDir dir;
    const std::string table = dir.file("CUSTOMER.DBF");
    copyInto(examples("CUSTOMER.DBF"), dir.path());
    // Kept to show afterwards that the table was not harmed when it was itself named as the
    // output.
    const std::string tableBytes = readBytes(table);
    // Opening a FIFO for writing waits for a reader, so a program that did not look at the kind of
    // file first would hang here.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    fs::create_directory(dir.path() / "folder");
    // A table's bytes under the name of a page: the refusal has to come from the content, as the
    // ending looks right.
    writeBytes(dir.path() / "looks-like-a-page.html", readBytes(examples("ORDERS.DBF")));
    writeBytes(dir.path() / "read-only.html", "kept");
    // Putting a new file in place of an old one needs rights on the folder, not on the file. The
    // file's own mode therefore has to be looked at for this target to be refused.
    fs::permissions(dir.path() / "read-only.html", fs::perms::owner_read);

    const std::vector<std::string> targets = {
        dir.file("missing/out.html"),
        table,
        dir.file("fifo"),
        dir.file("folder"),
        dir.file("looks-like-a-page.html"),
        dir.file("read-only.html"),
    };
    // The entries are counted before the runs and again after them; an equal count shows that no
    // new output and no temporary file was left.
    const std::size_t entries =
        static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path()), {}));
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        const ProcessResult result = runTabledoc({"document", "-o", target, table});
        EXPECT_EQ(result.exitCode, 2);
        // The message starts with the target and not with the table, also where the two are the
        // same file.
        EXPECT_TRUE(result.err.starts_with(ProgramName + ": " + target + ": ")) << result.err;
        EXPECT_EQ(linesOf(result.err).size(), 1U) << result.err;
    }
    EXPECT_EQ(readBytes(table), tableBytes);
    EXPECT_EQ(readBytes(dir.path() / "read-only.html"), "kept");
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path()), {})),
              entries);

    ProcessOptions full;
    // The Linux device /dev/full can be opened, but each write to it fails as if the disk were
    // full. This tests that a failed write is noticed and does not end in status 0.
    full.outputFile = "/dev/full";
    const ProcessResult result = runTabledoc({"document", table}, full);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, ProgramName + ": standard output: cannot be written\n");
}

TEST(ExitStatus, OneWhenATableFailsZeroWhenAllAreDocumented)
{
    REQUIRE_PROGRAM();
    EXPECT_EQ(runTabledoc({"document", examples("CUSTOMER.DBF")}).exitCode, 0);
    // A file that is no table makes the status 1 although the table before it was documented.
    EXPECT_EQ(runTabledoc({"document", examples("CUSTOMER.DBF"), examples("NOTES.md")}).exitCode,
              1);
    // A protected table without a password is a failed table, not a usage error.
    EXPECT_EQ(runTabledoc({"document", examples("SALARIES.DB")}).exitCode, 1);
}

TEST(Output, ReplacedInOneStepKeepingItsModeAndItsLink)
{
    REQUIRE_PROGRAM();
    TempDir dir;
    const std::string table = examples("CUSTOMER.DBF");
    const std::string real = dir.file("real.html");
    writeBytes(real, "an older dictionary");
    ::chmod(real.c_str(), 0640);
    // A relative link, which leads to real.html in its own folder.
    fs::create_symlink("real.html", dir.path() / "link.html");

    const ProcessResult result = runTabledoc({"document", "-o", dir.file("link.html"), table});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(readBytes(real), filedPage(table, dir.path()));
    // The output was named through the link. Its target has the new content and the link is still
    // a link, so the replacing was done on the real file.
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.html"));
    // The word struct is needed because the function stat has the same name. The empty braces set
    // the fields to zero.
    struct stat st
    {
    };
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    // The mask takes the permission bits and leaves out those for the kind of file. A file newly
    // made in the old one's place would have the default mode unless the old mode were carried
    // over.
    EXPECT_EQ(st.st_mode & 07777, 0640U);
    // The two entries are real.html and its link; a temporary file left behind would make a third.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 2);

    // A run with a failed table still writes the others.
    const ProcessResult partly = runTabledoc({"document", "-o", real, examples("NOTES.md"), table});
    EXPECT_EQ(partly.exitCode, 1);
    EXPECT_EQ(readBytes(real), filedPage(table, dir.path()));
}

TEST(Passwords, AProtectedTableWithAndWithoutThePasswordFile)
{
    REQUIRE_PROGRAM();
    TempDir dir;
    const std::string salaries = examples("SALARIES.DB");
    // Under a name that does not hold its password, so that the password can be looked for.
    const std::string secret = dir.file("guarded.db");
    copyInto(testTable("paradox/pxlib_secret.db"), dir.path(), "guarded.db");

    const ProcessResult without = runTabledoc({"document", salaries, examples("CUSTOMER.DBF")});
    EXPECT_EQ(without.exitCode, 1);
    // The page is the same as if the protected table had not been named; the failure shows in the
    // error and the status.
    EXPECT_EQ(without.out, windowDocument({examples("CUSTOMER.DBF")}));
    EXPECT_EQ(without.err, ProgramName + ": " + salaries +
                               ": the table is protected and no valid password was given\n");

    // Wrong ones first, in CR LF lines, an empty line among them; each table takes its own.
    const std::string file = dir.file("passwords.txt");
    writeBytes(file, "Wrong-One\r\n\r\nsecret\r\nAnother-Wrong\r\ntabledoc\r\n");
    for (const std::string& format : Formats) {
        SCOPED_TRACE(format);
        // Each table has to find its own password in the list: "tabledoc" opens SALARIES.DB and
        // "secret" the other one. Their order in the file differs from the order of the tables.
        const ProcessResult with =
            runTabledoc({"document", "-f", format, "--password-file=" + file, salaries, secret});
        EXPECT_EQ(with.exitCode, 0);
        EXPECT_EQ(with.err, "");
        expectAllDocumented(format, with.out, {salaries, secret}, {"tabledoc", "secret"});
        // Neither the wrong passwords nor a right one may show in the output. SALARIES.DB's
        // password is not looked for, as it is also the program's name.
        for (const std::string& password :
             std::vector<std::string>{"Wrong-One", "Another-Wrong", "secret"}) {
            // The JSON shows the table name pxlib kept in the header, "pxlib_secret".
            if (format != "json" || password != "secret") {
                EXPECT_EQ(with.out.find(password), std::string::npos) << password;
            }
            EXPECT_EQ(with.err.find(password), std::string::npos) << password;
        }
    }

    ProcessOptions input;
    input.input = "Wrong-One\nsecret\n";
    // The "-" stands for standard input. The list opens the first table and not the second, so one
    // page is written and the status is 1.
    const ProcessResult fromInput =
        runTabledoc({"document", "--password-file", "-", secret, salaries}, input);
    EXPECT_EQ(fromInput.exitCode, 1) << "SALARIES.DB's password is not among them";
    EXPECT_EQ(fromInput.out, windowDocument({secret}, {"secret"}));
    for (const std::string& password : std::vector<std::string>{"Wrong-One", "secret"}) {
        EXPECT_EQ(fromInput.out.find(password), std::string::npos) << password;
        EXPECT_EQ(fromInput.err.find(password), std::string::npos) << password;
    }
}

TEST(Passwords, NeverTakenFromAnArgumentNorRepeated)
{
    REQUIRE_PROGRAM();
    const std::string secret = testTable("paradox/pxlib_secret.db");
    // Three ways of typing a password on the command line: an option that does not exist, a
    // shortened name of one that does, and a short option with the word attached.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"document", "--password=Hidden-Word", secret},
             {"document", "--password-fil=Hidden-Word", secret},
             {"document", "-pHidden-Word", secret},
         }) {
        const ProcessResult result = runTabledoc(args);
        EXPECT_EQ(result.exitCode, 2);
        // An error message that quoted the whole argument would put the password on the screen or
        // into a log, so the refusal must leave the word out.
        EXPECT_EQ(result.err.find("Hidden-Word"), std::string::npos) << result.err;
    }
    const ProcessResult missing =
        runTabledoc({"document", "--password-file", "/nonexistent", secret});
    // A password file that cannot be read stops the run with status 2 before any table is written,
    // and does not count as a failed table.
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.out, "");
}

TEST(NoDisplay, RunsWithoutAnyDisplayAndLoadsNoPlugin)
{
    REQUIRE_PROGRAM();
    // Qt tells of every plugin it looks at on standard error with this set.
    ProcessOptions options;
    options.environment = {"QT_DEBUG_PLUGINS=1"};
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"document", "-r", "-f", "json", examplesDir().string(), "--password-file",
              "/dev/null"},
             {"--help"},
             {"--version"},
         }) {
        const ProcessResult result = runTabledoc(args, options);
        EXPECT_EQ(result.err.find("plugin"), std::string::npos) << result.err;
        // Some output must be there, or a program that did nothing would also pass the check
        // above.
        EXPECT_NE(result.out, "");
    }
}

TEST(FileNames, ANameThatIsNotUtf8WorksAndShowsDecoded)
{
    REQUIRE_PROGRAM();
    TempDir dir;
    // The literal is split in two because a hexadecimal escape takes in all the digits that
    // follow: in "\xE9es" the "e" would become part of the number.
    const fs::path folder = dir.path() / "donn\xE9"
                                         "es";
    copyInto(examples("CUSTOMER.DBF"), folder, "clients \xC0 Paris.dbf");
    // The same raw bytes as the file on disk; the display form is worked out by the helpers when
    // they compare.
    const std::string table = (folder / "clients \xC0 Paris.dbf").string();
    for (const std::string& format : Formats) {
        SCOPED_TRACE(format);
        const ProcessResult result = runTabledoc({"document", "-f", format, folder.string()});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        expectAllDocumented(format, result.out, {table});
    }
    const ProcessResult html = runTabledoc({"document", table});
    // The folder's byte E9 becomes C3 A9 and the file's byte C0 becomes C3 80, their UTF-8 forms.
    // The raw byte must then be gone from the page.
    EXPECT_NE(html.out.find("donn\xC3\xA9"
                            "es/clients \xC3\x80 Paris.dbf"),
              std::string::npos);
    EXPECT_EQ(html.out.find('\xE9'), std::string::npos);
}

/// The text with the first Alias cell and the first two field descriptions typed in, as
/// someone describing the tables by hand leaves it.
std::string describedByHand(std::string text)
{
    // The cells are told apart by their width: 50% for an Alias, 45% for a field's description.
    // The text must hold one empty cell of the first kind and two of the second, as replace()
    // throws when find() comes back without a place.
    const std::string alias = "<td width=\"50%\"></td>";
    text.replace(text.find(alias), alias.size(), "<td width=\"50%\">Customers</td>");
    const std::string field = "<td width=\"45%\"></td>";
    // Each round fills the first cell still empty: once the first field has its words it no longer
    // matches, and the second round reaches the next one. The second text has markup and a line
    // break in it, as typed text may.
    for (const char* words : {"The customer's number", "Name, <b>as billed</b>\r\nin full"})
        text.replace(text.find(field), field.size(),
                     "<td width=\"45%\">" + std::string(words) + "</td>");
    return text;
}

// The end of the refusal, behind the program's name and the path. For a page from
// describedByHand() the count is 3: one Alias and two fields.
std::string describedReason(const std::string& path, int count)
{
    return "holds " + std::to_string(count) + " descriptions; use '" + ProgramName + " update " +
           path + "' to bring it up to date, or --force to replace it";
}

TEST(Output, ADescribedDictionaryIsNeverReplacedWithoutForce)
{
    REQUIRE_PROGRAM();
    TempDir dir;
    const std::string table = examples("CUSTOMER.DBF");
    const std::string dictionary = dir.file("dictionary.html");
    ASSERT_EQ(runTabledoc({"document", "-o", dictionary, table}).exitCode, 0);
    // The untouched page, used both to make the described one and to tell whether a run has
    // replaced it.
    const std::string fresh = readBytes(dictionary);
    // Cells of nothing but blanks describe nothing: that dictionary is replaced as before.
    std::string blanks = fresh;
    // 21 is the length of the empty cell that is replaced. A space, a line break and a tab go into
    // it, none of which is a description.
    blanks.replace(blanks.find("<td width=\"45%\"></td>"), 21, "<td width=\"45%\"> \r\n\t</td>");
    writeBytes(dictionary, blanks);
    EXPECT_EQ(runTabledoc({"document", "-o", dictionary, table}).exitCode, 0);
    EXPECT_EQ(readBytes(dictionary), fresh);

    const std::string described = describedByHand(fresh);
    writeBytes(dictionary, described);
    fs::create_symlink("dictionary.html", dir.path() / "link.html");
    // The file is refused under its own name and through the link, and for each format, since
    // Markdown or JSON written over it would lose the descriptions just the same.
    for (const std::string& target : {dictionary, dir.file("link.html")}) {
        for (const std::string& format : Formats) {
            SCOPED_TRACE(target + " " + format);
            const ProcessResult refused =
                runTabledoc({"document", "-f", format, "-o", target, table});
            EXPECT_EQ(refused.exitCode, 2);
            // The message names the target as it was given, so in the second round it is the link
            // and not the file behind it.
            EXPECT_EQ(refused.err,
                      ProgramName + ": " + target + ": " + describedReason(target, 3) + "\n");
            EXPECT_EQ(readBytes(dictionary), described);
            EXPECT_EQ(folderEntries(dir.path()),
                      (std::vector<std::string>{"dictionary.html", "link.html"}));
        }
    }
    const ProcessResult forced = runTabledoc({"document", "--force", "-o", dictionary, table});
    EXPECT_EQ(forced.exitCode, 0);
    EXPECT_EQ(forced.err, "");
    // With --force the descriptions are gone: the page is made anew, not merged with the old one.
    EXPECT_EQ(readBytes(dictionary), fresh);
}

// A folder of pages from an earlier run of --split, to run again into.
class SplitAgain : public FolderTree
{
protected:
    void SetUp() override
    {
        // Has to come first, as it builds the tree that at("sub") points into.
        FolderTree::SetUp();
        pages = dir.path() / "pages";
        // Without -r only PRODUCTS.DB is taken; the table in sub/deeper gets no page, which keeps
        // the folder down to one page and the index.
        const ProcessResult first = runTabledoc({"document", "--split", pages.string(), at("sub")});
        ASSERT_EQ(first.exitCode, 0) << first.err;
        ASSERT_EQ(folderEntries(pages),
                  (std::vector<std::string>{"PRODUCTS.DB.html", "index.html"}));
        // The target of the links some tests make. It lies outside the folder of pages, so a
        // change in it would show that a link had been followed.
        writeBytes(dir.path() / "outside.txt", "the user's own file\n");
    }
    std::string page(const std::string& name) const { return (pages / name).string(); }
    // Repeats the run of SetUp() with more options. They go before the path, where an option's
    // value cannot be mistaken for a table.
    ProcessResult again(std::vector<std::string> options = {})
    {
        std::vector<std::string> args = {"document", "--split", pages.string()};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(at("sub"));
        return runTabledoc(args);
    }

    fs::path pages;
};

TEST_F(SplitAgain, ItsOwnPagesAndIndexInEveryFormatAndEmptyFilesAreReplaced)
{
    REQUIRE_PROGRAM();
    for (const std::string& format : Formats) {
        SCOPED_TRACE(format);
        // The second run meets a page of its own format, the first one the index left by the
        // format before. Neither may ask for --force.
        for (int run = 0; run < 2; ++run) {
            const ProcessResult result = again({"-f", format});
            EXPECT_EQ(result.exitCode, 0);
            EXPECT_EQ(result.err, "");
        }
    }
    // An empty file holds nothing that could be lost, so it is replaced like a page of the
    // program's own.
    writeBytes(pages / "index.html", "");
    writeBytes(pages / "PRODUCTS.DB.html", "");
    const ProcessResult result = again();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readBytes(pages / "PRODUCTS.DB.html"),
              filedPage(at("sub/PRODUCTS.DB"), pages, "PRODUCTS.DB.html"));
    EXPECT_NE(readBytes(pages / "index.html"), "");
}

TEST_F(SplitAgain, AFileOfTheUsersALinkOrADescribedPageIsRefusedUntilForced)
{
    REQUIRE_PROGRAM();
    const std::string ownPage = readBytes(pages / "PRODUCTS.DB.html");
    const std::string ownIndex = readBytes(pages / "index.html");
    // Each case spoils one file and gives the words of the refusal that follows.
    struct Case
    {
        std::string name; ///< the file in the folder that is the user's
        std::function<void(const fs::path&)> make;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"index.html", [](const fs::path& p) { writeBytes(p, "<html>My own index</html>\n"); },
         "is not a page or an index that tabledoc wrote; --force replaces it"},
        {"PRODUCTS.DB.html", [](const fs::path& p) { writeBytes(p, "notes on products\n"); },
         "is not a page or an index that tabledoc wrote; --force replaces it"},
        {"PRODUCTS.DB.html",
         [](const fs::path& p) {
             // The page has to go first, since create_symlink() fails when the name is taken.
             fs::remove(p);
             fs::create_symlink("../outside.txt", p);
         },
         "is a symbolic link, which tabledoc never follows; --force replaces the link itself"},
        {"index.html",
         [](const fs::path& p) {
             fs::remove(p);
             fs::create_symlink("../outside.txt", p);
         },
         "is a symbolic link, which tabledoc never follows; --force replaces the link itself"},
        {"PRODUCTS.DB.html",
         [&ownPage](const fs::path& p) { writeBytes(p, describedByHand(ownPage)); },
         describedReason(page("PRODUCTS.DB.html"), 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        writeBytes(pages / "PRODUCTS.DB.html", ownPage);
        // Removed before it is written, because writing to a link would go through it and change
        // outside.txt.
        fs::remove(pages / "index.html");
        writeBytes(pages / "index.html", ownIndex);
        c.make(pages / c.name);
        // An empty string stands for a link here. That is clear because the files the other cases
        // make all have content.
        const std::string before = fs::is_symlink(pages / c.name) ? "" : readBytes(pages / c.name);
        const ProcessResult refused = again();
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_EQ(refused.out, "");
        // One line about the one file that is in the way; the other one, being the program's own,
        // is not mentioned.
        EXPECT_EQ(refused.err, ProgramName + ": " + page(c.name) + ": " + c.reason + "\n");
        if (before.empty())
            EXPECT_TRUE(fs::is_symlink(pages / c.name));
        else
            EXPECT_EQ(readBytes(pages / c.name), before);
        // The link is refused, and the file it leads to is left alone, both here and after the
        // forced run below.
        EXPECT_EQ(readBytes(dir.path() / "outside.txt"), "the user's own file\n");
        EXPECT_EQ(folderEntries(pages),
                  (std::vector<std::string>{"PRODUCTS.DB.html", "index.html"}));

        const ProcessResult forced = again({"--force"});
        EXPECT_EQ(forced.exitCode, 0);
        EXPECT_EQ(forced.err, "");
        EXPECT_FALSE(fs::is_symlink(pages / c.name)) << "the link itself is replaced";
        // After --force the page is again what the first run wrote, whichever of the two files had
        // been spoiled.
        EXPECT_EQ(readBytes(pages / "PRODUCTS.DB.html"), ownPage);
        EXPECT_EQ(readBytes(dir.path() / "outside.txt"), "the user's own file\n");
    }
}

TEST(NoDisplay, TheWindowSaysItNeedsADesktopAndAMistypedCommandIsNamed)
{
    REQUIRE_WINDOW_PROGRAM();
    TempDir dir;
    copyInto(examples("CUSTOMER.DBF"), dir.path());
    // The full text expected wherever the arguments would open the window: none at all, a file, a
    // folder, or a file after "--".
    const std::string desktop = ProgramName +
                                ": the window needs a graphical desktop (neither DISPLAY "
                                "nor WAYLAND_DISPLAY is set); the commands document, update, "
                                "check, diff and export need none\n";
    const std::string hint = "Try '" + ProgramName + " --help' for more information.\n";
    struct Case
    {
        std::vector<std::string> args;
        std::string err;
    };
    // A first word that is neither a file nor a command is taken for a mistyped command. "Update"
    // shows that letter case counts, and CUSTOMER.DB that a path not resembling any command gets
    // no suggestion.
    const std::vector<Case> cases = {
        {{}, desktop},
        {{dir.file("CUSTOMER.DBF")}, desktop},
        {{dir.path().string()}, desktop},
        {{"--", dir.file("CUSTOMER.DBF")}, desktop},
        {{"docment", "tree"},
         ProgramName + ": 'docment' is neither a command nor a file; did you mean 'document'?\n" +
             hint},
        {{"docment", "-r", "tree"},
         ProgramName + ": 'docment' is neither a command nor a file; did you mean 'document'?\n" +
             hint},
        {{"chekc", "dictionary.html"},
         ProgramName + ": 'chekc' is neither a command nor a file; did you mean 'check'?\n" + hint},
        {{"Update"},
         ProgramName + ": 'Update' is neither a command nor a file; did you mean 'update'?\n" +
             hint},
        {{dir.file("CUSTOMER.DB")},
         ProgramName + ": '" + dir.file("CUSTOMER.DB") + "' is neither a command nor a file\n" +
             hint},
    };
    ProcessOptions options;
    // With this set, Qt would write about plugins on standard error. As that text is compared
    // whole below, the test also shows that the program gives its message before it looks for any.
    options.environment = {"QT_DEBUG_PLUGINS=1"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
        const ProcessResult result = runTabledoc(c.args, options);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
}

TEST(CommandsAlone, WithoutACommandTheUsageAndNoWindowWithOrWithoutADesktop)
{
    REQUIRE_PROGRAM();
    // With the window a lone path is a valid start, so the messages expected below hold just for a
    // build without it.
    if (ProgramHasWindow)
        GTEST_SKIP() << ProgramName << " has the window";
    TempDir dir;
    copyInto(examples("CUSTOMER.DBF"), dir.path());
    const std::string usage =
        "Usage: " + ProgramName + " document [OPTION...] PATH...\n" + "  or:  " + ProgramName +
        " update [OPTION...] DICTIONARY... [PATH...]\n" + "  or:  " + ProgramName +
        " check [OPTION...] DICTIONARY... [PATH...]\n" + "  or:  " + ProgramName +
        " diff [OPTION...] OLD NEW\n" + "  or:  " + ProgramName +
        " export [OPTION...] DICTIONARY...\n" + "  or:  " + ProgramName + " --help | --version\n";
    const std::string hint = "Try '" + ProgramName + " --help' for more information.\n";
    struct Case
    {
        std::vector<std::string> args;
        std::string err;
    };
    // Without arguments the usage comes on standard error with status 2, unlike --help. A table
    // that exists is still an unknown command here, and after "--" even "--help" is read as a
    // command's name.
    const std::vector<Case> cases = {
        {{}, usage + hint},
        {{dir.file("CUSTOMER.DBF")},
         ProgramName + ": unknown command '" + dir.file("CUSTOMER.DBF") +
             "'; the commands are document, update, check, diff and export\n" + hint},
        {{"docment", "tree"},
         ProgramName + ": unknown command 'docment'; did you mean 'document'?\n" + hint},
        {{"Check", "dictionary.html"},
         ProgramName + ": unknown command 'Check'; did you mean 'check'?\n" + hint},
        // "--" ends the options; a command must still follow it.
        {{"--"}, ProgramName + ": no command given\n" + hint},
        {{"--", "x"},
         ProgramName + ": unknown command 'x'; the commands are document, update, check, diff " +
             "and export\n" + hint},
        {{"--", "docment", "tree"},
         ProgramName + ": unknown command 'docment'; did you mean 'document'?\n" + hint},
        {{"--", "--help"},
         ProgramName + ": unknown command '--help'; the commands are document, update, check, " +
             "diff and export\n" + hint},
    };
    // The empty string stands for no setting. The second round names a display, which must make no
    // difference to a program without a window.
    for (const std::string display : {"", "DISPLAY=:0"}) {
        ProcessOptions options;
        if (!display.empty())
            options.environment = {display};
        for (const Case& c : cases) {
            SCOPED_TRACE(display + " " + (c.args.empty() ? "(none)" : c.args[0]));
            const ProcessResult result = runTabledoc(c.args, options);
            EXPECT_EQ(result.exitCode, 2);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, c.err);
        }
    }
}

TEST(Operands, AfterADoubleDashANameThatStartsWithADashIsAPath)
{
    REQUIRE_PROGRAM();
    TempDir dir;
    fs::copy_file(examples("CUSTOMER.DBF"), dir.path() / "-odd.dbf");
    ProcessOptions options;
    // The file is named from its own folder, because with a folder in front the name would no
    // longer start with a dash and would test nothing.
    options.workingFolder = dir.path().string();
    std::vector<std::vector<std::string>> forms = {{"document", "-q", "--", "-odd.dbf"}};
    // The program without the window takes "--" before the command too.
    if (!ProgramHasWindow)
        forms.push_back({"--", "document", "-q", "--", "-odd.dbf"});
    for (const std::vector<std::string>& args : forms) {
        SCOPED_TRACE(args.front());
        const ProcessResult result = runTabledoc(args, options);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        // The title shows the name as it was typed, dash included, so it was read as a path and
        // not as a group of short options.
        EXPECT_NE(result.out.find("<title>Table: -odd.dbf</title>"), std::string::npos)
            << result.out;
    }
}

} // namespace

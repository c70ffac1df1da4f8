// A dictionary kept beside a tree of tables for years, through the built program as a user
// and a CI job run it: its history compared with diff, in words, Markdown and JSON, and
// through git.
#include "CliTest.h"
#include "DbaseBuilder.h"
#include "JsonValue.h"

#include <cstdlib>

namespace {

namespace fs = std::filesystem;
using namespace tabledoc;
using namespace tabledoc::test;

struct Column
{
    std::string name;
    char type;
    std::uint8_t length;
    std::uint8_t decimals = 0;
};

// Writes a dBase III table of the columns, and its folder.
void writeTable(const fs::path& path, const std::vector<Column>& columns)
{
    DbaseBuilder builder(0x03);
    for (const Column& column : columns)
        builder.field(column.name, column.type, column.length, column.decimals);
    const std::vector<std::uint8_t> bytes = builder.bytes();
    writeBytes(path, std::string(bytes.begin(), bytes.end()));
}

const std::vector<Column> Customer = {
    {"CUSTNO", 'N', 6}, {"NAME", 'C', 30}, {"FAX", 'C', 15}, {"CITY", 'C', 20}};
const std::vector<Column> Orders = {{"ORDERNO", 'N', 8}, {"CUSTNO", 'N', 6}, {"TOTAL", 'N', 12, 2}};
const std::vector<Column> Items = {{"ITEMNO", 'N', 4}, {"PRODUCT", 'C', 30}};

ProcessResult runIn(const fs::path& folder, const std::vector<std::string>& args)
{
    ProcessOptions options;
    options.workingFolder = folder.string();
    return runTabledoc(args, options);
}

// Every empty field description of the text filled in with the field's name.
std::string describeFields(std::string text)
{
    const std::string empty = "<td width=\"45%\"></td>";
    for (std::size_t at = text.find(empty); at != std::string::npos; at = text.find(empty, at)) {
        const std::size_t nameEnd = text.rfind("</td>\r\n    <td width=\"15%\">", at);
        const std::size_t nameStart = text.rfind("<td width=\"15%\">", nameEnd) + 16;
        const std::string filled =
            "<td width=\"45%\">About " + text.substr(nameStart, nameEnd - nameStart) + "</td>";
        text.replace(at, empty.size(), filled);
        at += filled.size();
    }
    return text;
}

// The tables of an old application and the dictionary of them, every field described.
struct TableTree : ::testing::Test
{
    void SetUp() override
    {
        REQUIRE_PROGRAM();
        writeTable(root() / "data/CUSTOMER.DBF", Customer);
        writeTable(root() / "data/ORDERS.DBF", Orders);
        writeTable(root() / "data/sub/ITEMS.DBF", Items);
        fs::create_directories(root() / "docs");
        const ProcessResult documented =
            runIn(root(), {"document", "-r", "-o", "docs/dict.html", "data"});
        ASSERT_EQ(documented.exitCode, 0) << documented.err;
        writeBytes(dictionary(), describeFields(readBytes(dictionary())));
    }
    fs::path root() const { return dir.path() / "app"; }
    fs::path dictionary() const { return root() / "docs/dict.html"; }

    TempDir dir;
};

TEST_F(TableTree, diffTellsWhatChangedInTheTablesAndTheDescriptionsInThreeFormats)
{
    fs::copy_file(dictionary(), root() / "docs/old.html");
    const ProcessResult same = runIn(root(), {"diff", "docs/old.html", "docs/dict.html"});
    EXPECT_EQ(same.exitCode, 0) << same.err;
    EXPECT_EQ(same.out, "No table and no description differs (3 pages the same).\n");

    // A field goes, one comes, a description is rewritten, a table is added (the update gives
    // it its page).
    writeTable(root() / "data/CUSTOMER.DBF",
               {{"CUSTNO", 'N', 8}, {"NAME", 'C', 30}, {"CITY", 'C', 20}, {"EMAIL", 'C', 60}});
    writeTable(root() / "data/NEW.DBF", {{"ID", 'N', 4}});
    const ProcessResult updated = runIn(root(), {"update", "--drop-removed", "docs/dict.html"});
    ASSERT_EQ(updated.exitCode, 0) << updated.out << updated.err;
    std::string text = readBytes(dictionary());
    const std::string about = "About NAME";
    text.replace(text.find(about), about.size(), "The customer's <b>full</b> name");
    writeBytes(dictionary(), text);

    const ProcessResult words = runIn(root(), {"diff", "docs/old.html", "docs/dict.html"});
    EXPECT_EQ(words.exitCode, 1) << words.err;
    const std::vector<std::string> lines = linesOf(words.out);
    const std::vector<std::string> expected = {
        "../data/CUSTOMER.DBF:",
        "  field added: 0004 EMAIL: Character, size 0060, decimals 000",
        "  field removed: 0003 FAX: Character, size 0015, decimals 000; its description was:",
        "-----",
        "About FAX",
        "-----",
        "  field changed: CUSTNO: size 0006 → 0008",
        "  fields moved: CITY (0004 → 0003)",
        "  size of the registration: 0000000071 → 0000000118",
        "  the description of NAME changed from:",
        "-----",
        "About NAME",
        "-----",
        "  to:",
        "-----",
        "The customer's <b>full</b> name",
        "-----",
        "../data/NEW.DBF: table added, 1 field",
        "  field 0001 ID: Numeric, size 0004, decimals 000",
        "1 table added, 0 removed, 1 changed, 2 the same.",
    };
    EXPECT_EQ(lines, expected) << words.out;

    const ProcessResult markdown =
        runIn(root(), {"diff", "-f", "markdown", "docs/old.html", "docs/dict.html"});
    EXPECT_EQ(markdown.exitCode, 1);
    EXPECT_NE(markdown.out.find("## ../data/CUSTOMER.DBF: changed\n"), std::string::npos)
        << markdown.out;
    EXPECT_NE(markdown.out.find("- Field removed: **FAX** (Character, size 0015, decimals 000, "
                                "order 0003)\n\n  ```\n  About FAX\n  ```\n"),
              std::string::npos)
        << markdown.out;

    const ProcessResult json =
        runIn(root(), {"diff", "--format=json", "docs/old.html", "docs/dict.html"});
    EXPECT_EQ(json.exitCode, 1);
    const JsonValue parsed = JsonValue::parse(json.out);
    EXPECT_EQ(parsed["tables_changed"].number(), 1);
    EXPECT_EQ(parsed["tables_added"].number(), 1);
    const JsonValue& customer = parsed["tables"].array().at(0);
    EXPECT_EQ(customer["fields_removed"].array().at(0)["description"].string(), "About FAX");
    EXPECT_EQ(customer["descriptions"].array().at(0)["new"].string(),
              "The customer's <b>full</b> name");

    // The same through a map, from another machine's copy of the dictionary.
    std::string windows = readBytes(root() / "docs/old.html");
    for (std::size_t at = windows.find("../data/"); at != std::string::npos;
         at = windows.find("../data/", at))
        windows.replace(at, 8, "C:\\APP\\DATA\\");
    writeBytes(root() / "docs/windows.html", windows);
    const ProcessResult mapped = runIn(
        root(), {"diff", "--map", "C:\\app\\data=../data", "docs/windows.html", "docs/dict.html"});
    EXPECT_EQ(mapped.exitCode, 1);
    EXPECT_NE(mapped.out.find("1 table added, 0 removed, 1 changed, 2 the same.\n"),
              std::string::npos)
        << mapped.out;
}

TEST_F(TableTree, diffSaysWhatIsWrongWithItsArguments)
{
    const struct
    {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"diff", "docs/dict.html"}, ": no NEW given: name the dictionary to compare with\n"},
        {{"diff", "docs/dict.html", "docs/gone.html"},
         ": docs/gone.html: no such file or directory\n"},
        {{"diff", "-f", "yaml", "docs/dict.html", "docs/dict.html"},
         ": unknown format 'yaml'; the formats are text, markdown and json\n"},
        {{"diff", "--map", "C:\\APP", "docs/dict.html", "docs/dict.html"},
         ": --map 'C:\\APP' cannot be used: it has no '=' between FROM and TO (--map FROM=TO)\n"},
        {{"diff", "--textconv", "a", "b"}, ": --textconv takes one FILE\n"},
        {{"diff", "empty", "docs/dict.html"},
         ": empty: the folder holds no page file (.html) of a split dictionary\n"},
    };
    fs::create_directories(root() / "empty");
    for (const auto& c : cases) {
        const ProcessResult run = runIn(root(), c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args[1];
        EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), ProgramName + c.error) << c.args[1];
        EXPECT_EQ(run.out, "");
    }
}

// git, run in the repository folder with its settings kept to the repository's own.
ProcessResult git(const fs::path& repository, const std::vector<std::string>& args)
{
    ProcessOptions options;
    options.workingFolder = repository.string();
    options.environment = {"GIT_CONFIG_NOSYSTEM=1", "HOME=" + repository.string(),
                           "GIT_AUTHOR_NAME=A",     "GIT_AUTHOR_EMAIL=a@example.org",
                           "GIT_COMMITTER_NAME=A",  "GIT_COMMITTER_EMAIL=a@example.org",
                           "GIT_PAGER=cat",         "PAGER=cat"};
    ProcessResult result = runProcess("/usr/bin/git", args, options);
    EXPECT_EQ(result.exitCode, 0) << "git " << args.at(0) << ": " << result.err;
    return result;
}

TEST_F(TableTree, gitShowsADictionarysHistoryThroughTheDriver)
{
    if (!fs::exists("/usr/bin/git"))
        GTEST_SKIP() << "git is not installed";
    const fs::path repository = root();
    git(repository, {"init", "-q"});
    writeBytes(repository / ".gitattributes", "docs/dict.html diff=tabledoc\n");
    git(repository, {"add", "docs/dict.html", ".gitattributes"});
    git(repository, {"commit", "-q", "-m", "The dictionary"});

    std::string text = readBytes(dictionary());
    const std::string about = "About TOTAL";
    text.replace(text.find(about), about.size(), "What the order comes to, tax included");
    writeBytes(dictionary(), text);
    git(repository, {"commit", "-q", "-a", "-m", "TOTAL described"});

    // The two lines of setup the README gives, the program named by its full path.
    git(repository, {"config", "diff.tabledoc.textconv", Program + " diff --textconv"});
    const ProcessResult log = git(repository, {"log", "-p", "-1", "--format="});
    EXPECT_NE(log.out.find("\n-  field TOTAL Numeric 0012 002: About TOTAL\n"
                           "+  field TOTAL Numeric 0012 002: What the order comes to, tax "
                           "included\n"),
              std::string::npos)
        << log.out;
    EXPECT_EQ(log.out.find("<td"), std::string::npos) << "no HTML lines";

    git(repository, {"config", "--unset", "diff.tabledoc.textconv"});
    git(repository, {"config", "diff.tabledoc.command", Program + " diff"});
    const ProcessResult diff = git(repository, {"diff", "HEAD~1", "HEAD"});
    EXPECT_EQ(diff.out, "tabledoc diff a/docs/dict.html b/docs/dict.html\n"
                        "../data/ORDERS.DBF:\n"
                        "  the description of TOTAL changed from:\n"
                        "-----\nAbout TOTAL\n-----\n"
                        "  to:\n"
                        "-----\nWhat the order comes to, tax included\n-----\n"
                        "0 tables added, 0 removed, 1 changed, 2 the same.\n");
    // A dictionary that is new to the repository is compared with nothing.
    fs::copy_file(dictionary(), repository / "docs/copy.html");
    writeBytes(repository / ".gitattributes", "docs/*.html diff=tabledoc\n");
    git(repository, {"add", "docs/copy.html"});
    const ProcessResult fresh = git(repository, {"diff", "--cached", "--", "docs/copy.html"});
    EXPECT_NE(fresh.out.find("3 tables added, 0 removed, 0 changed, 0 the same.\n"),
              std::string::npos)
        << fresh.out;
}

} // namespace

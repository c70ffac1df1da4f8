// tabledoc update and tabledoc check through the built program, as a user and a CI job run
// them: document, describe, change the tables, check, update, check again.
#include "CliTest.h"
#include "Dictionary.h"
#include "JsonValue.h"

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace tabledoc;
using namespace tabledoc::test;

// Two folders are used as when: "before" holds the tables that get documented, "after" the same
// tables with their structure changed. Copying one over the other in the same folder plays the
// part of someone restructuring the tables.
fs::path changedTables(const char* when)
{
    return testTablesDir() / "dictionary" / when;
}

// Copies the entries directly inside from, without going into subfolders. A missing folder makes
// directory_iterator throw, so a wrong test path shows up as a failed test and not as an empty set
// of tables.
void copyTables(const fs::path& from, const fs::path& to)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(from))
        copyInto(entry.path(), to);
}

// Runs tabledoc in folder, where the dictionary's relative paths lead.
ProcessResult runIn(const TempDir& folder, const std::vector<std::string>& args,
                    const std::string& input = {})
{
    ProcessOptions options;
    // The dictionary names its tables as they were given to document, for example CUSTOMER.DBF
    // without a folder, so update and check find them from the folder the program runs in.
    options.workingFolder = folder.path().string();
    options.input = input;
    return runTabledoc(args, options);
}

// The text mixes a tag, an entity and a CR LF so that a description survives an update only if its
// HTML is carried over unparsed. Rewriting the markup, escaping the ampersand again or joining the
// two lines would each make the comparisons with this value fail.
std::string described(const std::string& field)
{
    return "What " + field + " holds, <b>in bold</b> &amp; more\r\nover two lines";
}

// What someone does after documenting: every cell filled in by typing into the file, the
// field descriptions with what each field is, the table's two cells with its name.
std::string fillIn(std::string text)
{
    const std::string empty = "<td width=\"45%\"></td>";
    // Searching again from at, which is moved past each filled cell, visits the empty cells in
    // file order. The names are read from the page's own markup with its CR LF and four-space
    // indent, so a change to how document lays out its rows breaks this search too.
    for (std::size_t at = text.find(empty); at != std::string::npos; at = text.find(empty, at)) {
        // The field's name is in the row above.
        const std::size_t nameEnd = text.rfind("</td>\r\n    <td width=\"15%\">", at);
        // The search runs backwards from the end of the name, so it meets the cell holding the
        // name and not the 15% cell that follows it. The added 16 is the length of the opening
        // tag, which leaves nameStart on the first letter of the name.
        const std::size_t nameStart = text.rfind("<td width=\"15%\">", nameEnd) + 16;
        const std::string name = text.substr(nameStart, nameEnd - nameStart);
        const std::string filled = "<td width=\"45%\">" + described(name) + "</td>";
        text.replace(at, empty.size(), filled);
        // Continues after the inserted cell, so the text just written is not searched again.
        at += filled.size();
    }
    const std::string cell = "<td width=\"50%\"></td>";
    // at can stay where it is here: the filled cell no longer matches the empty one, so the next
    // search moves on by itself. Both the Alias and the Description cell of a table have this
    // width and get the same words.
    for (std::size_t at = text.find(cell); at != std::string::npos; at = text.find(cell, at))
        text.replace(at, cell.size(), "<td width=\"50%\">filled in</td>");
    return text;
}

// Equal bytes do not show whether a file was left alone or rewritten with the same content. The
// tests compare this time as well where the program must not write at all.
fs::file_time_type modified(const fs::path& path)
{
    return fs::last_write_time(path);
}

struct Round : ::testing::Test
{
    void SetUp() override
    {
        REQUIRE_PROGRAM();
        copyTables(changedTables("before"), dir.path());
        // The order of the arguments is the order of the pages. Later tests depend on it: they
        // take CUSTOMER as the first page and ITEMS as the last.
        const ProcessResult documented =
            runIn(dir, {"document", "-o", "dict.html", "CUSTOMER.DBF", "ORDERS.DBF", "ITEMS.DBF"});
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // dictionary that was not made.
        ASSERT_EQ(documented.exitCode, 0) << documented.err;
        writeBytes(dictionary(), fillIn(readBytes(dictionary())));
    }
    fs::path dictionary() const { return dir.path() / "dict.html"; }

    TempDir dir;
};

TEST_F(Round, aDescribedDictionaryChecksTrueUntilItsTablesChange)
{
    const ProcessResult fresh = runIn(dir, {"check", "--require-descriptions", "dict.html"});
    EXPECT_EQ(fresh.exitCode, 0) << fresh.out << fresh.err;
    EXPECT_EQ(fresh.out, "CUSTOMER.DBF: 8 of 8 fields described\n"
                         "ORDERS.DBF: 4 of 4 fields described\n"
                         "ITEMS.DBF: 4 of 4 fields described\n"
                         "3 pages: 3 match their tables, 0 do not, 0 tables missing; 0 with "
                         "empty cells.\n");
    EXPECT_EQ(fresh.err, "");

    // From here the tables are newer than the dictionary while dict.html itself is unchanged, so
    // what differs between the two checks comes from the tables alone.
    copyTables(changedTables("after"), dir.path());
    const ProcessResult stale = runIn(dir, {"check", "dict.html"});
    EXPECT_EQ(stale.exitCode, 1);
    const std::vector<std::string> lines = linesOf(stale.out);
    // One line for each of the three pages and one for the summary. The assertion stops the test
    // before the indexing below could run past the end.
    ASSERT_EQ(lines.size(), 4u) << stale.out;
    // The count is over the fields the table has now: 8 less FAX plus EMAIL and ACTIVE makes 9. Of
    // the 8 descriptions, the one of FAX no longer counts, which leaves 7.
    EXPECT_EQ(lines[0], "CUSTOMER.DBF: does not match its table: 2 fields added (EMAIL, ACTIVE), "
                        "1 field removed (FAX), 3 fields changed (CUSTNO, NAME, ZIP), 2 fields "
                        "moved or renumbered (CITY, PHONE), size of the registration 0000000112 "
                        "→ 0000000167; 7 of 9 fields described");
    EXPECT_EQ(lines[1], "ORDERS.DBF: 4 of 4 fields described");
    // rfind with position 0 can match only at the start of the line, so this is a test for a
    // prefix and leaves the rest of the line open.
    EXPECT_EQ(lines[2].rfind("ITEMS.DBF: does not match its table: 4 fields moved", 0), 0u);
}

TEST_F(Round, theUpdateRefusesToDropADescriptionUntilToldAndThenLosesNoOther)
{
    copyTables(changedTables("after"), dir.path());
    const std::string before = readBytes(dictionary());
    // Taken after SetUp has written the filled-in dictionary, so any later difference is the work
    // of the update runs.
    const fs::file_time_type stamp = modified(dictionary());

    // Refused: nothing changes, the description to be lost is shown whole.
    const ProcessResult refused = runIn(dir, {"update", "dict.html"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.out.find("  removed: FAX, whose description was:\n-----\n" +
                               described("FAX") + "\n-----\n"),
              std::string::npos)
        << refused.out;
    EXPECT_EQ(refused.err, ProgramName +
                               ": dict.html: the update would drop 1 description of removed "
                               "fields, shown above; nothing was changed (--drop-removed drops "
                               "them)\n");
    EXPECT_EQ(readBytes(dictionary()), before);

    // A dry run with --drop-removed succeeds where the plain update was refused, yet its output is
    // the same and neither the bytes nor the file's time change.
    const ProcessResult dry = runIn(dir, {"update", "--dry-run", "--drop-removed", "dict.html"});
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_EQ(dry.out, refused.out);
    EXPECT_EQ(readBytes(dictionary()), before);
    EXPECT_EQ(modified(dictionary()), stamp);

    const ProcessResult updated = runIn(dir, {"update", "--drop-removed", "dict.html"});
    EXPECT_EQ(updated.exitCode, 0) << updated.err;
    // The refused, the dry and the real run print the same summary, so what someone reads before
    // agreeing to the loss is exactly what then happens.
    EXPECT_EQ(updated.out, refused.out);
    const doc::Dictionary after = doc::readDictionary(readBytes(dictionary()));
    ASSERT_EQ(after.pageCount(), 3u);
    // Counts the descriptions that were compared with their old text. Without the total, rows
    // missing from the rebuilt pages would go unnoticed, as the loop looks just at rows that are
    // there.
    std::size_t carried = 0;
    for (const doc::DictionaryPiece& piece : after.pieces) {
        EXPECT_EQ(piece.page.alias, "filled in");
        for (const doc::ReadField& row : piece.page.fields) {
            const bool isNew = row.name == "EMAIL" || row.name == "ACTIVE";
            // A new field must come with an empty cell, and every other field must have its own
            // description, looked up by name. A description that slid to a neighbouring row when
            // fields moved would fail here.
            EXPECT_EQ(row.description, isNew ? "" : described(row.name)) << row.name;
            carried += isNew ? 0 : 1;
        }
    }
    // CUSTOMER has 9 rows of which 2 are new, so 7 carry a description; ORDERS and ITEMS carry 4
    // each, 15 in total.
    EXPECT_EQ(carried, 7u + 4u + 4u);

    // True to its tables again; one more update finds nothing to do and writes nothing.
    EXPECT_EQ(runIn(dir, {"check", "dict.html"}).exitCode, 0);
    // The plain check above passes although EMAIL and ACTIVE are undescribed: empty cells make the
    // check fail only when --require-descriptions asks for it.
    const ProcessResult incomplete = runIn(dir, {"check", "--require-descriptions", "dict.html"});
    EXPECT_EQ(incomplete.exitCode, 1);
    EXPECT_NE(incomplete.out.find("CUSTOMER.DBF: 7 of 9 fields described\n"), std::string::npos);
    const std::string updatedText = readBytes(dictionary());
    const fs::file_time_type updatedStamp = modified(dictionary());
    // No --drop-removed is needed now, since FAX is no longer on the page and nothing is left to
    // lose.
    const ProcessResult again = runIn(dir, {"update", "dict.html"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_NE(again.out.find("Nothing changes.\n"), std::string::npos);
    EXPECT_EQ(readBytes(dictionary()), updatedText);
    EXPECT_EQ(modified(dictionary()), updatedStamp);
}

TEST_F(Round, noUpdateWhoseSummaryCannotBeWrittenForItAloneShowsWhatIsDropped)
{
    copyTables(changedTables("after"), dir.path());
    const std::string before = readBytes(dictionary());
    ProcessOptions full;
    full.workingFolder = dir.path().string();
    // On Linux every write to this device fails as if the disk were full. The summary is the one
    // place where a dropped description is still shown, so the dictionary must stay as it was when
    // the summary cannot be written.
    full.outputFile = "/dev/full";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"update", "--drop-removed", "dict.html"},
          std::vector<std::string>{"update", "dict.html"}}) {
        SCOPED_TRACE(args[1]);
        const ProcessResult run = runTabledoc(args, full);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_EQ(readBytes(dictionary()), before);
        // The exact list of names also proves that the failed run leaves no temporary file beside
        // the dictionary.
        EXPECT_EQ(folderEntries(dir.path()),
                  (std::vector<std::string>{"CUSTOMER.DBF", "CUSTOMER.DBT", "ITEMS.DBF",
                                            "ORDERS.DBF", "dict.html"}));
    }
    // The loop accepts any failing status, because one of its two runs would be refused anyway.
    // This run had leave to drop, so its status and message come from the failed output.
    const ProcessResult dropping = runTabledoc({"update", "--drop-removed", "dict.html"}, full);
    EXPECT_EQ(dropping.exitCode, 2);
    EXPECT_EQ(dropping.err, ProgramName +
                                ": dict.html: not updated: what the update changes could not "
                                "be written to standard output\n");
}

TEST_F(Round, aPageWhoseTableIsGoneStaysAndTheOthersAreUpdated)
{
    copyTables(changedTables("after"), dir.path());
    // The removal has to follow the copy, because the "after" folder has an ITEMS.DBF too and
    // would bring it back.
    fs::remove(dir.path() / "ITEMS.DBF");
    const std::string itemsPage = [&] {
        const doc::Dictionary d = doc::readDictionary(readBytes(dictionary()));
        // The page's text is copied into a string of its own because d is destroyed when the
        // lambda returns.
        return std::string(d.textOf(d.pieces.back()));
    }();
    const ProcessResult run = runIn(dir, {"update", "--drop-removed", "dict.html"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, ProgramName + ": ITEMS.DBF: no such file\n");
    EXPECT_NE(run.out.find("ITEMS.DBF: table missing, its page stays as it is: no such file "
                           "(--drop-missing takes it out)\n"),
              std::string::npos);
    const std::string text = readBytes(dictionary());
    EXPECT_NE(text.find("EMAIL"), std::string::npos) << "the other pages are updated";
    // The page is compared from the end of the file, since the rebuilt pages before it may have
    // another length and shift its offset. Were the file shorter than the page, the subtraction
    // would wrap and substr would throw, which fails the test as well.
    EXPECT_EQ(text.substr(text.size() - itemsPage.size()), itemsPage);

    // The other two pages match their tables again, so the exit status of 1 comes from the missing
    // table.
    const ProcessResult check = runIn(dir, {"check", "dict.html"});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE(check.out.find("ITEMS.DBF: table missing (no such file); 4 of 4 fields "
                             "described\n"),
              std::string::npos)
        << check.out;
}

TEST_F(Round, checkWritesJsonForScripts)
{
    copyTables(changedTables("after"), dir.path());
    const ProcessResult run = runIn(dir, {"check", "--format", "json", "dict.html"});
    EXPECT_EQ(run.exitCode, 1);
    const JsonValue json = JsonValue::parse(run.out);
    // The whole list is compared, so a key that is added, dropped or moved fails the test and has
    // to be changed here on purpose.
    EXPECT_EQ(json.keys(), (std::vector<std::string>{
                               "format_version", "matches", "complete", "pages", "no_page",
                               "not_pages", "broken_pages", "not_utf8", "not_utf8_lines"}));
    EXPECT_EQ(json["format_version"].number(), 2);
    EXPECT_FALSE(json["matches"].boolean());
    const JsonValue& customer = json["pages"].array().at(0);
    EXPECT_EQ(customer.keys(), (std::vector<std::string>{
                                   "path", "file", "line", "state", "error", "fields", "described",
                                   "undescribed", "alias_empty", "description_empty", "added",
                                   "removed", "changed", "record_size", "same_table_as", "found",
                                   "moved_to", "rename_suggestions", "parents_without_page"}));
    EXPECT_EQ(customer["path"].string(), "CUSTOMER.DBF");
    EXPECT_EQ(customer["state"].string(), "differs");
    EXPECT_TRUE(customer["error"].isNull());
    EXPECT_EQ(customer["fields"].number(), 9);
    EXPECT_EQ(customer["described"].number(), 7);
    // Index 1 follows EMAIL: the two new fields are listed in the order in which the text output
    // names them as added.
    EXPECT_EQ(customer["undescribed"].array().at(1).string(), "ACTIVE");
    // The description holds quotes-free HTML and a CR LF, which JSON has to escape; after parsing
    // it must again equal the bytes that were typed into the page.
    EXPECT_EQ(customer["removed"].array().at(0)["description"].string(), described("FAX"));
    const JsonValue& zip = customer["changed"].array().at(2);
    EXPECT_EQ(zip["name"].string(), "ZIP");
    EXPECT_EQ(zip["page"]["type"].string(), "Character");
    EXPECT_EQ(zip["table"]["type"].string(), "Numeric");
    // Numbers, not the zero-padded text of the page.
    EXPECT_EQ(customer["record_size"]["page"].number(), 112);
    EXPECT_EQ(customer["record_size"]["table"].number(), 167);
    EXPECT_TRUE(customer["same_table_as"].isNull());
    EXPECT_EQ(json["pages"].array().at(1)["state"].string(), "matches");
}

TEST(DictionaryCommands, sayWhatIsWrongWithTheirArgumentsAndTheirDictionary)
{
    REQUIRE_PROGRAM();
    TempDir dir;
    writeBytes(dir.path() / "notes.html", "<html><body>No page here.</body></html>\r\n");
    fs::create_directory(dir.path() / "folder.html");
    // Opening a FIFO for reading blocks until something opens it for writing, and nothing here
    // does. The program has to recognise it by its file type first, or this test would hang.
    ASSERT_EQ(::mkfifo((dir.path() / "fifo.html").c_str(), 0600), 0);
    struct Case
    {
        std::vector<std::string> args;
        std::string firstLine;
    };
    // The second case names b.html, which is not created, after notes.html: the first line of the
    // error must be about the first argument. An empty firstLine, as in the last case, leaves the
    // wording open and checks just the status and the empty output.
    const std::vector<Case> cases = {
        {{"update"},
         ProgramName + ": no DICTIONARY given: name the HTML file of the dictionary, "
                       "or the folder that --split wrote"},
        {{"check", "notes.html", "b.html"},
         ProgramName + ": notes.html: holds no page of a table that tabledoc can read"},
        {{"update", "--rename", "T.DBF:A", "notes.html"},
         ProgramName + ": --rename takes TABLE:OLD=NEW, not 'T.DBF:A'"},
        {{"check", "--format", "xml", "notes.html"},
         ProgramName + ": unknown format 'xml'; the formats are text and json"},
        {{"update", "--drop", "notes.html"}, ProgramName + ": unrecognized option '--drop'"},
        {{"check", "missing.html"}, ProgramName + ": missing.html: no such file or directory"},
        {{"update", "folder.html"},
         ProgramName + ": folder.html: the folder holds no page file (.html) of a split "
                       "dictionary"},
        {{"check", "fifo.html"},
         ProgramName + ": fifo.html: it is a FIFO (named pipe), not a dictionary file"},
        {{"check", "notes.html"},
         ProgramName + ": notes.html: holds no page of a table that tabledoc can read"},
        {{"update", "--password-file", "nowhere", "notes.html"}, ""},
    };
    for (const Case& c : cases) {
        const ProcessResult run = runIn(dir, c.args);
        // Status 2 stands for a run that could not do its work, apart from the 1 that the tests
        // above expect when a dictionary and its tables disagree.
        EXPECT_EQ(run.exitCode, 2) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(run.out, "");
        if (!c.firstLine.empty()) {
            EXPECT_EQ(linesOf(run.err).at(0), c.firstLine);
        }
    }
}

TEST(DictionaryCommands, aProtectedTableIsReadWithThePasswordFile)
{
    REQUIRE_PROGRAM();
    TempDir dir;
    copyInto(examplesDir() / "SALARIES.DB", dir.path());
    const ProcessResult documented = runIn(
        dir, {"document", "--password-file", "-", "-o", "dict.html", "SALARIES.DB"}, "tabledoc\n");
    ASSERT_EQ(documented.exitCode, 0) << documented.err;
    // The "-" makes the program read the password from standard input, and each run is a process
    // with its own input, so it has to be given again.
    EXPECT_EQ(runIn(dir, {"check", "--password-file", "-", "dict.html"}, "tabledoc\n").exitCode, 0);
    const ProcessResult locked = runIn(dir, {"check", "dict.html"});
    // A table that cannot be opened counts as missing and gives status 1, not 2. The text is
    // matched up to the bracket, which leaves the reason inside it open.
    EXPECT_EQ(locked.exitCode, 1);
    EXPECT_NE(locked.out.find("SALARIES.DB: table missing ("), std::string::npos) << locked.out;
}

TEST(DictionaryCommands, anUpToDateSingleByteDictionaryIsLeftAsItIs)
{
    REQUIRE_PROGRAM();
    TempDir dir;
    copyInto(fixturesDir() / "olemb__dbfread" / "people.dbf", dir.path());
    const ProcessResult documented = runIn(dir, {"document", "-o", "dict.html", "people.dbf"});
    ASSERT_EQ(documented.exitCode, 0);
    // As the old tool would have saved it: no charset line, a note in Windows-1252.
    std::string text = readBytes(dir.path() / "dict.html");
    // 28 is the length of a utf-8 charset line: 4 blanks, 22 characters of tag and the CR LF.
    // Taking out the whole line leaves the rest of the head as it was written.
    text.erase(text.find("    <meta charset"), 28);
    // E9 followed by a blank is not valid UTF-8, so the file can be read as a single-byte text
    // only. Converting it on the way through would change this byte and fail the comparison below.
    text = "Caf\xE9 notes\r\n" + text;
    writeBytes(dir.path() / "dict.html", text);
    const ProcessResult run = runIn(dir, {"update", "dict.html"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readBytes(dir.path() / "dict.html"), text);
}

TEST(DictionaryCommands, aReadOnlyDictionaryIsNotReplaced)
{
    REQUIRE_PROGRAM();
    TempDir dir;
    copyInto(fixturesDir() / "olemb__dbfread" / "people.dbf", dir.path());
    ASSERT_EQ(runIn(dir, {"document", "-o", "dict.html", "people.dbf"}).exitCode, 0);
    std::string text = readBytes(dir.path() / "dict.html");
    // A field the table does not have, without a description: the update would drop the row.
    text.replace(text.find("BIRTHDATE"), 9, "BORN");
    writeBytes(dir.path() / "dict.html", text);
    ::chmod((dir.path() / "dict.html").c_str(), 0444);
    // The folder is still writable, so a new file could be renamed over the dictionary whatever
    // its own mode says. Status 2 sets this failure apart from the 1 for a description that would
    // be lost; the renamed row has none.
    const ProcessResult run = runIn(dir, {"update", "dict.html"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(linesOf(run.err).at(0).rfind(ProgramName + ": dict.html: ", 0), 0u) << run.err;
    EXPECT_EQ(readBytes(dir.path() / "dict.html"), text);
}

TEST(DictionaryCommands, helpTellsTheirOptionsAndExitStatus)
{
    REQUIRE_PROGRAM();
    const ProcessResult update = runTabledoc({"update", "--help"});
    EXPECT_EQ(update.exitCode, 0);
    EXPECT_EQ(linesOf(update.out).at(0),
              "Usage: " + ProgramName + " update [OPTION...] DICTIONARY... [PATH...]");
    for (const char* option :
         {"--dry-run", "--drop-removed", "--drop-missing", "--rename=TABLE:OLD=NEW",
          "--map=FROM=TO", "--recursive", "--password-file=FILE"})
        EXPECT_NE(update.out.find(option), std::string::npos) << option;
    EXPECT_NE(update.out.find(" 1  if it would drop a removed field's description"),
              std::string::npos);
    const ProcessResult check = runTabledoc({"check", "--help"});
    for (const char* option : {"--require-descriptions", "--format=FORMAT", "--password-file=FILE"})
        EXPECT_NE(check.out.find(option), std::string::npos) << option;
    for (const ProcessResult* help : {&update, &check}) {
        // Keeps the help of both commands within the 80 columns of a common terminal.
        for (const std::string& line : linesOf(help->out))
            EXPECT_LE(line.size(), 80U) << line;
    }
    const ProcessResult program = runTabledoc({"--help"});
    EXPECT_NE(program.out.find("  update     rebuild a dictionary from its tables"),
              std::string::npos)
        << program.out;
    EXPECT_NE(program.out.find("  check      tell whether a dictionary matches"),
              std::string::npos);
}

} // namespace

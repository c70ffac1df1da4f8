// A dictionary kept beside a tree of tables for years, through the built program as a user
// and a CI job run it: moved with its tables and checked from elsewhere, mapped from another
// machine, following tables that come, go, move and rename fields, split into a folder of
// pages, and its history compared with diff and through git.
#include "CliTest.h"
#include "DbaseBuilder.h"
#include "Dictionary.h"
#include "JsonValue.h"

#include <cstdlib>

namespace {

namespace fs = std::filesystem;
using namespace tabledoc;
using namespace tabledoc::test;

// One field of a table to be written. The lists in this file give name, type and length, and name
// decimals only where there are some, as for TOTAL, which is 12 wide with 2 decimals.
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
    // Fields alone are given to the builder, no records: the tests compare structures and
    // descriptions, never data. Calling this again on a path that exists is how a test changes a
    // table's structure.
    DbaseBuilder builder(0x03);
    for (const Column& column : columns)
        builder.field(column.name, column.type, column.length, column.decimals);
    const std::vector<std::uint8_t> bytes = builder.bytes();
    writeBytes(path, std::string(bytes.begin(), bytes.end()));
}

// Several tests lean on these exact values. The widths 6, 30, 15 and 20 add up to the 71 that the
// diff test expects as the old registration size, and FAX stands third, where the rename test
// looks for its successor. Tests also edit a description by searching for "About NAME", "About
// TOTAL" or "About CITY", so those names must stay unique among the three tables. CUSTNO is not:
// it is in ORDERS too.
const std::vector<Column> Customer = {
    {"CUSTNO", 'N', 6}, {"NAME", 'C', 30}, {"FAX", 'C', 15}, {"CITY", 'C', 20}};
const std::vector<Column> Orders = {{"ORDERNO", 'N', 8}, {"CUSTNO", 'N', 6}, {"TOTAL", 'N', 12, 2}};
const std::vector<Column> Items = {{"ITEMNO", 'N', 4}, {"PRODUCT", 'C', 30}};

// Relative paths in args are meant from this folder, so the same dictionary can be checked from
// its own root, from above it or from "/" just by changing the first argument.
ProcessResult runIn(const fs::path& folder, const std::vector<std::string>& args)
{
    ProcessOptions options;
    options.workingFolder = folder.string();
    return runTabledoc(args, options);
}

// Every empty field description of the text filled in with the field's name.
std::string describeFields(std::string text)
{
    // The cell that stands for a description not yet written. It has to match the program's markup
    // byte for byte: if the width or the quoting changes there, the loop finds nothing, the text
    // comes back as it was, and the tests expecting "About ..." fail.
    const std::string empty = "<td width=\"45%\"></td>";
    for (std::size_t at = text.find(empty); at != std::string::npos; at = text.find(empty, at)) {
        // Searches backwards from the empty cell for the nearest place where one 15% cell ends and
        // another begins. The name is the first cell of that pair. The CRLF and the four spaces
        // belong to the match.
        const std::size_t nameEnd = text.rfind("</td>\r\n    <td width=\"15%\">", at);
        // The 16 is the length of the opening tag just searched for, so this is where the name
        // itself starts. For the row of FAX the range up to nameEnd holds "FAX", and the cell
        // becomes "About FAX".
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
        // Stands before anything that runs the program. The fixture is built anew for each test,
        // so no test sees tables or dictionaries that another one changed.
        REQUIRE_PROGRAM();
        writeTable(root() / "data/CUSTOMER.DBF", Customer);
        writeTable(root() / "data/ORDERS.DBF", Orders);
        writeTable(root() / "data/sub/ITEMS.DBF", Items);
        // The folder is made before the program is asked to write docs/dict.html into it.
        fs::create_directories(root() / "docs");
        // With -o the paths in the dictionary are taken from its own folder, so a page is named
        // "../data/CUSTOMER.DBF", not "data/CUSTOMER.DBF". The pages come in the order CUSTOMER,
        // ORDERS, sub/ITEMS, and tests pick them by that index from pieces.
        const ProcessResult documented =
            runIn(root(), {"document", "-r", "-o", "docs/dict.html", "data"});
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // dictionary.
        ASSERT_EQ(documented.exitCode, 0) << documented.err;
        // Fills in the field descriptions only. Alias and Description of each table stay empty,
        // which is why the check reports "4 of 4 fields described; Alias empty; Description
        // empty".
        writeBytes(dictionary(), describeFields(readBytes(dictionary())));
    }
    // One level below the temporary folder, so a test can rename the whole tree or put a file
    // outside it and still have everything removed with dir.
    fs::path root() const { return dir.path() / "app"; }
    fs::path dictionary() const { return root() / "docs/dict.html"; }

    TempDir dir;
};

// Replaces every place the text holds from with to.
std::string replacedAll(std::string text, const std::string& from, const std::string& to)
{
    // The text from must not be empty, since an empty search matches at every position and the
    // loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        // Stepping over the inserted text matters when it holds the searched one. The map test
        // turns "data/ORDERS.DBF" into "/home/old/app/data/ORDERS.DBF"; searching again from the
        // old position would find the same words inside the new path and lengthen it forever.
        at += to.size();
    }
    return text;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(TableTree, aDictionaryMovedWithItsTablesIsCheckedFromAnyFolder)
{
    const ProcessResult here = runIn(root(), {"check", "docs/dict.html"});
    EXPECT_EQ(here.exitCode, 0) << here.out << here.err;
    EXPECT_EQ(linesOf(here.out).front(),
              "../data/CUSTOMER.DBF: 4 of 4 fields described; Alias empty; Description empty");

    // From here on root() and dictionary() name a folder that is gone, so the rest of the test
    // spells out the moved paths.
    fs::rename(root(), dir.path() / "moved");
    const ProcessResult moved = runIn(dir.path(), {"check", "moved/docs/dict.html"});
    EXPECT_EQ(moved.exitCode, 0) << moved.out << moved.err;
    // The output is the same to the byte because tables are reported by the paths the dictionary
    // holds, not by where the check was started.
    EXPECT_EQ(moved.out, here.out);
    // An absolute path from a folder unrelated to the tree: only the dictionary's own place can
    // lead to the tables.
    const ProcessResult far = runIn("/", {"check", (dir.path() / "moved/docs/dict.html").string()});
    EXPECT_EQ(far.exitCode, 0) << far.out << far.err;

    // A dictionary written before, its paths from the folder it was made in: found from there,
    // and said so.
    const ProcessResult old = runIn(dir.path() / "moved", {"document", "-r", "data"});
    // Without -o the dictionary went to standard output with paths such as "data/CUSTOMER.DBF".
    // Saved in docs, that path would mean docs/data/CUSTOMER.DBF, which does not exist, so the
    // check has to fall back to the current folder. Its fields were never filled in, hence 0 of 4
    // described below.
    writeBytes(dir.path() / "moved/docs/old.html", old.out);
    const ProcessResult fromHere = runIn(dir.path() / "moved", {"check", "docs/old.html"});
    EXPECT_EQ(fromHere.exitCode, 0) << fromHere.out << fromHere.err;
    EXPECT_EQ(linesOf(fromHere.out).front(),
              "data/CUSTOMER.DBF: 0 of 4 fields described; Alias empty; Description empty; taken "
              "from the current folder, not from the dictionary's");
}

TEST_F(TableTree, aDictionaryOfAnotherMachineIsCheckedThroughMaps)
{
    std::string text = runIn(root(), {"document", "data/CUSTOMER.DBF", "data/ORDERS.DBF"}).out;
    // Changes the separators and the letter case of the file name as well as the folder, so that
    // the check must both map the path and find customer.dbf as CUSTOMER.DBF.
    text = replacedAll(text, "data/CUSTOMER.DBF", "C:\\APP\\DATA\\customer.dbf");
    text = replacedAll(text, "data/ORDERS.DBF", "/home/old/app/data/ORDERS.DBF");
    writeBytes(root() / "docs/windows.html", text);

    const ProcessResult unmapped = runIn(root(), {"check", "docs/windows.html"});
    EXPECT_EQ(unmapped.exitCode, 1);
    EXPECT_TRUE(contains(unmapped.out,
                         "C:\\APP\\DATA\\customer.dbf: table missing (no such file (a path of a "
                         "DOS or Windows machine: --map 'FROM=TO' tells where its tables are "
                         "here)); "))
        << unmapped.out;

    // The first map gives FROM in lower case against C:\APP\DATA in the dictionary, and a relative
    // TO; the second has an absolute one. Each page needs its own map, so status 0 shows that both
    // were applied.
    const ProcessResult mapped =
        runIn(root(), {"check", "--map", "c:\\app\\data=data", "--map",
                       "/home/old/app/data=" + (root() / "data").string(), "docs/windows.html"});
    EXPECT_EQ(mapped.exitCode, 0) << mapped.out << mapped.err;
    const std::vector<std::string> lines = linesOf(mapped.out);
    // One line for each of the two pages and one more after them. ITEMS.DBF is not reported as
    // lacking a page, because this dictionary has no page from data/sub and so does not cover that
    // folder.
    ASSERT_EQ(lines.size(), 3U) << mapped.out;
    EXPECT_EQ(lines[0], "C:\\APP\\DATA\\customer.dbf: 0 of 4 fields described; Alias empty; "
                        "Description empty; mapped by --map 'c:\\app\\data=data', found as " +
                            (root() / "data/CUSTOMER.DBF").string() + " in another letter case");
    // Only the start is compared; what follows --map holds the path of the temporary folder.
    EXPECT_TRUE(contains(lines[1], "/home/old/app/data/ORDERS.DBF: 0 of 3 fields described; "
                                   "Alias empty; Description empty; mapped by --map"))
        << lines[1];
}

TEST_F(TableTree, aNewTableFailsTheCheckIsAddedByTheUpdateOrLeftOut)
{
    writeTable(root() / "data/NEW.DBF", {{"ID", 'N', 4}});
    writeTable(root() / "data/TMP1.DBF", {{"X", 'C', 1}});
    const ProcessResult found = runIn(root(), {"check", "docs/dict.html"});
    EXPECT_EQ(found.exitCode, 1);
    EXPECT_TRUE(contains(found.out, "no page: ../data/NEW.DBF\nno page: ../data/TMP1.DBF\n"))
        << found.out;
    EXPECT_TRUE(contains(found.out, "; 2 tables without a page.\n")) << found.out;

    // Scratch tables left out, as a .gitignore does; document -r leaves them out too.
    writeBytes(root() / "data/.tabledocignore", "# scratch\nTMP*.DBF\n");
    // NEW.DBF still has no page here, so only the absence of TMP1 is tested, not the exit status.
    const ProcessResult left = runIn(root(), {"check", "docs/dict.html"});
    EXPECT_FALSE(contains(left.out, "TMP1")) << left.out;
    EXPECT_FALSE(contains(runIn(root(), {"document", "-r", "data"}).out, "TMP1"));

    // Taken before the dry run to show that it writes nothing. Its report must also equal that of
    // the real update further down, so what a user reads beforehand is what then happens.
    const std::string before = readBytes(dictionary());
    const ProcessResult dry = runIn(root(), {"update", "--dry-run", "docs/dict.html"});
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_TRUE(contains(dry.out, "no page: ../data/NEW.DBF; a page of its 1 field is added\n"))
        << dry.out;
    EXPECT_EQ(readBytes(dictionary()), before);

    const ProcessResult updated = runIn(root(), {"update", "docs/dict.html"});
    EXPECT_EQ(updated.exitCode, 0) << updated.err;
    EXPECT_EQ(updated.out, dry.out);
    // After the last page of its folder, every other byte as it was.
    const doc::Dictionary after = doc::readDictionary(readBytes(dictionary()));
    std::vector<std::string> paths;
    for (const doc::DictionaryPiece& piece : after.pieces)
        paths.push_back(piece.page.path);
    // NEW.DBF goes behind ORDERS.DBF, the last page of ../data, and not to the end of the
    // dictionary, where it would follow the page of another folder. TMP1.DBF is absent because the
    // ignore file holds for update as well.
    EXPECT_EQ(paths, (std::vector<std::string>{"../data/CUSTOMER.DBF", "../data/ORDERS.DBF",
                                               "../data/NEW.DBF", "../data/sub/ITEMS.DBF"}));
    EXPECT_EQ(runIn(root(), {"check", "docs/dict.html"}).exitCode, 0);
    // A folder named after the dictionary is covered too, with -r its subfolders.
    writeTable(root() / "other/deep/O.DBF", {{"O", 'N', 2}});
    // Passes although O.DBF has no page: the table is one level down in other/deep, and without -r
    // only the named folder itself is looked at.
    EXPECT_EQ(runIn(root(), {"check", "docs/dict.html", "other"}).exitCode, 0);
    const ProcessResult deep = runIn(root(), {"check", "-r", "docs/dict.html", "other"});
    EXPECT_EQ(deep.exitCode, 1);
    EXPECT_TRUE(contains(deep.out, "no page: ../other/deep/O.DBF\n")) << deep.out;
}

TEST_F(TableTree, aTableWhosePathIsRefusedStillHasItsPage)
{
    // A name with a line feed: its page's path is refused, but the page is there.
    writeTable(root() / "data/NL\nX.DBF", {{"ID", 'N', 4}});
    ASSERT_EQ(runIn(root(), {"update", "docs/dict.html"}).exitCode, 0);
    const std::string once = readBytes(dictionary());
    // Three pages from SetUp and the new one. The page is counted even though its path cannot be
    // used, and the next update depends on that to see that the table has been dealt with.
    ASSERT_EQ(doc::readDictionary(once).pageCount(), 4U);

    const ProcessResult again = runIn(root(), {"update", "docs/dict.html"});
    EXPECT_FALSE(contains(again.out, "page added")) << again.out;
    // If the refused path were taken for a missing page, each update would append another copy.
    // Equal bytes rule that out.
    EXPECT_EQ(readBytes(dictionary()), once);
    const ProcessResult check = runIn(root(), {"check", "docs/dict.html"});
    // The check still fails, but for the control character in the path and not for a lacking page.
    // The two assertions below keep these reasons apart.
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_FALSE(contains(check.out, "no page:")) << check.out;
    EXPECT_TRUE(contains(check.out, "control character")) << check.out;
}

TEST_F(TableTree, aDeletedTablesPageIsReportedThenDroppedWithWhatItSaid)
{
    fs::remove(root() / "data/ORDERS.DBF");
    const ProcessResult check = runIn(root(), {"check", "docs/dict.html"});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_TRUE(contains(check.out, "../data/ORDERS.DBF: table missing (no such file); 3 of 3 "
                                    "fields described; "))
        << check.out;
    const std::string before = readBytes(dictionary());
    // Without --drop-missing a page whose table is gone stops the update with status 1 and leaves
    // the file alone, so descriptions are not lost merely because a table was out of reach.
    const ProcessResult kept = runIn(root(), {"update", "docs/dict.html"});
    EXPECT_EQ(kept.exitCode, 1);
    EXPECT_EQ(kept.err, ProgramName + ": ../data/ORDERS.DBF: no such file\n");
    EXPECT_EQ(readBytes(dictionary()), before);

    const ProcessResult dropped = runIn(root(), {"update", "--drop-missing", "docs/dict.html"});
    EXPECT_EQ(dropped.exitCode, 0) << dropped.err;
    // The descriptions are printed in full before they go, so they can still be recovered from the
    // output. All three fields of ORDERS were described by SetUp, which gives the 3 in the
    // summary.
    EXPECT_TRUE(contains(dropped.out, "../data/ORDERS.DBF: table missing, its page is taken out "
                                      "(--drop-missing); what it said:\n"
                                      "  ORDERNO:\n-----\nAbout ORDERNO\n-----\n"
                                      "  CUSTNO:\n-----\nAbout CUSTNO\n-----\n"
                                      "  TOTAL:\n-----\nAbout TOTAL\n-----\n"))
        << dropped.out;
    EXPECT_TRUE(contains(dropped.out, "The update drops 3 descriptions of missing tables' pages, "
                                      "shown above.\n"));
    EXPECT_EQ(doc::readDictionary(readBytes(dictionary())).pageCount(), 2U);
    EXPECT_EQ(runIn(root(), {"check", "docs/dict.html"}).exitCode, 0);
}

TEST_F(TableTree, aTableThatMovedIsFollowedWithEveryDescription)
{
    // Both the folder and the letter case of the name change, so neither the old path nor an exact
    // match of the name leads to the table. The unchanged fields help to recognise it.
    fs::rename(root() / "data/ORDERS.DBF", root() / "data/sub/orders.dbf");
    const ProcessResult check = runIn(root(), {"check", "docs/dict.html"});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_TRUE(contains(check.out, "../data/ORDERS.DBF: table missing (no such file); it moved "
                                    "to ../data/sub/orders.dbf, as its name and fields tell: "
                                    "tabledoc update follows it; "))
        << check.out;

    const ProcessResult update = runIn(root(), {"update", "docs/dict.html"});
    EXPECT_EQ(update.exitCode, 0) << update.out << update.err;
    EXPECT_TRUE(contains(update.out, "../data/sub/orders.dbf: its table moved here from "
                                     "../data/ORDERS.DBF; the page follows it, every description "
                                     "kept\n"))
        << update.out;
    const doc::Dictionary after = doc::readDictionary(readBytes(dictionary()));
    ASSERT_EQ(after.pageCount(), 3U);
    // The page keeps its place as the second one, though its table now lies in the folder of the
    // third. The dictionary is held in a variable because page refers into it; a reference into
    // the result of the call itself would dangle after the statement.
    const doc::ReadPage& page = after.pieces[1].page;
    EXPECT_EQ(page.path, "../data/sub/orders.dbf");
    EXPECT_EQ(page.fields[2].description, "About TOTAL");
    EXPECT_EQ(runIn(root(), {"check", "docs/dict.html"}).exitCode, 0);
}

TEST_F(TableTree, aRenamedFieldKeepsItsDescriptionWhenToldAndIsSuggestedOtherwise)
{
    // TELEFAX takes the third place of FAX with the same type and width, which is what the
    // suggestion is drawn from.
    writeTable(root() / "data/CUSTOMER.DBF",
               {{"CUSTNO", 'N', 6}, {"NAME", 'C', 30}, {"TELEFAX", 'C', 15}, {"CITY", 'C', 20}});
    const std::string before = readBytes(dictionary());
    // A rename is suggested but not assumed: taken as it stands, FAX is a removed field with a
    // description, so the update is refused with status 1 and the file stays as it was.
    const ProcessResult refused = runIn(root(), {"update", "docs/dict.html"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(contains(refused.out,
                         "  suggestion: --rename 'CUSTOMER.DBF:FAX=TELEFAX' carries the "
                         "description of FAX over to TELEFAX, which stands in its place with the "
                         "same type and size\n"))
        << refused.out;
    EXPECT_TRUE(contains(refused.err, "the update would drop 1 description of removed fields"));
    EXPECT_EQ(readBytes(dictionary()), before);
    EXPECT_TRUE(contains(runIn(root(), {"check", "docs/dict.html"}).out,
                         "--rename 'CUSTOMER.DBF:FAX=TELEFAX' would carry the description of FAX "
                         "over to TELEFAX"));

    const ProcessResult renamed =
        runIn(root(), {"update", "--rename", "CUSTOMER.DBF:FAX=TELEFAX", "docs/dict.html"});
    EXPECT_EQ(renamed.exitCode, 0) << renamed.out << renamed.err;
    EXPECT_TRUE(contains(renamed.out,
                         "  renamed: FAX → TELEFAX, its description carried over (--rename)\n"));
    const doc::Dictionary renamedDictionary = doc::readDictionary(readBytes(dictionary()));
    const doc::ReadPage& page = renamedDictionary.pieces[0].page;
    EXPECT_EQ(page.fields[2].name, "TELEFAX");
    // The words are carried over unchanged and still say FAX; only the name of the field is new.
    EXPECT_EQ(page.fields[2].description, "About FAX");
    EXPECT_EQ(runIn(root(), {"check", "docs/dict.html"}).exitCode, 0);

    // A rename that pairs nothing changes nothing.
    const ProcessResult wrong =
        runIn(root(), {"update", "--rename", "CUSTOMER.DBF:PHONE=MOBILE", "docs/dict.html"});
    // Status 2 marks a request that cannot be carried out, unlike the 1 above for an update held
    // back to save a description. Neither PHONE nor MOBILE is a field here.
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(contains(wrong.out, "--rename 'CUSTOMER.DBF:PHONE=MOBILE' pairs nothing"));

    // Two renames onto one field, or of one row: the first pairs, the second pairs nothing,
    // so nothing is changed and no summary claims a description carried over that is not.
    writeTable(root() / "data/CUSTOMER.DBF",
               {{"CUSTNO", 'N', 6}, {"NAME", 'C', 30}, {"PHONE", 'C', 15}, {"CITY", 'C', 20}});
    const std::string renamedText = readBytes(dictionary());
    // The first pair aims two old fields at PHONE, the second sends TELEFAX to two new ones. In
    // both, renames[0] would work alone and renames[1] comes too late. The element type is spelled
    // out because a loop over bare nested braces could not deduce it.
    for (const std::vector<std::string>& renames :
         {std::vector<std::string>{"CUSTOMER.DBF:TELEFAX=PHONE", "CUSTOMER.DBF:CITY=PHONE"},
          std::vector<std::string>{"CUSTOMER.DBF:TELEFAX=PHONE", "CUSTOMER.DBF:TELEFAX=CITY"}}) {
        // With --drop-removed a lost description is no reason to refuse, so status 2 can only come
        // from the rename that pairs nothing.
        const ProcessResult twice =
            runIn(root(), {"update", "--drop-removed", "--rename", renames[0], "--rename",
                           renames[1], "docs/dict.html"});
        EXPECT_EQ(twice.exitCode, 2) << twice.out << twice.err;
        EXPECT_TRUE(contains(twice.out, "--rename '" + renames[1] + "' pairs nothing"))
            << twice.out;
        EXPECT_FALSE(contains(twice.out, "removed: TELEFAX")) << twice.out;
        // Compared as a condition, so a failure prints the short message and not two whole
        // dictionaries.
        EXPECT_TRUE(readBytes(dictionary()) == renamedText) << "the dictionary was changed";
    }
}

TEST_F(TableTree, aSplitFolderMirrorsTheTablesAndIsCheckedAndUpdatedAsOneDictionary)
{
    // A copy from DOS media beside it, its name only in another letter case: numbered.
    writeTable(root() / "data/Orders.dbf", Orders);
    const ProcessResult split = runIn(root(), {"document", "-r", "--split", "pages", "data"});
    ASSERT_EQ(split.exitCode, 0) << split.err;
    for (const char* name :
         {"pages/CUSTOMER.DBF.html", "pages/ORDERS.DBF.html", "pages/Orders.dbf-2.html",
          "pages/sub/ITEMS.DBF.html", "pages/index.html"})
        EXPECT_TRUE(fs::is_regular_file(root() / name)) << name;
    // Shows which of the two tables got the numbered page: ORDERS.DBF comes first and keeps the
    // plain name.
    EXPECT_EQ(
        doc::readDictionary(readBytes(root() / "pages/Orders.dbf-2.html")).pieces[0].page.path,
        "../data/Orders.dbf");
    const doc::ReadPage items =
        doc::readDictionary(readBytes(root() / "pages/sub/ITEMS.DBF.html")).pieces[0].page;
    // Paths count from the folder of the page file, not from pages. One level deeper, the page
    // needs two steps up to reach data and one to reach the index.
    EXPECT_EQ(items.path, "../../data/sub/ITEMS.DBF");
    EXPECT_EQ(items.indexLink, "../index.html");
    const ProcessResult checked = runIn(root(), {"check", "pages"});
    EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;

    // Only this page is described, to show later that a changed width leaves its words alone.
    writeBytes(root() / "pages/CUSTOMER.DBF.html",
               describeFields(readBytes(root() / "pages/CUSTOMER.DBF.html")));
    // NAME grows from 30 to 40 and no field goes, so the update below has no description to lose
    // and needs no --drop option.
    writeTable(root() / "data/CUSTOMER.DBF",
               {{"CUSTNO", 'N', 6}, {"NAME", 'C', 40}, {"FAX", 'C', 15}, {"CITY", 'C', 20}});
    writeTable(root() / "data/sub/NEW.DBF", {{"ID", 'N', 4}});
    const ProcessResult stale = runIn(root(), {"check", "--format", "json", "pages"});
    EXPECT_EQ(stale.exitCode, 1);
    const JsonValue json = JsonValue::parse(stale.out);
    EXPECT_EQ(json["pages"].array().at(0)["file"].string(), "pages/CUSTOMER.DBF.html");
    // Named from the folder, as its new page file names it from its own.
    EXPECT_EQ(json["no_page"].array().at(0)["path"].string(), "../data/sub/NEW.DBF");

    // The same table is "../data/sub/NEW.DBF" in the check of the folder and
    // "../../data/sub/NEW.DBF" here, since the report now speaks of the page file in pages/sub
    // that will hold it.
    const ProcessResult update = runIn(root(), {"update", "pages"});
    EXPECT_EQ(update.exitCode, 0) << update.out << update.err;
    EXPECT_TRUE(contains(update.out, "no page: ../../data/sub/NEW.DBF; a page of its 1 field is "
                                     "added in pages/sub/NEW.DBF.html\n"))
        << update.out;
    const doc::ReadPage customer =
        doc::readDictionary(readBytes(root() / "pages/CUSTOMER.DBF.html")).pieces[0].page;
    EXPECT_EQ(customer.fields[1].size, "0040");
    EXPECT_EQ(customer.fields[1].description, "About NAME");
    EXPECT_EQ(customer.indexLink, "index.html");
    const doc::ReadPage added =
        doc::readDictionary(readBytes(root() / "pages/sub/NEW.DBF.html")).pieces[0].page;
    EXPECT_EQ(added.path, "../../data/sub/NEW.DBF");
    EXPECT_EQ(added.indexLink, "../index.html");
    // The index must be written anew along with the pages, or the added page could not be reached
    // from it. Its links start at pages, whatever depth the page has.
    const std::string index = readBytes(root() / "pages/index.html");
    EXPECT_TRUE(contains(index, "href=\"./sub/NEW.DBF.html\"")) << index;
    EXPECT_TRUE(contains(index, "href=\"./CUSTOMER.DBF.html\""));
    EXPECT_EQ(runIn(root(), {"check", "pages"}).exitCode, 0);
}

TEST_F(TableTree, anUpdateOfASplitFolderWritesNoPageThroughALinkOutOfIt)
{
    // Without -r only CUSTOMER and ORDERS get pages. Their descriptions are left empty, so fields
    // can vanish below without the update being refused on that account.
    ASSERT_EQ(runIn(root(), {"document", "--split", "pages", "data"}).exitCode, 0);
    // A page file of the folder made a link to a file outside it.
    const fs::path outside = dir.path() / "outside.html";
    fs::rename(root() / "pages/ORDERS.DBF.html", outside);
    fs::create_symlink(outside, root() / "pages/ORDERS.DBF.html");
    const std::string before = readBytes(outside);
    // Both tables change, so both pages need writing: one lies behind the link and must be left
    // alone, the other is an ordinary file and must still be updated.
    writeTable(root() / "data/ORDERS.DBF", {{"ORDERNO", 'N', 8}, {"CUSTNO", 'N', 6}});
    writeTable(root() / "data/CUSTOMER.DBF", {{"CUSTNO", 'N', 6}, {"NAME", 'C', 40}});

    const ProcessResult update = runIn(root(), {"update", "pages"});
    EXPECT_EQ(update.exitCode, 2) << update.out << update.err;
    EXPECT_TRUE(contains(update.err, "pages/ORDERS.DBF.html: is a symbolic link")) << update.err;
    EXPECT_EQ(readBytes(outside), before);
    // The link has to survive as a link. Replacing it by a regular file would leave the outside
    // file intact too, so the comparison of bytes alone would not notice.
    EXPECT_TRUE(fs::is_symlink(root() / "pages/ORDERS.DBF.html"));
    // The other pages are still updated.
    EXPECT_EQ(doc::readDictionary(readBytes(root() / "pages/CUSTOMER.DBF.html"))
                  .pieces[0]
                  .page.fields[1]
                  .size,
              "0040");
}

TEST_F(TableTree, severalDictionariesAreCheckedTogether)
{
    ASSERT_EQ(runIn(root(), {"document", "-o", "docs/a.html", "data/CUSTOMER.DBF"}).exitCode, 0);
    ASSERT_EQ(
        runIn(root(), {"document", "-o", "docs/b.html", "data/ORDERS.DBF", "data/sub/ITEMS.DBF"})
            .exitCode,
        0);
    // The page of CUSTOMER makes the whole of data covered, so ORDERS.DBF beside it is missed.
    // ITEMS.DBF is in data/sub, from which a.html has no page.
    const ProcessResult alone = runIn(root(), {"check", "docs/a.html"});
    EXPECT_EQ(alone.exitCode, 1);
    EXPECT_TRUE(contains(alone.out, "no page: ../data/ORDERS.DBF\n")) << alone.out;
    // Each dictionary alone would miss a table of data that the other one has. Given together, a
    // page in either is enough: 1 and 2 make the 3 pages of the summary.
    const ProcessResult together = runIn(root(), {"check", "docs/a.html", "docs/b.html"});
    EXPECT_EQ(together.exitCode, 0) << together.out << together.err;
    EXPECT_TRUE(contains(together.out, "3 pages: 3 match their tables")) << together.out;

    // A new table goes to the file that holds the last page of its folder, and is said to.
    writeTable(root() / "data/sub/NEW.DBF", {{"ID", 'N', 4}});
    const ProcessResult update = runIn(root(), {"update", "docs/a.html", "docs/b.html"});
    EXPECT_EQ(update.exitCode, 0) << update.out << update.err;
    EXPECT_TRUE(contains(update.out, "no page: ../data/sub/NEW.DBF; a page of its 1 field is "
                                     "added in docs/b.html\n"))
        << update.out;
    // b.html holds ITEMS.DBF, the only page from data/sub, so it grows from 2 to 3 pages, while
    // a.html keeps its one.
    EXPECT_EQ(doc::readDictionary(readBytes(root() / "docs/b.html")).pageCount(), 3U);
    EXPECT_EQ(doc::readDictionary(readBytes(root() / "docs/a.html")).pageCount(), 1U);

    // One file named twice is no second dictionary: its pages are not counted, checked or
    // written twice.
    writeTable(root() / "data/CUSTOMER.DBF", {{"CUSTNO", 'N', 7}, {"NAME", 'C', 30}});
    writeTable(root() / "data/sub/LATER.DBF", {{"ID", 'N', 4}});
    const std::string before = readBytes(root() / "docs/b.html");
    for (const char* command : {"check", "update"}) {
        // The third argument is spelled differently on purpose: comparing the names as text would
        // not show that it is docs/b.html again.
        const ProcessResult twice =
            runIn(root(), {command, "docs/a.html", "docs/b.html", "./docs//b.html"});
        EXPECT_EQ(twice.exitCode, 2) << command << twice.out;
        EXPECT_EQ(twice.err, ProgramName + ": ./docs//b.html: the same file as docs/b.html, "
                                           "named twice; name each dictionary once\n")
            << command;
        EXPECT_EQ(twice.out, "") << command;
    }
    EXPECT_EQ(readBytes(root() / "docs/b.html"), before);
}

TEST_F(TableTree, diffTellsWhatChangedInTheTablesAndTheDescriptionsInThreeFormats)
{
    // The copy stays in docs, so its relative paths mean the same tables and can be matched with
    // those of dict.html as they are.
    fs::copy_file(dictionary(), root() / "docs/old.html");
    const ProcessResult same = runIn(root(), {"diff", "docs/old.html", "docs/dict.html"});
    EXPECT_EQ(same.exitCode, 0) << same.err;
    EXPECT_EQ(same.out, "No table and no description differs (3 pages the same).\n");

    // A field goes, one comes, a description is rewritten, a table is added (the update gives
    // it its page).
    writeTable(root() / "data/CUSTOMER.DBF",
               {{"CUSTNO", 'N', 8}, {"NAME", 'C', 30}, {"CITY", 'C', 20}, {"EMAIL", 'C', 60}});
    writeTable(root() / "data/NEW.DBF", {{"ID", 'N', 4}});
    // FAX has a description and is gone from the table, so the update would be refused without
    // --drop-removed.
    const ProcessResult updated = runIn(root(), {"update", "--drop-removed", "docs/dict.html"});
    ASSERT_EQ(updated.exitCode, 0) << updated.out << updated.err;
    std::string text = readBytes(dictionary());
    const std::string about = "About NAME";
    // The new words carry a tag to show that the diff gives descriptions as they are written in
    // the dictionary, markup included. The first match is the right one because only CUSTOMER has
    // a field NAME.
    text.replace(text.find(about), about.size(), "The customer's <b>full</b> name");
    writeBytes(dictionary(), text);

    const ProcessResult words = runIn(root(), {"diff", "docs/old.html", "docs/dict.html"});
    EXPECT_EQ(words.exitCode, 1) << words.err;
    const std::vector<std::string> lines = linesOf(words.out);
    // The whole report, in order. The registration size is the sum of the field widths: 6 + 30 +
    // 15 + 20 = 71 before and 8 + 30 + 20 + 60 = 118 after. CITY moves from 4 to 3 because FAX
    // before it is gone. ORDERS and ITEMS are the 2 that stay the same.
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
    // The 8 is the length of "../data/". The search may go on from the same position because the
    // replacement does not contain the searched text.
    for (std::size_t at = windows.find("../data/"); at != std::string::npos;
         at = windows.find("../data/", at))
        windows.replace(at, 8, "C:\\APP\\DATA\\");
    writeBytes(root() / "docs/windows.html", windows);
    // TO is written as dict.html writes its paths, from docs, and not from the folder the command
    // runs in. Once mapped, the pages of both files pair up and the counts equal those of the
    // unmapped diff.
    const ProcessResult mapped = runIn(
        root(), {"diff", "--map", "C:\\app\\data=../data", "docs/windows.html", "docs/dict.html"});
    EXPECT_EQ(mapped.exitCode, 1);
    EXPECT_NE(mapped.out.find("1 table added, 0 removed, 1 changed, 2 the same.\n"),
              std::string::npos)
        << mapped.out;
}

TEST_F(TableTree, diffSaysWhatIsWrongWithItsArguments)
{
    // Each case gives the arguments and the first line of the error after the program's name,
    // which is put in front when comparing.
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
        // Only the first line is compared, so further lines of help may follow it. If there is no
        // line end at all, npos + 1 wraps to 0 and the empty text fails the comparison.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), ProgramName + c.error) << c.args[1];
        EXPECT_EQ(run.out, "");
    }
    // An output that takes nothing is said to, not only told by the status.
    ProcessOptions full;
    full.workingFolder = root().string();
    // A Linux device on which each write fails as if the disk were full.
    full.outputFile = "/dev/full";
    // Both commands would otherwise succeed, the first with nothing that differs, so status 2 can
    // only come from the failed output. They cover the report and the text made for git.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"diff", "docs/dict.html", "docs/dict.html"},
          std::vector<std::string>{"diff", "--textconv", "docs/dict.html"}}) {
        const ProcessResult run = runTabledoc(args, full);
        EXPECT_EQ(run.exitCode, 2) << args[1];
        EXPECT_EQ(run.err, ProgramName + ": standard output: cannot be written\n") << args[1];
    }
}

// git, run in the repository folder with its settings kept to the repository's own.
ProcessResult git(const fs::path& repository, const std::vector<std::string>& args)
{
    ProcessOptions options;
    options.workingFolder = repository.string();
    // Without the system's settings and with HOME in the repository, a developer's own git
    // settings cannot change the output. Commits need a name and an address, which would then be
    // lacking, so they are given here. The pager is cat so that nothing waits for a key.
    options.environment = {"GIT_CONFIG_NOSYSTEM=1", "HOME=" + repository.string(),
                           "GIT_AUTHOR_NAME=A",     "GIT_AUTHOR_EMAIL=a@example.org",
                           "GIT_COMMITTER_NAME=A",  "GIT_COMMITTER_EMAIL=a@example.org",
                           "GIT_PAGER=cat",         "PAGER=cat"};
    ProcessResult result = runProcess("/usr/bin/git", args, options);
    // Git gives up with an error when an external diff driver ends with a status other than 0. So
    // this also requires that tabledoc diff ends with 0 when git calls it, although it ends with 1
    // on differences when a user does. The test goes on after a failure here.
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
    // The tables stay untracked. The later commit with -a takes tracked files only, so it holds
    // just the changed dictionary.
    git(repository, {"add", "docs/dict.html", ".gitattributes"});
    git(repository, {"commit", "-q", "-m", "The dictionary"});

    std::string text = readBytes(dictionary());
    const std::string about = "About TOTAL";
    text.replace(text.find(about), about.size(), "What the order comes to, tax included");
    writeBytes(dictionary(), text);
    git(repository, {"commit", "-q", "-a", "-m", "TOTAL described"});

    // The two lines of setup the README gives, the program named by its full path.
    git(repository, {"config", "diff.tabledoc.textconv", Program + " diff --textconv"});
    // The empty format leaves out the commit's heading, so the output is the patch alone. Git runs
    // the textconv command on both versions and compares the lines it prints.
    const ProcessResult log = git(repository, {"log", "-p", "-1", "--format="});
    EXPECT_NE(log.out.find("\n-  field TOTAL Numeric 0012 002: About TOTAL\n"
                           "+  field TOTAL Numeric 0012 002: What the order comes to, tax "
                           "included\n"),
              std::string::npos)
        << log.out;
    EXPECT_EQ(log.out.find("<td"), std::string::npos) << "no HTML lines";

    // Takes the first way of working out again, so that what follows rests on the command driver
    // alone.
    git(repository, {"config", "--unset", "diff.tabledoc.textconv"});
    git(repository, {"config", "diff.tabledoc.command", Program + " diff"});
    const ProcessResult diff = git(repository, {"diff", "HEAD~1", "HEAD"});
    // Git prints nothing of its own around an external driver, so the entire output can be
    // compared. The heading with a/ and b/ comes from the program.
    EXPECT_EQ(diff.out, "tabledoc diff a/docs/dict.html b/docs/dict.html\n"
                        "../data/ORDERS.DBF:\n"
                        "  the description of TOTAL changed from:\n"
                        "-----\nAbout TOTAL\n-----\n"
                        "  to:\n"
                        "-----\nWhat the order comes to, tax included\n-----\n"
                        "0 tables added, 0 removed, 1 changed, 2 the same.\n");
    // A dictionary that is new to the repository is compared with nothing.
    fs::copy_file(dictionary(), repository / "docs/copy.html");
    // The pattern is widened to take in the copy. Git reads this from the working folder, so it
    // takes effect without being added.
    writeBytes(repository / ".gitattributes", "docs/*.html diff=tabledoc\n");
    git(repository, {"add", "docs/copy.html"});
    // Compares what is staged with the last commit, where the copy does not exist, so each of its
    // three tables counts as added.
    const ProcessResult fresh = git(repository, {"diff", "--cached", "--", "docs/copy.html"});
    EXPECT_NE(fresh.out.find("3 tables added, 0 removed, 0 changed, 0 the same.\n"),
              std::string::npos)
        << fresh.out;
    git(repository, {"commit", "-q", "-m", "A copy"});
    // A dictionary renamed, and changed with it: git hands the new name and its words too.
    git(repository, {"mv", "docs/copy.html", "docs/renamed.html"});
    text = readBytes(repository / "docs/renamed.html");
    // The 10 is the length of "About CITY".
    text.replace(text.find("About CITY"), 10, "The town");
    writeBytes(repository / "docs/renamed.html", text);
    // git mv staged the file under its new name with the old words, so the edit has to be added as
    // well.
    git(repository, {"add", "docs/renamed.html"});
    // With -M git pairs the removed and the added file by their likeness. One changed description
    // leaves them close enough, so the driver is called once for the pair and not once for each
    // name.
    const ProcessResult renamed = git(repository, {"diff", "--cached", "-M"});
    EXPECT_EQ(renamed.out.substr(0, renamed.out.find('\n') + 1),
              "tabledoc diff a/docs/copy.html b/docs/renamed.html\n");
    EXPECT_NE(renamed.out.find("0 tables added, 0 removed, 1 changed, 2 the same.\n"),
              std::string::npos)
        << renamed.out;
}

} // namespace

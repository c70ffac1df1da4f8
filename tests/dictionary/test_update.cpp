// The update and the check of a dictionary against its tables, on tables written before and
// after their structure changed, and on pages held in memory for the finer points.
#include "Dictionary.h"
#include "DictionaryCheck.h"
#include "DictionaryTesting.h"
#include "DictionaryUpdate.h"
#include "Page.h"
#include "SampleDictionary.h"
#include "TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace tabledoc;
using namespace std::string_literals;
using State = doc::PageUpdate::State;
using test::rowNamed;

// The two values passed are "before" and "after": sibling folders holding the same tables with
// their old and their new structure.
std::filesystem::path changedTables(const char* when)
{
    return test::testTablesDir() / "dictionary" / when;
}

// Files land under their own names, so a second call with "after" puts the new tables at the very
// paths that the pages written from "before" already name. That is how a test changes a table's
// structure under a finished dictionary.
void copyTables(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // The overwrite option is needed for the second copy: without it copy_file throws on the first
    // file that is already there. The iterator does not go down into subfolders.
    for (const auto& entry : std::filesystem::directory_iterator(from))
        std::filesystem::copy_file(entry.path(), to / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
}

const std::string Notes = "<h1>Our tables</h1>\r\n<p>Kept <b>as</b> written.</p>\r\n";

// The dictionary of the tables as they were, every cell filled in by someone.
struct Documented
{
    // The pages hold full paths into this folder, so the tables have to be exchanged here, in
    // place, for a later update or check to see them.
    test::TempDir dir;
    data::PasswordKeeper passwords;
    // Notes first, then the three pages, each followed by a "between" paragraph. Read as a
    // dictionary that makes seven pieces: the pages at 1, 3 and 5, the text at 0, 2, 4 and 6.
    std::string text;
    // The key is the bare file name, such as ORDERS.DBF, and not the full path that updateOf
    // takes.
    std::map<std::string, std::string> pageText; // by table name

    std::string path(const char* table) const { return dir.file(table); }
};

// The field's name in the text shows a description that ended up on the wrong row. The markup, the
// entity and the CR LF show one that was escaped, unescaped or reflowed on the way.
std::string describe(const std::string& field)
{
    return "About <b>" + field + "</b> &amp; more\r\nsecond line";
}

// Returns void because a failed ASSERT_TRUE leaves by a plain return. That return ends this helper
// and not the test that called it, which then goes on with the pages added so far.
void documentBefore(Documented& d)
{
    copyTables(changedTables("before"), d.dir.path());
    d.text = Notes;
    for (const char* table : {"CUSTOMER.DBF", "ORDERS.DBF", "ITEMS.DBF"}) {
        // The engine reads the real table here, so types, sizes and record size on the page are
        // those of the "before" tables; just the alias and the descriptions are made up below.
        core::Documented documented = core::documentTableFile(d.path(table), d.passwords);
        ASSERT_TRUE(documented.ok()) << documented.error;
        doc::Page page = *documented.page;
        page.alias = std::string("alias of ") + table;
        page.description = "<!-- kept --> description of " + std::string(table);
        for (doc::PageField& field : page.fields)
            field.description = describe(field.name);
        // Each page is kept on its own as well as in the text, so that a page the update leaves
        // alone can be compared byte for byte.
        d.pageText[table] = doc::renderPage(page);
        d.text += d.pageText[table] + "<p>between</p>\r\n";
    }
}

// The result refers into the plan, so the plan has to outlive it. A path without a page throws,
// which the test framework reports as a failure of the running test.
const doc::PageUpdate& updateOf(const doc::UpdatePlan& plan, const std::string& path)
{
    for (const doc::PageUpdate& page : plan.pages) {
        if (page.path == path)
            return page;
    }
    throw std::runtime_error("no page of " + path);
}

TEST(DictionaryUpdate, rebuildsChangedPagesCarryingEveryDescriptionAndLeavesTheRest)
{
    Documented d;
    documentBefore(d);
    // From here on the text describes the old structure while the same paths hold the new one. The
    // dictionary must have been written before this copy.
    copyTables(changedTables("after"), d.dir.path());

    const doc::UpdatePlan plan =
        doc::planUpdate(doc::readDictionary(d.text), test::engineReader(d.passwords));
    ASSERT_EQ(plan.pages.size(), 3u);
    EXPECT_TRUE(plan.changes());
    // The one dropped description is that of FAX: ORDERS is unchanged, and ITEMS loses no field.
    EXPECT_EQ(plan.droppedDescriptions(), 1u);

    const doc::PageUpdate& customer = updateOf(plan, d.path("CUSTOMER.DBF"));
    EXPECT_EQ(customer.state, State::Rebuilt);
    EXPECT_EQ(customer.comparison.added, (std::vector<std::string>{"EMAIL", "ACTIVE"}));
    ASSERT_EQ(customer.comparison.removed.size(), 1u);
    EXPECT_EQ(customer.comparison.removed[0].name, "FAX");
    EXPECT_EQ(customer.comparison.removed[0].description, describe("FAX"));
    // Keyed by name so that the checks do not depend on the order of the changes. Looking up a
    // missing name with [] adds an empty entry, so a lost change shows as ">" against the expected
    // text instead of stopping the test.
    std::map<std::string, doc::FieldChange> changed;
    for (const doc::FieldChange& change : customer.comparison.changed)
        changed[change.name] = change;
    // Old and new value are joined with ">" so that one comparison covers both, and a failure
    // prints the pair.
    EXPECT_EQ(changed["CUSTNO"].oldSize + ">" + changed["CUSTNO"].newSize, "0006>0008");
    EXPECT_EQ(changed["NAME"].oldSize + ">" + changed["NAME"].newSize, "0030>0040");
    EXPECT_EQ(changed["ZIP"].oldType + ">" + changed["ZIP"].newType, "Character>Numeric");
    EXPECT_EQ(changed["ZIP"].oldSize + ">" + changed["ZIP"].newSize, "0008>0005");
    // EMAIL came in as the third field, so CITY went from fourth to fifth place with its type and
    // size untouched. Such a move is recorded as a change, but one that can be told from a change
    // of structure.
    EXPECT_TRUE(changed["CITY"].onlyMoved());
    EXPECT_EQ(changed["CITY"].oldOrder + ">" + changed["CITY"].newOrder, "0004>0005");
    EXPECT_TRUE(changed["PHONE"].onlyMoved()) << "renumbered after EMAIL came";
    // BORN stays seventh: EMAIL pushes it down by one and FAX pulls it up by one. The count is
    // right because BORN has not been looked up with [] before, which would have added it.
    EXPECT_EQ(changed.count("BORN"), 0u) << "EMAIL came and FAX went before it: the same place";
    EXPECT_EQ(customer.comparison.oldRecordSize, "0000000112");
    EXPECT_EQ(customer.comparison.newRecordSize, "0000000167");
    EXPECT_EQ(updateOf(plan, d.path("ORDERS.DBF")).state, State::Unchanged);
    const doc::PageUpdate& items = updateOf(plan, d.path("ITEMS.DBF"));
    // No field came or went in ITEMS, yet its page is rebuilt: a difference among the fields that
    // stayed is enough.
    EXPECT_EQ(items.state, State::Rebuilt);
    EXPECT_TRUE(items.comparison.added.empty());
    EXPECT_TRUE(items.comparison.removed.empty());

    // The result read back: the tables' current fields in their order, every description
    // carried, the other cells and the text between the pages as they were.
    const doc::Dictionary updated = doc::readDictionary(plan.text);
    ASSERT_EQ(updated.pageCount(), 3u);
    // The same seven pieces as before the update: rebuilding a page neither joins it to the text
    // beside it nor splits it.
    ASSERT_EQ(updated.pieces.size(), 7u);
    EXPECT_EQ(updated.textOf(updated.pieces[0]), Notes);
    // ORDERS did not change, so its page must come out with the very bytes it was written with,
    // not rendered afresh.
    EXPECT_EQ(updated.textOf(updated.pieces[3]), d.pageText["ORDERS.DBF"]);
    for (std::size_t i = 2; i < 7; i += 2)
        EXPECT_EQ(updated.textOf(updated.pieces[i]), "<p>between</p>\r\n");
    const doc::ReadPage& page = updated.pieces[1].page;
    EXPECT_EQ(page.path, d.path("CUSTOMER.DBF"));
    EXPECT_EQ(page.alias, "alias of CUSTOMER.DBF");
    EXPECT_EQ(page.description, "<!-- kept --> description of CUSTOMER.DBF");
    std::vector<std::string> names;
    for (const doc::ReadField& row : page.fields) {
        names.push_back(row.name);
        // A field the old page did not have gets an empty cell; any other must show the text made
        // from its own name.
        const bool isNew = row.name == "EMAIL" || row.name == "ACTIVE";
        EXPECT_EQ(row.description, isNew ? "" : describe(row.name)) << row.name;
    }
    // The order is the table's, not the old page's: EMAIL stands third, where the table has it,
    // and is not appended at the end.
    EXPECT_EQ(names, (std::vector<std::string>{"CUSTNO", "NAME", "EMAIL", "ZIP", "CITY", "PHONE",
                                               "BORN", "NOTES", "ACTIVE"}));
    EXPECT_EQ(rowNamed(page, "ZIP")->type, "Numeric");
    EXPECT_EQ(rowNamed(page, "ZIP")->size, "0005");
    EXPECT_EQ(page.recordSize, "0000000167");
    // Piece 5 is the page of ITEMS. Its rows follow the table's order and are numbered anew, and
    // the description goes along with the name rather than staying at the old position.
    const doc::ReadPage& reordered = updated.pieces[5].page;
    ASSERT_EQ(reordered.fields.size(), 4u);
    EXPECT_EQ(reordered.fields[0].name, "ORDERNO");
    EXPECT_EQ(reordered.fields[0].order, "0001");
    EXPECT_EQ(reordered.fields[0].description, describe("ORDERNO"));

    // The summary names the removed field's description in full, where it can be copied.
    const std::string summary = doc::updateSummary(plan);
    EXPECT_NE(summary.find(d.path("CUSTOMER.DBF") + ": rebuilt from its table\n"),
              std::string::npos);
    EXPECT_NE(summary.find("  removed: FAX, whose description was:\n-----\n" + describe("FAX") +
                           "\n-----\n"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("  added: EMAIL\n"), std::string::npos);
    EXPECT_NE(summary.find("  changed: ZIP: type Character → Numeric; size 0008 → 0005;"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find(d.path("ORDERS.DBF") + ": up to date\n"), std::string::npos);
    EXPECT_NE(summary.find("The update drops 1 description of removed fields"), std::string::npos);
    EXPECT_NE(summary.find("line 1: text outside any page\n"), std::string::npos);

    // Updated once, the dictionary is up to date.
    const doc::UpdatePlan again = doc::planUpdate(updated, test::engineReader(d.passwords));
    EXPECT_FALSE(again.changes());
    EXPECT_EQ(again.text, plan.text);
    EXPECT_NE(doc::updateSummary(again).find("Nothing changes.\n"), std::string::npos);
}

// Runs over all the fixture tables, so that a type or size which does not survive rendering and
// reading back shows as a false change.
TEST(DictionaryUpdate, anUpToDateDictionaryOfEveryFixtureTableChangesByNoByte)
{
    std::string text;
    std::size_t first = 0;
    std::size_t pages = 0;
    for (const doc::Page& fresh : test::fixturePages()) {
        // The running number gives describedPage a different value for each page. With pages
        // counted from 0, the second, fourth and so on lose their charset line: 28 bytes from its
        // indent. That length has to follow the line as the renderer writes it.
        std::string page = doc::renderPage(test::describedPage(fresh, first++));
        // Every other page as an older tabledoc wrote it, without the charset line: up to
        // date, it stays so.
        if (pages++ % 2 == 1)
            page.erase(page.find("    <meta"), 28);
        text += page;
    }
    data::PasswordKeeper passwords;
    const doc::Dictionary dictionary = doc::readDictionary(text);
    // Without this a page that failed to parse would pass unnoticed: it would be kept as text, and
    // the text would still come out unchanged.
    ASSERT_EQ(dictionary.pageCount(), pages);
    const doc::UpdatePlan plan = doc::planUpdate(dictionary, test::engineReader(passwords));
    EXPECT_FALSE(plan.changes()) << doc::updateSummary(plan);
    EXPECT_EQ(plan.count(State::Unchanged), pages);
    EXPECT_EQ(plan.text, text);
    EXPECT_TRUE(doc::checkDictionary(dictionary, test::engineReader(passwords)).matches());
}

// Apart from number and name, the fields are all alike, so two such pages of one path differ only
// in the names, their order and their count. Numbers start at 1, and descriptions are empty until
// a test sets them. No file is needed for the path.
doc::Page pageOfFields(const std::string& path, std::vector<std::string> names)
{
    doc::Page page;
    page.path = path;
    std::uint16_t number = 0;
    for (const std::string& name : names)
        page.fields.push_back({++number, name, 1, 10, 0, {}});
    return page;
}

// Pages of the given fields, each described as "d:" + its name, updated against a table of
// other fields: which descriptions each table field gets.
TEST(DictionaryUpdate, pairsFieldsByNameExactlyElseByLetterCaseWhenThatIsUnique)
{
    struct Case
    {
        // Shown with a failure through SCOPED_TRACE, to tell which row of the list it came from.
        const char* what;
        std::vector<std::string> page, table;
        // In the order of the table's fields, with an empty string for a field that gets no
        // description.
        std::vector<std::string> carried; // per table field
        std::vector<std::string> removed;
    };
    // Exact names are paired first, then what is left by folded case, and only where one row meets
    // one field. With rows Name and NAME and a field name, both rows fold alike, so neither is
    // chosen and both count as removed. With rows NAME and Code and fields name, CODE and NAME,
    // the exact pair takes NAME, Code goes to CODE, and name stays empty. Folding covers ASCII
    // letters alone: the bytes C3 A9 and C3 89 do not pair.
    const std::vector<Case> cases = {
        {"same names", {"CODE", "NAME"}, {"CODE", "NAME"}, {"d:CODE", "d:NAME"}, {}},
        {"only the case changed", {"Code", "name"}, {"CODE", "NAME"}, {"d:Code", "d:name"}, {}},
        {"two rows for one folded name", {"Name", "NAME"}, {"name"}, {""}, {"Name", "NAME"}},
        {"two fields for one folded name", {"name"}, {"NAME", "Name"}, {"", ""}, {"name"}},
        {"the exact name wins", {"NAME", "name"}, {"NAME"}, {"d:NAME"}, {"name"}},
        {"an exact pair leaves a unique folded one",
         {"NAME", "Code"},
         {"name", "CODE", "NAME"},
         {"", "d:Code", "d:NAME"},
         {}},
        {"two fields of one name, in order", {"A", "A"}, {"A", "B", "A"}, {"d:A", "", "d:A"}, {}},
        {"renamed is removed and added", {"PHONE"}, {"TEL"}, {""}, {"PHONE"}},
        {"non-ASCII letters pair exactly only",
         {"\xc3\xa9t\xc3\xa9"},
         {"\xc3\x89T\xc3\x89"},
         {""},
         {"\xc3\xa9t\xc3\xa9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc::Page page = pageOfFields("/t/T.DBF", c.page);
        // Taken from the name as the page spells it, so "d:Code" under the table's CODE shows
        // which row the text came from.
        for (doc::PageField& field : page.fields)
            field.description = "d:" + field.name;
        const std::map<std::string, doc::Page> tables = {
            {"/t/T.DBF", pageOfFields("/t/T.DBF", c.table)}};
        const doc::UpdatePlan plan =
            doc::planUpdate(doc::readDictionary(doc::renderPage(page)), test::memoryReader(tables));
        ASSERT_EQ(plan.pages.size(), 1u);
        // The descriptions are taken from the new text read back, so the case covers what is
        // written and not just the pairing in the plan.
        const doc::Dictionary updated = doc::readDictionary(plan.text);
        ASSERT_EQ(updated.pageCount(), 1u);
        std::vector<std::string> carried;
        for (const doc::ReadField& row : updated.pieces[0].page.fields)
            carried.push_back(row.description);
        EXPECT_EQ(carried, c.carried);
        std::vector<std::string> removed;
        for (const doc::RemovedField& field : plan.pages[0].comparison.removed)
            removed.push_back(field.name);
        EXPECT_EQ(removed, c.removed);
    }
}

// Name and NAME pair up, so nothing is added or removed. The page must still be rebuilt, since it
// shows a name the table no longer has, and the summary gives both spellings.
TEST(DictionaryUpdate, aChangeOfCaseIsShownAsAChange)
{
    const std::map<std::string, doc::Page> tables = {
        {"/t/T.DBF", pageOfFields("/t/T.DBF", {"NAME"})}};
    const doc::UpdatePlan plan =
        doc::planUpdate(doc::readDictionary(doc::renderPage(pageOfFields("/t/T.DBF", {"Name"}))),
                        test::memoryReader(tables));
    EXPECT_EQ(plan.pages[0].state, State::Rebuilt);
    EXPECT_NE(doc::updateSummary(plan).find("  changed: NAME (Name on the page)"),
              std::string::npos)
        << doc::updateSummary(plan);
}

TEST(DictionaryUpdate, aPageWhoseTableCannotBeReadStaysAsItIs)
{
    const std::string unreadable =
        doc::renderPage(test::describedPage(pageOfFields("/t/GONE.DBF", {"A"}), 2));
    const std::string throwing =
        doc::renderPage(test::describedPage(pageOfFields("/t/THROWS.DBF", {"A"}), 3));
    const std::string text = unreadable + throwing;
    // The two ways a reader can fail: an empty result with an error, and an exception. Neither may
    // end the whole plan; each marks just its own page. The return type is spelled out because a
    // lambda cannot deduce it from a braced list.
    const doc::TableReader reader = [](const std::string& path) -> doc::TableRead {
        if (path == "/t/THROWS.DBF")
            throw std::runtime_error("/t/THROWS.DBF: the disk went away");
        return {std::nullopt, path + ": no such file"};
    };
    const doc::UpdatePlan plan = doc::planUpdate(doc::readDictionary(text), reader);
    // Nothing is known of either table, so the descriptions on both pages have to survive
    // untouched.
    EXPECT_EQ(plan.text, text);
    EXPECT_FALSE(plan.changes());
    ASSERT_EQ(plan.pages.size(), 2u);
    EXPECT_EQ(plan.pages[0].state, State::Unreadable);
    EXPECT_EQ(plan.pages[1].state, State::Unreadable);
    const std::string summary = doc::updateSummary(plan);
    // The reader's error begins with the path, which already heads the line in the summary; it is
    // left out there and not printed twice.
    EXPECT_NE(summary.find("/t/GONE.DBF: cannot be read, its page stays as it is: no "
                           "such file\n"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("the disk went away"), std::string::npos);

    // Through the engine, a missing file says so with its path.
    data::PasswordKeeper passwords;
    const doc::UpdatePlan missing =
        doc::planUpdate(doc::readDictionary(unreadable), test::engineReader(passwords));
    EXPECT_EQ(missing.pages[0].state, State::Unreadable);
    EXPECT_NE(missing.pages[0].error.find("/t/GONE.DBF"), std::string::npos);
}

TEST(DictionaryUpdate, anOlderPageIsRebuiltAsTodaysRendererWritesIt)
{
    // The old tool's page: no charset line, the path's ampersand unescaped.
    std::string old = doc::renderPage(pageOfFields("/t/A&B.DBF", {"A"}));
    old.erase(old.find("    <meta"), 28);
    // The renderer writes the ampersand as an entity, and each such place, 7 characters long, is
    // turned back to the plain form. Searching from the start again ends, because the replacement
    // no longer contains the sought text.
    for (std::size_t at = old.find("A&amp;B"); at != std::string::npos; at = old.find("A&amp;B"))
        old.replace(at, 7, "A&B");
    std::map<std::string, doc::Page> tables = {{"/t/A&B.DBF", pageOfFields("/t/A&B.DBF", {"A"})}};

    const doc::UpdatePlan same =
        doc::planUpdate(doc::readDictionary(old), test::memoryReader(tables));
    // A page is compared by what its cells say, not by its bytes: the bare ampersand reads as the
    // same path and the charset line does not count, so the old form alone is no reason to
    // rebuild.
    EXPECT_FALSE(same.changes());
    EXPECT_EQ(same.text, old);

    tables["/t/A&B.DBF"] = pageOfFields("/t/A&B.DBF", {"A", "B"});
    const doc::UpdatePlan changed =
        doc::planUpdate(doc::readDictionary(old), test::memoryReader(tables));
    // Once a field is added, the page equals a fresh one in full: the charset line and the escaped
    // ampersand are back.
    EXPECT_EQ(changed.text, doc::renderPage(pageOfFields("/t/A&B.DBF", {"A", "B"})));
}

TEST(DictionaryUpdate, theNameOfTheTableCellCountsWhenTheTitleDisagrees)
{
    std::string text = doc::renderPage(pageOfFields("/t/NEW.DBF", {"A"}));
    // The first match is the one in the title. Both texts are 17 characters long, and the cell
    // with the table's name keeps NEW.
    text.replace(text.find("Table: /t/NEW.DBF"), 17, "Table: /t/OLD.DBF");
    // Only NEW can be read. Had the title been used for the lookup, the page would have been
    // unreadable instead of rebuilt.
    const std::map<std::string, doc::Page> tables = {
        {"/t/NEW.DBF", pageOfFields("/t/NEW.DBF", {"A", "B"})}};
    const doc::UpdatePlan plan =
        doc::planUpdate(doc::readDictionary(text), test::memoryReader(tables));
    ASSERT_EQ(plan.pages.size(), 1u);
    EXPECT_TRUE(plan.pages[0].titleDiffers);
    // The rebuilt title is made from the path in the cell, so the disagreement is gone after the
    // update.
    EXPECT_EQ(plan.text, doc::renderPage(tables.at("/t/NEW.DBF")));
    EXPECT_NE(doc::updateSummary(plan).find("its title names another table"), std::string::npos);
}

TEST(DictionaryUpdate, aRebuiltLastPageKeepsTheMissingLineEndMissing)
{
    std::string text = doc::renderPage(pageOfFields("/t/T.DBF", {"A"}));
    // Takes off the final CR LF, as an editor might leave the file.
    text.resize(text.size() - 2);
    const std::map<std::string, doc::Page> tables = {
        {"/t/T.DBF", pageOfFields("/t/T.DBF", {"A", "B"})}};
    const doc::UpdatePlan plan =
        doc::planUpdate(doc::readDictionary(text), test::memoryReader(tables));
    const std::string expected = doc::renderPage(tables.at("/t/T.DBF"));
    // The added field makes the page grow, but its end stays where the old one had it: the
    // renderer's last two bytes must not come back.
    EXPECT_EQ(plan.text, expected.substr(0, expected.size() - 2));
}

// One stray byte is one character read as Windows-1252: the UTF-8 around it stays as it is,
// and only a page the update rebuilds is written again, in UTF-8.
TEST(DictionaryUpdate, readsAStrayByteAsWindows1252AndRewritesOnlyTheRebuiltPages)
{
    doc::Page t = pageOfFields("/t/T.DBF", {"A"});
    // The same letter twice, once as the UTF-8 pair C3 A9 and once as the single byte E9. Reading
    // the whole line as Windows-1252 would garble the first; reading it strictly as UTF-8 would
    // reject the second.
    t.fields[0].description = "caf\xC3\xA9 and a stray caf\xE9";
    doc::Page u = pageOfFields("/t/U.DBF", {"A"});
    u.fields[0].description = "na\xEFve";
    const std::string notes = "Notas \xE9\r\n";
    const std::string bytes = notes + doc::renderPage(t) + doc::renderPage(u);
    std::map<std::string, doc::Page> tables = {{"/t/T.DBF", pageOfFields("/t/T.DBF", {"A"})},
                                               {"/t/U.DBF", pageOfFields("/t/U.DBF", {"A"})}};
    const doc::Dictionary dictionary = doc::readDictionary(bytes);
    ASSERT_EQ(dictionary.pageCount(), 2u);
    EXPECT_EQ(dictionary.pieces[1].page.fields[0].description,
              "caf\xC3\xA9 and a stray caf\xC3\xA9");
    // One line each for the notes, the cell of T and the cell of U.
    EXPECT_EQ(dictionary.notUtf8Lines, 3u);

    const doc::UpdatePlan same = doc::planUpdate(dictionary, test::memoryReader(tables));
    EXPECT_FALSE(same.changes());
    // The decoded text serves for reading only. An update that rebuilds nothing must give back the
    // original bytes, the strays included.
    EXPECT_EQ(same.text, bytes);
    const std::string sameSummary = doc::updateSummary(same);
    EXPECT_NE(sameSummary.find("line 1: a byte that is not UTF-8, read as Windows-1252: E9 as "
                               "\xC3\xA9; kept byte for byte\n"),
              std::string::npos)
        << sameSummary;

    tables["/t/T.DBF"] = pageOfFields("/t/T.DBF", {"A", "B"});
    const doc::UpdatePlan changed = doc::planUpdate(dictionary, test::memoryReader(tables));
    ASSERT_EQ(changed.pages[0].state, State::Rebuilt);
    // Offset and length count in the new text. The page of U starts later there than in the old
    // one, because T has gained a row.
    const std::string rebuilt =
        changed.text.substr(changed.pages[0].newOffset, changed.pages[0].newLength);
    EXPECT_NE(rebuilt.find(">caf\xC3\xA9 and a stray caf\xC3\xA9</td>"), std::string::npos);
    EXPECT_EQ(changed.text.substr(0, notes.size()), notes);
    // U is not rebuilt, so its single byte EF is still in place, although T before it was written
    // in UTF-8.
    EXPECT_EQ(changed.text.substr(changed.pages[1].newOffset), doc::renderPage(u));
    const std::string summary = doc::updateSummary(changed);
    EXPECT_NE(summary.find(": E9 as \xC3\xA9; written in UTF-8 in the rebuilt page\n"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find(": EF as \xC3\xAF; kept byte for byte\n"), std::string::npos);
}

// A page whose lines an editor or a checkout turned into LF is rebuilt in LF; the cells keep
// their bytes, CR LF inside them included.
TEST(DictionaryUpdate, aRebuiltPageKeepsTheLineEndsItHad)
{
    doc::Page page = pageOfFields("/t/T.DBF", {"A"});
    std::string text = doc::renderPage(page);
    // Erasing the CR leaves the LF at the same index, so the search goes on from there and each
    // pair is handled once.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    const std::string cell = "typed\r\nin two lines";
    // 16 is the length of the opening tag, so the text goes between the tags of the first empty
    // description cell, that of A. It is put in after the loop above, which makes its CR LF the
    // only one in the page.
    text.replace(text.find("<td width=\"45%\"></td>") + 16, 0, cell);
    const std::map<std::string, doc::Page> tables = {
        {"/t/T.DBF", pageOfFields("/t/T.DBF", {"A", "B"})}};
    const doc::UpdatePlan plan =
        doc::planUpdate(doc::readDictionary(text), test::memoryReader(tables));
    ASSERT_TRUE(plan.changes());
    doc::Page expected = tables.at("/t/T.DBF");
    expected.fields[0].description = cell;
    std::string lf = doc::renderPage(expected);
    for (std::size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n", at))
        lf.erase(at, 1);
    // The loop has also taken the CR out of the cell, where it belongs, so it is put back there
    // before the comparison.
    lf.replace(lf.find("typed\nin"), 8, "typed\r\nin");
    EXPECT_EQ(plan.text, lf);
}

// A path with a control character is never looked up: a NUL would end it early, so that the
// page of CUSTOMER.DBF\0.OLD/GONE.DBF checked against CUSTOMER.DBF.
TEST(DictionaryUpdate, aPathWithAControlCharacterIsRefusedForItsPage)
{
    std::vector<std::string> asked;
    // Answers any path with a table that would match its page. A failed state below can therefore
    // only come from the path being refused before the reader is asked.
    const doc::TableReader reader = [&asked](const std::string& path) {
        asked.push_back(path);
        return doc::TableRead{pageOfFields(path, {"A"}), {}};
    };
    // The s suffix keeps the NUL and what follows it in the string; a plain literal would end
    // there. The others are a tab, DEL, and U+0085, a control character that takes two bytes in
    // UTF-8.
    for (const std::string& path : {"/t/CUSTOMER.DBF\0.OLD/GONE.DBF"s, "/t/A\tB.DBF"s,
                                    "/t/A\x7f.DBF"s, "/t/A\xc2\x85.DBF"s}) {
        SCOPED_TRACE(path);
        asked.clear();
        const doc::Dictionary dictionary =
            doc::readDictionary(doc::renderPage(pageOfFields(path, {"A"})));
        ASSERT_EQ(dictionary.pageCount(), 1u);
        // The path is read from the page unshortened, so the refusal rests on the path as it
        // stands there.
        ASSERT_EQ(dictionary.pieces[0].page.path, path);
        const doc::CheckReport report = doc::checkDictionary(dictionary, reader);
        EXPECT_FALSE(report.matches());
        EXPECT_EQ(report.pages[0].state, doc::PageCheck::State::TableMissing);
        EXPECT_NE(report.pages[0].error.find("the path on the page holds a control character ("),
                  std::string::npos);
        const doc::UpdatePlan plan = doc::planUpdate(dictionary, reader);
        EXPECT_EQ(plan.pages[0].state, State::Unreadable);
        EXPECT_TRUE(asked.empty());
    }
    const doc::CheckReport nul = doc::checkDictionary(
        doc::readDictionary(doc::renderPage(pageOfFields("CUSTOMER.DBF\0.OLD/GONE.DBF"s, {"A"}))),
        reader);
    // CUSTOMER.DBF is 12 bytes long, so the NUL is byte 13 counted from 1. The summary prints it
    // as \x00, which keeps the output free of the NUL itself.
    EXPECT_NE(doc::checkSummary(nul).find(
                  "CUSTOMER.DBF\\x00.OLD/GONE.DBF: table missing (the path on the page holds a "
                  "control character (0x00 at byte 13); no table is looked up by it)"),
              std::string::npos)
        << doc::checkSummary(nul);
}

TEST(DictionaryUpdate, twoPagesOfOneTableAreWarnedOf)
{
    const std::map<std::string, doc::Page> tables = {{"/t/T.DBF", pageOfFields("/t/T.DBF", {"A"})},
                                                     {"/t/U.DBF", pageOfFields("/t/U.DBF", {"A"})}};
    const std::string text = doc::renderPage(tables.at("/t/T.DBF")) +
                             doc::renderPage(tables.at("/t/U.DBF")) +
                             doc::renderPage(pageOfFields("/t/./T.DBF", {"A"}));
    const doc::Dictionary dictionary = doc::readDictionary(text);
    // The third page spells the path of the first with an extra "./". The map knows the plain
    // spelling alone, so the reader translates it, as a file system would.
    const doc::TableReader reader = [&](const std::string& path) {
        return test::memoryReader(tables)(path == "/t/./T.DBF" ? "/t/T.DBF" : path);
    };
    const doc::CheckReport report = doc::checkDictionary(dictionary, reader);
    ASSERT_EQ(report.pages.size(), 3u);
    EXPECT_EQ(report.pages[0].sameTableAs, 0u);
    EXPECT_EQ(report.pages[1].sameTableAs, 0u);
    // The value is the line on which the earlier page of the same table starts; 0 stands for none.
    // The first page of a pair is not marked, only the later one.
    EXPECT_EQ(report.pages[2].sameTableAs, 1u);
    EXPECT_TRUE(report.matches()) << "a warning, not a failure";
    EXPECT_NE(doc::checkSummary(report).find(
                  "/t/./T.DBF: 0 of 1 field described; Alias empty; Description empty; warning: "
                  "the same table as the page at line 1\n"),
              std::string::npos)
        << doc::checkSummary(report);
    EXPECT_NE(doc::checkJson(report).find("\"same_table_as\": 1,\n"), std::string::npos);
    EXPECT_NE(doc::updateSummary(doc::planUpdate(dictionary, reader))
                  .find("/t/./T.DBF: up to date\n  warning: the same table as the page at line 1; "
                        "each page is updated on its own\n"),
              std::string::npos);
}

TEST(DictionaryUpdate, theSummaryShowsControlCharactersSoTheyCannotSteerATerminal)
{
    doc::Page page = pageOfFields("/t/T.DBF", {"A", "B"});
    // The literal is split because a hex escape takes in every hex digit after it: unsplit, the c1
    // would become part of \x9b. C2 9B is U+009B, a control character in two bytes. The text
    // belongs to B, which the table lacks, so the summary has to quote it.
    page.fields[1].description = "red \x1b[31mtext\x1b[0m\r\nbell\x07 \xc2\x9b"
                                 "c1";
    const std::map<std::string, doc::Page> tables = {{"/t/T.DBF", pageOfFields("/t/T.DBF", {"A"})}};
    const doc::UpdatePlan plan =
        doc::planUpdate(doc::readDictionary(doc::renderPage(page)), test::memoryReader(tables));
    const std::string summary = doc::updateSummary(plan);
    // CR LF stays a line break, so that a description of several lines can still be read; the
    // other control characters come out as visible escapes.
    EXPECT_NE(summary.find("red \\x1B[31mtext\\x1B[0m\r\nbell\\x07 \\u009Bc1"), std::string::npos)
        << summary;
    EXPECT_EQ(summary.find('\x1b'), std::string::npos);
}

TEST(DictionaryCheck, tellsPerTableWhetherItsPageIsTrueAndHowMuchIsDescribed)
{
    Documented d;
    documentBefore(d);
    // A page for a table that is gone, two of its three fields described.
    doc::Page gone = pageOfFields(d.path("GONE.DBF"), {"A", "B", "C"});
    gone.alias = "gone";
    gone.fields[0].description = "a";
    gone.fields[2].description = "c";
    d.text += doc::renderPage(gone);
    const doc::Dictionary dictionary = doc::readDictionary(d.text);

    const doc::CheckReport before =
        doc::checkDictionary(dictionary, test::engineReader(d.passwords));
    ASSERT_EQ(before.pages.size(), 4u);
    EXPECT_FALSE(before.matches()) << "one table is missing";
    EXPECT_EQ(before.pages[0].state, doc::PageCheck::State::Matches);
    EXPECT_TRUE(before.pages[0].complete());
    EXPECT_EQ(before.pages[3].state, doc::PageCheck::State::TableMissing);
    // With no table to go by, the rows on the page are counted: A and C are described, B is not.
    EXPECT_EQ(before.pages[3].described, 2u);
    EXPECT_EQ(before.pages[3].undescribed, (std::vector<std::string>{"B"}));
    EXPECT_TRUE(before.pages[3].descriptionEmpty);
    EXPECT_FALSE(before.complete());

    // Just the tables change; the dictionary read above is used again, so any difference between
    // the two reports comes from the tables.
    copyTables(changedTables("after"), d.dir.path());
    const doc::CheckReport after =
        doc::checkDictionary(dictionary, test::engineReader(d.passwords));
    const doc::PageCheck& customer = after.pages[0];
    EXPECT_EQ(customer.state, doc::PageCheck::State::Differs);
    // The table's nine fields are counted, not the eight rows of the page. The text of FAX does
    // not count, as its field is gone, which leaves seven described; EMAIL and ACTIVE have none.
    EXPECT_EQ(customer.fields, 9u);
    EXPECT_EQ(customer.described, 7u);
    EXPECT_EQ(customer.undescribed, (std::vector<std::string>{"EMAIL", "ACTIVE"}));
    EXPECT_EQ(after.pages[1].state, doc::PageCheck::State::Matches);
    EXPECT_EQ(after.pages[2].state, doc::PageCheck::State::Differs);

    const std::string summary = doc::checkSummary(after);
    EXPECT_NE(summary.find(d.path("ORDERS.DBF") + ": 4 of 4 fields described\n"), std::string::npos)
        << summary;
    EXPECT_NE(summary.find(d.path("CUSTOMER.DBF") +
                           ": does not match its table: 2 fields added (EMAIL, ACTIVE), 1 field "
                           "removed (FAX), "),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("; 7 of 9 fields described\n"), std::string::npos);
    EXPECT_NE(summary.find(d.path("GONE.DBF") + ": table missing ("), std::string::npos);
    EXPECT_NE(summary.find("; 2 of 3 fields described; Description empty\n"), std::string::npos);
    // ORDERS matches, CUSTOMER and ITEMS do not, GONE is missing. The two with empty cells are
    // CUSTOMER, for its new fields, and GONE, for B and its Description.
    EXPECT_NE(summary.find("4 pages: 1 matches its table, 2 do not, 1 table missing; 2 with "
                           "empty cells.\n"),
              std::string::npos)
        << summary;
}

// A cell counts as described for what a reader of the page sees in it.
TEST(DictionaryCheck, countsADescriptionOnlyForTextAReaderSees)
{
    struct Case
    {
        std::string cell;
        bool described;
    };
    // Whitespace counts as nothing in any form: plain, as an entity with or without its semicolon,
    // or as UTF-8 bytes. So do tags, comments, even unclosed ones, and the contents of style and
    // script. A > inside a quoted attribute does not end its tag. Text that a browser would show
    // does count: an unknown entity such as &bogus; appears as written, and the < in "a < b" opens
    // no tag.
    const std::vector<Case> cases = {
        {"", false},
        {" \t\r\n ", false},
        {"&nbsp;", false},
        {"&nbsp", false},
        {"&#32;&#x20;&#160;&#xA0;&#9;&#10", false},
        {"\xc2\xa0", false},
        {"\xe2\x80\x83\xe3\x80\x80\xe2\x80\x8b\xef\xbb\xbf", false},
        {"<br>", false},
        {"<BR/>\r\n<p></p>", false},
        {"<!-- TODO -->", false},
        {"<!-- TODO", false},
        {"<!-->", false},
        {"<b>&ensp;</b><i>&thinsp;&ZeroWidthSpace;</i>", false},
        {"<span title=\"a > b\"></span>", false},
        {"<style>p { color: red }</style><script>x()</script>", false},
        {"x", true},
        {"&amp;", true},
        {"&bogus;", true},
        {"&#65;", true},
        {"<b>bold</b>", true},
        {"<!-- TODO --> done", true},
        {"a < b", true},
        {"caf\xc3\xa9", true},
        {"\xc2\xa0x\xc2\xa0", true},
        {"<br>.", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc::isDescribed(c.cell), c.described) << c.cell;

    // The same rule through the whole check: three cells hold something, but nothing a reader
    // would see, and B alone has text.
    doc::Page page = pageOfFields("/t/T.DBF", {"A", "B"});
    page.alias = "&nbsp;";
    page.description = "<!-- TODO -->";
    page.fields[0].description = "<br>";
    page.fields[1].description = "B holds this";
    const std::map<std::string, doc::Page> tables = {
        {"/t/T.DBF", pageOfFields("/t/T.DBF", {"A", "B"})}};
    const doc::Dictionary dictionary = doc::readDictionary(doc::renderPage(page));
    const doc::CheckReport report = doc::checkDictionary(dictionary, test::memoryReader(tables));
    EXPECT_EQ(report.pages[0].described, 1u);
    EXPECT_EQ(report.pages[0].undescribed, (std::vector<std::string>{"A"}));
    EXPECT_TRUE(report.pages[0].aliasEmpty);
    EXPECT_TRUE(report.pages[0].descriptionEmpty);
    EXPECT_FALSE(report.complete());
    // F3 goes to them too.
    EXPECT_EQ(doc::blankCells(dictionary).size(), 3u);
}

TEST(DictionaryCheck, aBrokenPageFailsTheCheckAndANoteDoesNot)
{
    doc::Page page = pageOfFields("/t/T.DBF", {"A"});
    page.alias = "t";
    page.description = "the table";
    page.fields[0].description = "a";
    const std::map<std::string, doc::Page> tables = {{"/t/T.DBF", pageOfFields("/t/T.DBF", {"A"})}};
    const std::string good = doc::renderPage(page);

    // The cells are all filled, so the note before the page is the one thing that could spoil the
    // result.
    const doc::CheckReport noted =
        doc::checkDictionary(doc::readDictionary("a note\r\n" + good), test::memoryReader(tables));
    EXPECT_TRUE(noted.matches());
    EXPECT_TRUE(noted.complete());

    std::string broken = good;
    // Skips the > and the a, then removes the five characters of the closing tag. The field's name
    // is a capital A, so the match can only be its description.
    broken.erase(broken.find(">a</td>") + 2, 5);
    const doc::CheckReport failed =
        doc::checkDictionary(doc::readDictionary(good + broken), test::memoryReader(tables));
    // The damaged copy is no page any more and is missing from this list. The failure has to come
    // from elsewhere in the report, or a lost page would go unnoticed.
    EXPECT_EQ(failed.pages.size(), 1u);
    EXPECT_FALSE(failed.matches());
    EXPECT_NE(doc::checkSummary(failed).find("line 45: a page kept as text (its table: /t/T.DBF)"),
              std::string::npos)
        << doc::checkSummary(failed);
}

// The summaries and the JSON name page starts that do not read as pages, each with its line,
// and the check fails on them.
TEST(DictionaryCheck, namesEveryPageStartThatDoesNotReadAndFailsOnIt)
{
    const std::map<std::string, doc::Page> tables = {{"/t/T.DBF", pageOfFields("/t/T.DBF", {"A"})}};
    const std::string good = doc::renderPage(tables.at("/t/T.DBF"));
    std::string edited = good;
    // Replaces the opening <html>, 6 characters. The attribute is valid HTML but not what the
    // renderer writes, so the start must be recognised as a page's and still be refused.
    edited.replace(0, 6, "<html lang=\"en\">");
    const doc::Dictionary dictionary = doc::readDictionary(good + edited);
    EXPECT_EQ(dictionary.brokenPages, 1u);
    const doc::CheckReport report = doc::checkDictionary(dictionary, test::memoryReader(tables));
    EXPECT_FALSE(report.matches());
    const std::string summary = doc::checkSummary(report);
    EXPECT_NE(summary.find("line 45: a page kept as text: the page is not as tabledoc writes it at "
                           "its start: found '<html lang=\"en\">' where tabledoc writes '<html>' "
                           "(line 45)\n"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("; 1 page that tabledoc cannot read.\n"), std::string::npos) << summary;
    const std::string json = doc::checkJson(report);
    EXPECT_NE(json.find("\"broken_page\": true"), std::string::npos);
    EXPECT_NE(json.find("\"broken_pages\": 1,"), std::string::npos);
    const doc::UpdatePlan plan = doc::planUpdate(dictionary, test::memoryReader(tables));
    EXPECT_EQ(plan.brokenPages, 1u);
    // The update leaves what it cannot read byte for byte as it is, and the good page before it is
    // up to date, so the whole text comes back.
    EXPECT_EQ(plan.text, good + edited);
    EXPECT_NE(doc::updateSummary(plan).find(
                  "1 page: 0 rebuilt, 1 up to date, 0 cannot be read; 1 page that tabledoc "
                  "cannot read kept as text.\n"),
              std::string::npos)
        << doc::updateSummary(plan);
}

} // namespace

// The update and the check as a dictionary follows its tables: tables without a page added,
// pages of tables that are gone taken out, pages of tables that moved pointed at them, fields
// renamed with their descriptions; on pages and tables held in memory.
#include "Dictionary.h"
#include "DictionaryCheck.h"
#include "DictionaryTesting.h"
#include "DictionaryUpdate.h"
#include "Page.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace tabledoc;
using State = doc::PageUpdate::State;

struct Field
{
    const char* name;
    std::uint16_t type;
    std::uint16_t size;
    const char* description = "";
};

// Used both for the pages of a dictionary and for the tables read from disk. Both number their
// fields from 1 the same way, so a difference between page and table comes from the lists a test
// gives.
doc::Page pageOf(const std::string& path, const std::vector<Field>& fields)
{
    doc::Page page;
    page.path = path;
    std::uint16_t number = 0;
    for (const Field& field : fields)
        page.fields.push_back({++number, field.name, field.type, field.size, 0, field.description});
    return page;
}

// Each of the three fields has a description, so a page taken out loses three. FAX stands in the
// middle, where a renamed field can take its place between two unchanged neighbours.
const std::vector<Field> Customer = {{"CUSTNO", data::fldINT32, 4, "The number"},
                                     {"FAX", data::fldZSTRING, 15, "Fax number"},
                                     {"CITY", data::fldZSTRING, 20, "Where"}};
const std::vector<Field> Orders = {{"ORDERNO", data::fldINT32, 4, "The order"}};

// Tables as a reader of a folder tree finds them: the dictionary in /w/docs, paths from there.
struct Tables
{
    // Keyed by the path exactly as a page writes it. A path that is not here is a missing table to
    // the reader.
    std::map<std::string, doc::Page> byPath;

    // The reader and uncovered() both take the location from here, so one table has the same
    // location whichever way it is found. The path is appended as it is: "../data/X.DBF" gives
    // "/w/docs/../data/X.DBF".
    static std::string locationOf(const std::string& path) { return "/w/docs/" + path; }
    // The reader captures this object and looks into byPath when it is called, so the Tables must
    // outlive it, and a table added later is found too.
    doc::TableReader reader() const
    {
        return [this](const std::string& path) {
            doc::TableRead read;
            read.location = locationOf(path);
            const auto found = byPath.find(path);
            if (found == byPath.end()) {
                read.error = path + ": no such file";
                // This flag sets a table that is gone apart from one that is there but cannot be
                // read. The page is left unset in both cases.
                read.missing = true;
                return read;
            }
            read.page = found->second;
            return read;
        };
    }
    // Does two things: it puts the table where the reader finds it, and returns it as a table
    // without a page for UpdateOptions::uncovered. A second call with the same path replaces the
    // first table.
    doc::UncoveredTable uncovered(const std::string& path, const std::vector<Field>& fields)
    {
        doc::Page page = pageOf(path, fields);
        // Descriptions belong to the dictionary, not to the table. Clearing them lets a test pass
        // the same list for page and table, and proves that a description found after an update
        // came from the old page.
        for (doc::PageField& field : page.fields)
            field.description.clear();
        byPath[path] = page;
        doc::UncoveredTable table;
        table.path = path;
        table.read = doc::TableRead{page, {}};
        table.read.location = locationOf(path);
        return table;
    }
    // For a table that already has a page, or whose page is expected to find it: it is registered
    // and the returned value is dropped.
    void add(const std::string& path, const std::vector<Field>& fields) { uncovered(path, fields); }
};

// Pages follow each other with nothing between them, so any other text in a dictionary is what a
// test adds itself.
std::string textOf(const std::vector<doc::Page>& pages)
{
    std::string text;
    for (const doc::Page& page : pages)
        text += doc::renderPage(page);
    return text;
}

TEST(DictionaryFollows, aTableWithoutAPageGetsOneAfterTheLastPageOfItsFolder)
{
    Tables tables;
    tables.add("../data/CUSTOMER.DBF", Customer);
    tables.add("../other/ORDERS.DBF", Orders);
    const doc::Dictionary dictionary = doc::readDictionary(
        textOf({pageOf("../data/CUSTOMER.DBF", Customer), pageOf("../other/ORDERS.DBF", Orders)}) +
        "<p>a note at the end</p>\r\n");
    doc::UpdateOptions options;
    // The first table lies in a folder that already has a page, the second in one that has none.
    // This covers both places where a new page can go.
    options.uncovered = {tables.uncovered("../data/NEW.DBF", {{"ID", data::fldINT32, 4}}),
                         tables.uncovered("../elsewhere/LAST.DB", {{"X", data::fldINT16, 2}})};

    const doc::UpdatePlan plan = doc::planUpdate(dictionary, tables.reader(), options);
    // Two pages from the dictionary and two added. NEW.DBF comes right after CUSTOMER.DBF, ahead
    // of the page from ../other, and LAST.DB comes last.
    ASSERT_EQ(plan.pages.size(), 4u);
    EXPECT_EQ(plan.pages[0].path, "../data/CUSTOMER.DBF");
    EXPECT_EQ(plan.pages[1].state, State::Added);
    EXPECT_EQ(plan.pages[1].path, "../data/NEW.DBF");
    EXPECT_EQ(plan.pages[2].path, "../other/ORDERS.DBF");
    EXPECT_EQ(plan.pages[3].state, State::Added);
    EXPECT_TRUE(plan.changes());
    // Every word stays; the new pages read as pages of their tables, with nothing described.
    const doc::Dictionary updated = doc::readDictionary(plan.text);
    ASSERT_EQ(updated.pageCount(), 4u);
    EXPECT_EQ(updated.pieces[1].page.path, "../data/NEW.DBF");
    EXPECT_EQ(updated.pieces[0].page.fields[0].description, "The number");
    // With no page from its folder to follow, the new page goes to the very end of the text, after
    // the closing note and not before it.
    EXPECT_TRUE(plan.text.ends_with(
        "<p>a note at the end</p>\r\n" +
        doc::renderPage(pageOf("../elsewhere/LAST.DB", {{"X", data::fldINT16, 2}}))));
    const std::string summary = doc::updateSummary(plan);
    EXPECT_NE(summary.find("no page: ../data/NEW.DBF; a page of its 1 field is added\n"),
              std::string::npos)
        << summary;
    // The count of 2 pages covers those the dictionary had; the added ones are counted apart.
    EXPECT_NE(summary.find("2 pages: 0 rebuilt, 2 up to date, 0 cannot be read; 2 pages added; 1 "
                           "piece of other text kept unchanged.\n"),
              std::string::npos)
        << summary;

    // The check gets the same dictionary, reader and tables as the update. Both existing pages
    // agree with their tables, so the two tables without a page are what makes matches() false.
    const doc::CheckReport report =
        doc::checkDictionary(dictionary, tables.reader(), options.uncovered);
    EXPECT_FALSE(report.matches());
    const std::string check = doc::checkSummary(report);
    EXPECT_NE(check.find("no page: ../data/NEW.DBF\nno page: ../elsewhere/LAST.DB\n"),
              std::string::npos)
        << check;
    EXPECT_NE(check.find("; 2 tables without a page.\n"), std::string::npos) << check;
}

TEST(DictionaryFollows, aMissingTablesPageStaysOrIsTakenOutShowingWhatItSaid)
{
    Tables tables;
    // CUSTOMER.DBF is left out on purpose, so the reader reports it as missing.
    tables.add("../data/ORDERS.DBF", Orders);
    const doc::Dictionary dictionary = doc::readDictionary(
        textOf({pageOf("../data/CUSTOMER.DBF", Customer), pageOf("../data/ORDERS.DBF", Orders)}));

    // Without options a missing table changes nothing: its page is reported as unreadable and
    // kept, and the plan has no changes to write.
    const doc::UpdatePlan kept = doc::planUpdate(dictionary, tables.reader());
    EXPECT_EQ(kept.pages[0].state, State::Unreadable);
    EXPECT_TRUE(kept.pages[0].missing);
    EXPECT_FALSE(kept.changes());
    EXPECT_NE(doc::updateSummary(kept).find("../data/CUSTOMER.DBF: table missing, its page stays "
                                            "as it is: no such file (--drop-missing takes it "
                                            "out)\n"),
              std::string::npos);

    doc::UpdateOptions options;
    options.dropMissing = true;
    const doc::UpdatePlan dropped = doc::planUpdate(dictionary, tables.reader(), options);
    EXPECT_EQ(dropped.pages[0].state, State::Dropped);
    // The page goes as a whole: what is left is exactly the text of the other page.
    EXPECT_EQ(dropped.text, doc::renderPage(pageOf("../data/ORDERS.DBF", Orders)));
    EXPECT_EQ(dropped.droppedPageDescriptions(), 3u);
    const std::string summary = doc::updateSummary(dropped);
    // The descriptions exist nowhere else once the page is out, so the summary has to show them in
    // full.
    EXPECT_NE(summary.find("../data/CUSTOMER.DBF: table missing, its page is taken out "
                           "(--drop-missing); what it said:\n"
                           "  CUSTNO:\n-----\nThe number\n-----\n"
                           "  FAX:\n-----\nFax number\n-----\n"
                           "  CITY:\n-----\nWhere\n-----\n"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("The update drops 3 descriptions of missing tables' pages, shown "
                           "above.\n"),
              std::string::npos);

    // A table that cannot be read for another reason is no missing table: its page stays.
    doc::TableReader locked = [](const std::string& path) {
        return doc::TableRead{std::nullopt, path + ": the table is protected by a password"};
    };
    const doc::UpdatePlan protectedPages = doc::planUpdate(dictionary, locked, options);
    EXPECT_EQ(protectedPages.pages[0].state, State::Unreadable);
    EXPECT_EQ(protectedPages.text, dictionary.text);
}

TEST(DictionaryFollows, aTableThatMovedIsFollowedWhenItsNameAndFieldsTellItApart)
{
    Tables tables;
    tables.add("../data/ORDERS.DBF", Orders);
    const doc::Dictionary dictionary = doc::readDictionary(
        textOf({pageOf("../data/CUSTOMER.DBF", Customer), pageOf("../data/ORDERS.DBF", Orders)}));
    // CITY grows from 20 to 30 and the file name changes its case. Neither keeps the table from
    // being recognised as the one that moved.
    std::vector<Field> grown = Customer;
    grown[2].size = 30;
    doc::UpdateOptions options;
    options.uncovered = {tables.uncovered("../archive/customer.dbf", grown)};

    const doc::UpdatePlan plan = doc::planUpdate(dictionary, tables.reader(), options);
    // Still two pages: the page that follows its table uses up the uncovered table, so no page is
    // added for it.
    ASSERT_EQ(plan.pages.size(), 2u);
    EXPECT_EQ(plan.pages[0].state, State::Rebuilt);
    EXPECT_EQ(plan.pages[0].movedFrom, "../data/CUSTOMER.DBF");
    EXPECT_EQ(plan.pages[0].path, "../archive/customer.dbf");
    const doc::Dictionary updated = doc::readDictionary(plan.text);
    EXPECT_EQ(updated.pieces[0].page.path, "../archive/customer.dbf");
    // The table itself has no descriptions, so this one was carried over from the page at the old
    // path.
    EXPECT_EQ(updated.pieces[0].page.fields[1].description, "Fax number");
    EXPECT_EQ(updated.pieces[0].page.fields[2].size, "0030");
    EXPECT_NE(doc::updateSummary(plan).find(
                  "../archive/customer.dbf: its table moved here from ../data/CUSTOMER.DBF; the "
                  "page follows it, every description kept\n"
                  "  changed: CITY: size 0020 → 0030\n"),
              std::string::npos)
        << doc::updateSummary(plan);
    const doc::CheckReport report =
        doc::checkDictionary(dictionary, tables.reader(), options.uncovered);
    EXPECT_EQ(report.pages[0].movedTo, "../archive/customer.dbf");

    // Other fields, or the name twice among the tables without a page: no move, a new page.
    for (const auto& candidates :
         {std::vector<doc::UncoveredTable>{tables.uncovered("../archive/CUSTOMER.DBF", Orders)},
          std::vector<doc::UncoveredTable>{tables.uncovered("../a/CUSTOMER.DBF", Customer),
                                           tables.uncovered("../b/CUSTOMER.DBF", Customer)}}) {
        // First one table with the right name but the fields of Orders, then two tables that fit
        // equally well. In both cases the old page stays unreadable, and the tables get pages of
        // their own: one, then two.
        options.uncovered = candidates;
        const doc::UpdatePlan other = doc::planUpdate(dictionary, tables.reader(), options);
        EXPECT_EQ(other.pages[0].state, State::Unreadable);
        EXPECT_EQ(other.count(State::Added), candidates.size());
    }
}

TEST(DictionaryFollows, aRenamedFieldKeepsItsDescriptionWhenToldAndIsSuggestedOtherwise)
{
    Tables tables;
    // FAX becomes TELEFAX at the same place with the same type and size, which is what the
    // suggestion rests on.
    std::vector<Field> renamed = Customer;
    renamed[1].name = "TELEFAX";
    renamed[1].description = "";
    tables.add("../data/CUSTOMER.DBF", renamed);
    const doc::Dictionary dictionary =
        doc::readDictionary(textOf({pageOf("../data/CUSTOMER.DBF", Customer)}));

    // Without a rename the two names are different fields, so FAX's description would be dropped.
    // The summary then offers the option that would keep it, but the plan does not apply it by
    // itself.
    const doc::UpdatePlan refused = doc::planUpdate(dictionary, tables.reader());
    EXPECT_EQ(refused.droppedDescriptions(), 1u);
    ASSERT_EQ(refused.pages[0].comparison.suggestions.size(), 1u);
    EXPECT_NE(doc::updateSummary(refused).find(
                  "  suggestion: --rename 'CUSTOMER.DBF:FAX=TELEFAX' carries the description of "
                  "FAX over to TELEFAX, which stands in its place with the same type and size\n"),
              std::string::npos)
        << doc::updateSummary(refused);
    EXPECT_NE(doc::checkSummary(doc::checkDictionary(dictionary, tables.reader()))
                  .find("--rename 'CUSTOMER.DBF:FAX=TELEFAX' would carry the description of FAX "
                        "over to TELEFAX"),
              std::string::npos);

    // A rename may name its table by file name, in either case, or by the whole path as the page
    // writes it.
    for (const char* table : {"CUSTOMER.DBF", "customer.dbf", "../data/CUSTOMER.DBF"}) {
        doc::UpdateOptions options;
        options.renames = {*doc::fieldRenameOf(std::string(table) + ":FAX=TELEFAX")};
        const doc::UpdatePlan plan = doc::planUpdate(dictionary, tables.reader(), options);
        EXPECT_EQ(plan.droppedDescriptions(), 0u) << table;
        EXPECT_TRUE(plan.unusedRenames.empty()) << table;
        const doc::Dictionary updated = doc::readDictionary(plan.text);
        EXPECT_EQ(updated.pieces[0].page.fields[1].name, "TELEFAX");
        EXPECT_EQ(updated.pieces[0].page.fields[1].description, "Fax number") << table;
        EXPECT_NE(doc::updateSummary(plan).find(
                      "  renamed: FAX → TELEFAX, its description carried over (--rename)\n"),
                  std::string::npos);
    }

    doc::UpdateOptions wrong;
    // The first names a table that has no page here, the second a field that the page does not
    // have. Both are reported as unused, so a typing error does not pass unnoticed.
    wrong.renames = {*doc::fieldRenameOf("ORDERS.DBF:FAX=TELEFAX"),
                     *doc::fieldRenameOf("CUSTOMER.DBF:PHONE=TELEFAX")};
    const doc::UpdatePlan unused = doc::planUpdate(dictionary, tables.reader(), wrong);
    EXPECT_EQ(unused.unusedRenames.size(), 2u);
    EXPECT_NE(doc::updateSummary(unused).find(
                  "--rename 'ORDERS.DBF:FAX=TELEFAX' pairs nothing: no page of ORDERS.DBF has a "
                  "row FAX whose table has a field TELEFAX that no other --rename pairs "
                  "first\n"),
              std::string::npos);

    // The colon after the drive letter belongs to the path; the one before the field name ends the
    // table.
    EXPECT_EQ(doc::fieldRenameOf("C:\\APP\\T.DBF:A=B")->table, "C:\\APP\\T.DBF");
    // In turn: no equals sign, no colon, an empty table, an empty old name and an empty new name.
    for (const char* bad : {"T.DBF:A", "A=B", ":A=B", "T.DBF:=B", "T.DBF:A="})
        EXPECT_FALSE(doc::fieldRenameOf(bad)) << bad;
    // The values go in as old name, new name, table, while the option prints the table first. A
    // quote inside a single-quoted shell word has to close the word, add an escaped quote and open
    // it again, so O'K becomes O'\''K.
    EXPECT_EQ(doc::renameOption({"O'K", "NEW", "T.DBF"}), "--rename 'T.DBF:O'\\''K=NEW'");
}

TEST(DictionaryFollows, aSplitPageLinksBackToItsIndexAndKeepsTheLinkWhenRebuilt)
{
    doc::Page page = pageOf("../../data/sub/CUSTOMER.DBF", Customer);
    // The ampersand has to be written as &amp; inside the attribute and come back as a plain one
    // when read.
    page.indexLink = "../../index.html?a&b";
    const std::string text = doc::renderPage(page);
    EXPECT_NE(text.find("<hr>\r\n<p><a href=\"../../index.html?a&amp;b\">Index of the "
                        "tables</a></p>\r\n</body>\r\n</html>\r\n"),
              std::string::npos);
    const doc::Dictionary read = doc::readDictionary(text);
    ASSERT_EQ(read.pageCount(), 1u);
    EXPECT_EQ(read.pieces[0].page.indexLink, "../../index.html?a&b");
    // The link stands after the fields, and reading it must not add a row or take one away.
    EXPECT_EQ(read.pieces[0].page.fields.size(), 3u);

    // Rebuilt from a table that changed, the page links where it linked.
    Tables tables;
    std::vector<Field> grown = Customer;
    // The added field makes the page differ from its table, which forces a rebuild; an unchanged
    // page would not show whether the link is written again.
    grown.push_back({"EMAIL", data::fldZSTRING, 60});
    tables.add("../../data/sub/CUSTOMER.DBF", grown);
    const doc::UpdatePlan plan = doc::planUpdate(read, tables.reader());
    EXPECT_EQ(plan.pages[0].state, State::Rebuilt);
    EXPECT_EQ(doc::readDictionary(plan.text).pieces[0].page.indexLink, "../../index.html?a&b");

    // A link left without its closing quote is a page that does not read, named as such.
    std::string broken = text;
    // The search finds the closing quote itself, and erasing one character removes just that.
    broken.erase(broken.find("\">Index"), 1);
    const doc::Dictionary brokenRead = doc::readDictionary(broken);
    EXPECT_EQ(brokenRead.pageCount(), 0u);
    ASSERT_EQ(brokenRead.notes.size(), 1u);
    EXPECT_NE(brokenRead.notes[0].note.find("the page's link to the index has no closing quote"),
              std::string::npos)
        << brokenRead.notes[0].note;
}

} // namespace

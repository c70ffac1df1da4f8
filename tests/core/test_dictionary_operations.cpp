// A dictionary against its tables, as the window's Update and the command line's update and
// check take it, and the dictionary file written back only while no one else wrote it.
#include "DictionaryCheck.h"
#include "DictionaryFile.h"
#include "DictionaryTables.h"
#include "DictionaryUpdate.h"
#include "Passwords.h"
#include "TTable.h"
#include "TablePage.h"
#include "TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace tabledoc;
namespace fs = std::filesystem;

namespace {

using State = doc::PageUpdate::State;

// Three real tables and a dictionary of their pages, the second table replaced since.
class DictionaryOfTables : public ::testing::Test
{
protected:
    // Each page is rendered from its table's copy in the temporary folder, so the pages in m_text
    // carry the same paths as m_paths, in the same order. Tests can therefore compare by index.
    void SetUp() override
    {
        const char* examples[] = {"AREACODE.DB", "PERSONS7.DBF", "VARIOUS9.DBF"};
        for (const char* example : examples) {
            const std::string path = m_dir.file(example);
            fs::copy_file(test::examplesDir() / example, path);
            m_paths.push_back(path);
            m_text += doc::renderPage(*core::documentTableFile(path, m_passwords).page);
        }
        // The path stays PERSONS7.DBF but now holds the content of VARIOUS9.DBF. This has to come
        // after the loop: done earlier, the page would be rendered from the new content and the
        // update would find nothing to rebuild.
        fs::copy_file(test::examplesDir() / "VARIOUS9.DBF", m_paths[1],
                      fs::copy_options::overwrite_existing);
        m_table.setPasswords(&m_passwords);
    }

    // Keeps the order of the plan's pages, so a test can compare the whole plan in one
    // expectation.
    static std::vector<State> statesOf(const doc::UpdatePlan& plan)
    {
        std::vector<State> states;
        for (const doc::PageUpdate& page : plan.pages)
            states.push_back(page.state);
        return states;
    }

    test::TempDir m_dir;
    // Declared before m_table, which is given its address, so it is destroyed after the table.
    data::PasswordKeeper m_passwords;
    data::TTable m_table;
    std::vector<std::string> m_paths;
    std::string m_text;
};

TEST_F(DictionaryOfTables, UpdateAndCheckReadEveryPagesTableAndTellTheChangedOne)
{
    const doc::Dictionary dictionary = doc::readDictionary(m_text);
    std::vector<std::string> started;
    core::TableReading tables{m_table};
    // The callback is asked before each table with the number already done, which starts at 0.
    // Returning true lets the reading go on.
    tables.starting = [&started](std::size_t done, const std::string& path) {
        started.push_back(std::to_string(done) + " " + path);
        return true;
    };

    const std::optional<doc::UpdatePlan> plan = core::planDictionaryUpdate(dictionary, tables);
    ASSERT_TRUE(plan);
    EXPECT_EQ(statesOf(*plan),
              (std::vector<State>{State::Unchanged, State::Rebuilt, State::Unchanged}));
    // Compared before the check below runs, because the check asks through the same callback and
    // would add its own entries.
    EXPECT_EQ(started,
              (std::vector<std::string>{"0 " + m_paths[0], "1 " + m_paths[1], "2 " + m_paths[2]}));

    const std::optional<doc::CheckReport> report = core::checkDictionaryTables(dictionary, tables);
    ASSERT_TRUE(report);
    EXPECT_FALSE(report->matches());
    // An assertion that ends the test, so the indexing below cannot run past a shorter report.
    ASSERT_EQ(report->pages.size(), 3u);
    EXPECT_EQ(report->pages[0].state, doc::PageCheck::State::Matches);
    EXPECT_EQ(report->pages[1].state, doc::PageCheck::State::Differs);
}

TEST_F(DictionaryOfTables, ACancelReadsNoTableMoreAndGivesNothing)
{
    const doc::Dictionary dictionary = doc::readDictionary(m_text);
    std::size_t asked = 0;
    core::TableReading tables{m_table};
    // The first question comes with done 0 and is answered true, the second with done 1 and is
    // answered false. That makes two questions for three tables, and the third is never asked
    // about.
    tables.starting = [&asked](std::size_t done, const std::string&) {
        ++asked;
        return done < 1;
    };
    EXPECT_FALSE(core::planDictionaryUpdate(dictionary, tables));
    EXPECT_EQ(asked, 2u);
    // The check shares the callback with the plan, so the count must start again to show that the
    // check stops at the same place.
    asked = 0;
    EXPECT_FALSE(core::checkDictionaryTables(dictionary, tables));
    EXPECT_EQ(asked, 2u);
}

TEST_F(DictionaryOfTables, APagesPathIsReadAtTheFileNameTheCallerGivesForIt)
{
    // Pages of the tables as they are now, naming them otherwise than the files are named.
    std::string text;
    for (const std::string& path : m_paths) {
        doc::Page page = *core::documentTableFile(path, m_passwords).page;
        page.path = "shown/" + fs::path(path).filename().string();
        text += doc::renderPage(page);
    }
    const doc::Dictionary dictionary = doc::readDictionary(text);
    core::TableReading tables{m_table};
    // Without a fileName callback nothing leads from "shown/AREACODE.DB" to the copy in the
    // temporary folder, so all three pages are unreadable.
    EXPECT_EQ(statesOf(*core::planDictionaryUpdate(dictionary, tables)),
              (std::vector<State>(3, State::Unreadable)));
    tables.fileName = [this](const std::string& shown) {
        return m_dir.file(shown.substr(std::string("shown/").size()));
    };
    // All three match, even the replaced second table, because these pages were rendered after
    // SetUp had exchanged the file.
    EXPECT_EQ(statesOf(*core::planDictionaryUpdate(dictionary, tables)),
              (std::vector<State>(3, State::Unchanged)));
}

TEST_F(DictionaryOfTables, TheUpdateIsSavedOnlyOverTheFileAsItWasRead)
{
    const std::string path = m_dir.file("dictionary.html");
    test::writeBytes(path, m_text);
    core::DictionaryFile file = core::readDictionaryFile(path);
    EXPECT_EQ(file.dictionary.pageCount(), 3u);
    EXPECT_EQ(system::identityOf(path), file.identity);

    // Someone saved their own text while the tables were read: theirs stays.
    test::writeBytes(path, m_text + "<p>typed meanwhile</p>\r\n");
    // The file still carries the identity taken at its first read, which no longer fits what is on
    // disk, so nothing is written.
    EXPECT_EQ(core::saveDictionary(file, "the update"), core::Saved::ChangedMeanwhile);
    EXPECT_EQ(test::readBytes(path), m_text + "<p>typed meanwhile</p>\r\n");

    // Reading again takes the identity of the file as it is now. Without this the second save
    // would be refused like the first.
    file = core::readDictionaryFile(path);
    EXPECT_EQ(core::saveDictionary(file, "the update"), core::Saved::Written);
    EXPECT_EQ(test::readBytes(path), "the update");
}

} // namespace

// The run over many tables that both faces call: the order it meets tables and folders in,
// what it tells of each, and a cancel that leaves the rest unread but still named.
#include "DocumentRun.h"
#include "OutputText.h"
#include "Passwords.h"
#include "TTable.h"
#include "TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace tabledoc;
namespace fs = std::filesystem;

namespace {

// A tree of real tables: a table a walk meets that cannot be read, text beside them, a
// folder without tables and one further down.
//   root/A.DB  root/b.dbf  root/broken.dbf  root/notes.txt
//   root/empty/  root/holder/inner/  root/sub/C.DBF  root/sub/deeper/D.DB
class TableTree : public ::testing::Test
{
protected:
    // The put calls come first because they create the root folder that the later lines write
    // into.
    void SetUp() override
    {
        put("A.DB", "AREACODE.DB");
        put("b.dbf", "VARIOUS9.DBF");
        put("sub/C.DBF", "PERSONS7.DBF");
        put("sub/deeper/D.DB", "PRODUCTS.DB");
        // The name ends as a table's does, so a walk meets it, but one byte is no table and it
        // fails with unknown_version. The text file beside it never shows up in the events.
        test::writeBytes(root() / "broken.dbf", "x");
        test::writeBytes(root() / "notes.txt", "not a table");
        fs::create_directory(root() / "empty");
        // Holder has no table itself but does have a subfolder, which sets it apart from the
        // plainly empty folder when subfolders are not walked.
        fs::create_directories(root() / "holder/inner");
    }

    // Creates the folders above the name first, since copying a file does not create them.
    void put(const std::string& name, const std::string& example)
    {
        fs::create_directories((root() / name).parent_path());
        fs::copy_file(test::examplesDir() / example, root() / name);
    }

    fs::path root() const { return m_dir.path() / "root"; }
    // An empty name gives the root with a slash at its end, which is how the tests name the whole
    // tree.
    std::string at(const std::string& name) const { return (root() / name).string(); }

    // Each event of the run as one line, paths under the tree shown from it.
    core::DocumentCallbacks recording(std::vector<std::string>& events) const
    {
        const std::string prefix = root().string() + "/";
        // A path outside the tree is left as it is, so an unexpected one stays visible in the
        // recorded line.
        const auto shown = [prefix](std::string path) {
            return path.starts_with(prefix) ? path.substr(prefix.size()) : path;
        };
        core::DocumentCallbacks callbacks;
        callbacks.documented = [&events, shown](const std::string& path, const doc::Page& page) {
            // The page shows the path it was made from.
            events.push_back("page " + shown(path) + (page.path == path ? "" : " named otherwise"));
        };
        callbacks.failed = [&events, shown](const core::TableFailure& failure) {
            events.push_back("failed " + shown(failure.path) + " (" +
                             std::string(doc::statusName(failure.status)) + ")");
        };
        callbacks.emptyFolder = [&events, shown](const std::string& folder, bool passedOver) {
            events.push_back("empty " + shown(folder) + (passedOver ? " with subfolders" : ""));
        };
        callbacks.left = [&events, shown](const std::string& path) {
            events.push_back("left " + shown(path));
        };
        return callbacks;
    }

    test::TempDir m_dir;
    data::PasswordKeeper m_passwords;
};

struct WalkCase
{
    const char* name;
    bool recursive;
    std::vector<std::string> events;
};

TEST_F(TableTree, NamedPathsAreDocumentedInOrderEachFolderInNameOrderBeforeItsSubfolders)
{
    // The root's own tables come first, then the other named paths in the order given. Tables
    // reached twice are documented twice: A.DB through the root and by its own name, sub/C.DBF by
    // name and through sub. With subfolders, holder is reported without the remark, since nothing
    // in it was passed over.
    const WalkCase cases[] = {
        {.name = "the tables directly inside",
         .recursive = false,
         .events = {"page A.DB", "page b.dbf", "failed broken.dbf (unknown_version)",
                    "page sub/C.DBF", "empty empty", "empty holder with subfolders",
                    "page sub/C.DBF", "failed missing.dbf (file_not_found)", "page A.DB"}},
        {.name = "the subfolders too",
         .recursive = true,
         .events = {"page A.DB", "page b.dbf", "failed broken.dbf (unknown_version)",
                    "page sub/C.DBF", "page sub/deeper/D.DB", "page sub/C.DBF", "empty empty",
                    "empty holder", "page sub/C.DBF", "page sub/deeper/D.DB",
                    "failed missing.dbf (file_not_found)", "page A.DB"}},
    };
    const std::vector<std::string> named = {at(""),    at("sub/C.DBF"),   at("empty"), at("holder"),
                                            at("sub"), at("missing.dbf"), at("A.DB")};
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> events;
        data::TTable table;
        table.setPasswords(&m_passwords);
        // A new run for each case, so the counts checked below start from nothing.
        core::DocumentRun run(table, c.recursive, core::Facts::Skip, recording(events));
        for (const std::string& path : named)
            run.document(path);
        EXPECT_EQ(events, c.events);
        // Every table met counts, the ones that failed too; the folder failures count as well.
        EXPECT_EQ(run.met(), core::countTables(named, c.recursive));
        // The two are broken.dbf, met while walking the root, and missing.dbf, named directly.
        EXPECT_EQ(run.failed(), 2u);
        EXPECT_FALSE(run.cancelled());
    }
}

TEST_F(TableTree, ANamedFolderIsATableFailureWhenNamedAsATable)
{
    std::vector<std::string> events;
    data::TTable table;
    table.setPasswords(&m_passwords);
    core::DocumentRun run(table, false, core::Facts::Include, recording(events));
    // The caller's choice of method decides how a path is taken. A folder given as a table is not
    // walked, and a file given as a folder is not read as a table. Both are reported as failures,
    // and the run still goes on to document the last path.
    run.documentTable(at("sub"));
    run.documentFolder(at("notes.txt"));
    run.documentTable(at("sub/C.DBF"));
    EXPECT_EQ(events,
              (std::vector<std::string>{"failed sub (not_a_regular_file)",
                                        "failed notes.txt (read_failed)", "page sub/C.DBF"}));
}

TEST_F(TableTree, CancelLeavesTheRestUnreadButStillToldAndFailuresOfFoldersStillCount)
{
    std::vector<std::string> events;
    std::vector<std::pair<std::size_t, std::string>> started;
    core::DocumentCallbacks callbacks = recording(events);
    callbacks.starting = [&started](std::size_t done, const std::string& path) {
        started.emplace_back(done, path);
        // True for done 0 and 1, false for 2: A.DB and b.dbf are read, and the question about
        // broken.dbf cancels the run before that file is opened.
        return done < 2;
    };
    data::TTable table;
    table.setPasswords(&m_passwords);
    core::DocumentRun run(table, true, core::Facts::Skip, std::move(callbacks));
    run.document(at(""));
    // The run is already cancelled here, so the missing file is told as left and not as failed,
    // because nobody tries to open it.
    run.document(at("missing.dbf"));
    // An empty folder is still reported after the cancel, since finding it empty takes no reading
    // of a table.
    run.document(at("empty"));

    EXPECT_EQ(events, (std::vector<std::string>{"page A.DB", "page b.dbf", "left broken.dbf",
                                                "left sub/C.DBF", "left sub/deeper/D.DB",
                                                "left missing.dbf", "empty empty"}));
    // Asked before each of the first three; once cancelled, never again.
    EXPECT_EQ(started, (std::vector<std::pair<std::size_t, std::string>>{
                           {0, at("A.DB")}, {1, at("b.dbf")}, {2, at("broken.dbf")}}));
    EXPECT_TRUE(run.cancelled());
    // Tables left unread count as met: two pages, three left in the tree and missing.dbf.
    EXPECT_EQ(run.met(), 6u);
    // Neither broken.dbf nor missing.dbf was tried, so neither can fail.
    EXPECT_EQ(run.failed(), 0u);
}

TEST_F(TableTree, FactsComeWithThePageWhenAsked)
{
    for (const core::Facts facts : {core::Facts::Skip, core::Facts::Include}) {
        // Starts false in each round, so the Include round passes only if the callback ran and its
        // page had facts.
        bool withFacts = false;
        core::DocumentCallbacks callbacks;
        callbacks.documented = [&withFacts](const std::string&, const doc::Page& page) {
            withFacts = page.facts.has_value();
        };
        data::TTable table;
        table.setPasswords(&m_passwords);
        core::DocumentRun run(table, false, facts, std::move(callbacks));
        run.document(at("A.DB"));
        EXPECT_EQ(withFacts, facts == core::Facts::Include);
    }
}

} // namespace

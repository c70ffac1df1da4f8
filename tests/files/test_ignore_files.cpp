// The tables a .tabledocignore leaves out: its patterns as a .gitignore's are read, and the
// walk that passes over what they name, folders and all.
#include "IgnoreFiles.h"
#include "TableFolder.h"
#include "TestFiles.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

using namespace tabledoc::files;
using tabledoc::test::TempDir;
using tabledoc::test::writeBytes;
namespace fs = std::filesystem;
using Verdict = IgnoreRules::Verdict;

// Each case makes rules from one text and asks them about one path, given from the folder of the
// list. None means that no pattern had a say; Kept means that a "!" pattern had the last word.
TEST(IgnoreRules, patternsReadAsAGitignoresAre)
{
    const struct
    {
        // The whole text of a list, so it can hold several lines.
        const char* patterns;
        const char* path;
        // Whether the path names a folder. A pattern with a slash at its end, such as "backup/",
        // matches only then.
        bool folder;
        Verdict verdict;
    } cases[] = {
        {"TMP*.DBF", "TMP1.DBF", false, Verdict::Left},
        {"TMP*.DBF", "sub/deeper/TMP1.DBF", false, Verdict::Left},
        // Letters in either case, as DOS named its tables.
        {"TMP*.DBF", "tmp1.dbf", false, Verdict::Left},
        {"TMP*.DBF", "TMP/X.DBF", false, Verdict::None},
        {"*.DB", "ORDERS.DBF", false, Verdict::None},
        {"?.DB", "A.DB", false, Verdict::Left},
        {"?.DB", "AB.DB", false, Verdict::None},
        {"[AB]*.DBF", "b1.DBF", false, Verdict::Left},
        {"[!AB]*.DBF", "B1.DBF", false, Verdict::None},
        {"[a-c]?.DBF", "C9.DBF", false, Verdict::Left},
        {"[]]X.DBF", "]X.DBF", false, Verdict::Left},
        // An unclosed "[" stands for itself.
        {"[X.DBF", "[X.DBF", false, Verdict::Left},
        {"backup/", "backup", true, Verdict::Left},
        {"backup/", "backup", false, Verdict::None},
        {"backup", "sub/backup", true, Verdict::Left},
        // A slash before the end: from the file's folder only.
        {"/T.DBF", "T.DBF", false, Verdict::Left},
        {"/T.DBF", "sub/T.DBF", false, Verdict::None},
        {"sub/T.DBF", "sub/T.DBF", false, Verdict::Left},
        {"sub/T.DBF", "x/sub/T.DBF", false, Verdict::None},
        {"sub/*.DBF", "sub/deeper/T.DBF", false, Verdict::None},
        {"**/old/*.DBF", "old/T.DBF", false, Verdict::Left},
        {"**/old/*.DBF", "a/b/old/T.DBF", false, Verdict::Left},
        {"a/**/T.DBF", "a/T.DBF", false, Verdict::Left},
        {"a/**/T.DBF", "a/x/y/T.DBF", false, Verdict::Left},
        {"a/**/T.DBF", "ab/T.DBF", false, Verdict::None},
        {"a/**", "a/x/T.DBF", false, Verdict::Left},
        {"a**b.DBF", "aXXb.DBF", false, Verdict::Left},
        {"a**b.DBF", "a/b.DBF", false, Verdict::None},
        // The last pattern that matches decides.
        {"*.DBF\n!KEEP.DBF", "KEEP.DBF", false, Verdict::Kept},
        {"!KEEP.DBF\n*.DBF", "KEEP.DBF", false, Verdict::Left},
        {"# *.DBF\n\n   \n", "T.DBF", false, Verdict::None},
        {"\\#T.DBF", "#T.DBF", false, Verdict::Left},
        {"\\!T.DBF", "!T.DBF", false, Verdict::Left},
        {"T\\*.DBF", "TX.DBF", false, Verdict::None},
        {"T\\*.DBF", "T*.DBF", false, Verdict::Left},
        {"T.DBF   \r\n", "T.DBF", false, Verdict::Left},
        {"T.DBF\\ ", "T.DBF ", false, Verdict::Left},
        {"T.DBF\\", "T.DBF", false, Verdict::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IgnoreRules(c.patterns).match(c.path, c.folder), c.verdict)
            << "'" << c.patterns << "' on " << c.path;

    // Many stars against a long name that does not match end at once.
    const IgnoreRules stars(std::string(30, '*').insert(15, "**/") + "X");
    // The pattern is 17 stars, a slash, 15 stars and an X, the path 200 letters on each side of a
    // slash. No X ends the path, so a matcher that tried every way to share the letters among the
    // stars would run for ages before giving up.
    EXPECT_EQ(stars.match(std::string(200, 'a') + "/" + std::string(200, 'a'), false),
              Verdict::None);
}

// Builds the tree anew for each test, so a test can remove or spoil a list without affecting
// another.
class IgnoredTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tables are empty, so the walk has to know them by their names. Nothing here makes
        // the folders sub, backup and other, so writeBytes has to.
        for (const char* name :
             {"CUSTOMER.DBF", "TMP1.DBF", "tmp2.dbf", "KEEP.DBF", "sub/ORDERS.DBF", "sub/TMP3.DBF",
              "sub/backup/OLD.DBF", "sub/deep/ITEMS.DB", "backup/X.DBF", "other/KEEP.DBF"})
            writeBytes(m_dir.path() / name, "");
        // Neither pattern has a slash before its end, so both hold at any depth: they cover
        // sub/TMP3.DBF and sub/backup as well as the entries beside the list.
        writeBytes(m_dir.path() / ".tabledocignore", "# scratch tables\nTMP*.DBF\nbackup/\n");
        // A folder's own list says more about it, after its parent's.
        writeBytes(m_dir.path() / "sub/.tabledocignore", "deep/\n!TMP3.DBF\n");
        writeBytes(m_dir.path() / "other/.tabledocignore", "KEEP.DBF\n");
    }

    // Gives the tables found under m_dir as paths relative to it. The lists count from top
    // downwards, and each one that cannot be read adds its path and the reason to errors, if
    // given.
    std::vector<std::string>
    walked(bool recursive, const std::string& top,
           std::vector<std::pair<std::string, std::string>>* errors = nullptr)
    {
        // Made anew for each walk, so a list changed on disk since the last walk is read as it is
        // now.
        IgnoreFiles ignore(top, [&](const std::string& path, const std::string& reason) {
            if (errors)
                errors->emplace_back(path, reason);
        });
        std::vector<std::string> found;
        for (const std::string& path :
             tablesInFolder(m_dir.path().string(), recursive, {}, &ignore))
            found.push_back(fs::relative(path, m_dir.path()).string());
        return found;
    }

    TempDir m_dir;
};

TEST_F(IgnoredTree, theWalkPassesOverWhatTheListsLeaveOutFolderByFolder)
{
    // other/KEEP.DBF is left out by its own folder's list only; sub's list keeps TMP3.DBF.
    EXPECT_EQ(
        walked(true, m_dir.path().string()),
        (std::vector<std::string>{"CUSTOMER.DBF", "KEEP.DBF", "sub/ORDERS.DBF", "sub/TMP3.DBF"}));
    EXPECT_EQ(walked(false, m_dir.path().string()),
              (std::vector<std::string>{"CUSTOMER.DBF", "KEEP.DBF"}));

    // Without the lists every table is found.
    EXPECT_EQ(tablesInFolder(m_dir.path().string(), true).size(), 10u);

    // The lists from a top above the folder walked count too.
    IgnoreFiles fromAbove(m_dir.path().string());
    // Only sub is walked, but the root's list still leaves out sub/backup, and sub's own list
    // leaves out deep and keeps TMP3.DBF. That leaves ORDERS.DBF and TMP3.DBF.
    const std::vector<std::string> sub =
        tablesInFolder((m_dir.path() / "sub").string(), true, {}, &fromAbove);
    EXPECT_EQ(sub.size(), 2u);
    // No pattern fits OLD.DBF itself: the path is left out because of the folder backup above it.
    EXPECT_TRUE(fromAbove.ignoredPath((m_dir.path() / "sub/backup/OLD.DBF").string(), false));
    EXPECT_FALSE(fromAbove.ignoredPath((m_dir.path() / "sub/TMP3.DBF").string(), false));
    // The name fits TMP*.DBF, but the path is not below the top, where the lists have no say.
    EXPECT_FALSE(fromAbove.ignoredPath("/elsewhere/TMP1.DBF", false));
}

TEST_F(IgnoredTree, aListThatCannotBeReadIsNamedAndLeavesNothingOut)
{
    fs::remove(m_dir.path() / "other/.tabledocignore");
    // A folder in place of the list cannot be read as a file even by the superuser, so the test
    // does not depend on who runs it.
    fs::create_directory(m_dir.path() / "other/.tabledocignore");
    std::vector<std::pair<std::string, std::string>> errors;
    const std::vector<std::string> found = walked(true, m_dir.path().string(), &errors);
    EXPECT_NE(std::find(found.begin(), found.end(), "other/KEEP.DBF"), found.end());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, (m_dir.path() / "other/.tabledocignore").string());
    EXPECT_EQ(errors[0].second, "it is a folder; none of its patterns are applied");

    // 1 << 20 is 1 MiB, so this list is one byte too long.
    writeBytes(m_dir.path() / "sub/.tabledocignore", std::string((1 << 20) + 1, '#'));
    errors.clear();
    walked(true, m_dir.path().string(), &errors);
    // The list in other is still a folder, so both are named. The walk reaches other before sub,
    // which makes the long list the second.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1].second,
              "is larger than the 1 MiB a list of patterns may be; none of its patterns are "
              "applied");
}

} // namespace

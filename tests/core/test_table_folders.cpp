// Which files of a folder are documented, and in which order.
#include "TableFolders.h"
#include "TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tabledoc;
using test::TempDir;
using test::writeBytes;

// Runs the folder walk on real temporary trees and compares the full sequence of callbacks with an
// expected list. The visitor puts both kinds of callback, tables found and folders that failed,
// into one vector of strings, so a single comparison catches wrong order, omissions and extras.
// Each call of walk() starts with a new visitor, so no result carries over to the next. The
// extension rule is also tested alone, on bare names without a disk.
struct Walked : core::FolderVisitor
{
    void table(const std::string& path) override { seen.push_back(path); }
    void unreadable(const std::string& path, const std::string& reason) override
    {
        seen.push_back("unreadable " + path + ": " + reason);
    }
    std::vector<std::string> seen;
};

std::vector<std::string> walk(const fs::path& folder, bool recursive)
{
    Walked walked;
    core::walkTableFolder(folder.string(), recursive, walked);
    return walked.seen;
}

TEST(TableFolders, TablesByNameInByteOrderSubfoldersWhereTheyCome)
{
    TempDir dir;
    const fs::path root = dir.path();
    for (const char* name : {"b.dbf", "B.DB", "a.Dbf", "c.dBf.bak", "memo.dbt", "index.mdx",
                             "notes.txt", "dbf", ".dbf", "m/x.db", "m/y.dbf", "z/deep/t.DBF"})
        writeBytes(root / name, "x");
    ASSERT_EQ(::mkfifo((root / "fifo.dbf").c_str(), 0600), 0);
    fs::create_directory(root / "empty.db");
    fs::create_symlink("b.dbf", root / "link.dbf");
    fs::create_symlink("nowhere.dbf", root / "dangling.dbf");
    // Following this link would lead from m into m again without end, and up.dbf leads back to the
    // root under a table's extension. Neither may be entered or listed.
    fs::create_directory_symlink(".", root / "m" / "loop");
    fs::create_directory_symlink("..", root / "m" / "up.dbf");

    const std::string at = root.string() + "/";
    // B (0x42) sorts before a (0x61). The fifo and the folder empty.db are left out despite their
    // extensions, but the dangling link is still reported as a table.
    EXPECT_EQ(walk(root, false), (std::vector<std::string>{at + "B.DB", at + "a.Dbf", at + "b.dbf",
                                                           at + "dangling.dbf", at + "link.dbf"}));
    EXPECT_EQ(walk(root, true),
              (std::vector<std::string>{at + "B.DB", at + "a.Dbf", at + "b.dbf",
                                        at + "dangling.dbf", at + "link.dbf", at + "m/x.db",
                                        at + "m/y.dbf", at + "z/deep/t.DBF"}));
    // A trailing slash makes no double one.
    EXPECT_EQ(walk(root.string() + "/m/", false),
              (std::vector<std::string>{at + "m/x.db", at + "m/y.dbf"}));
}

TEST(TableFolders, AFolderThatCannotBeReadIsToldAndTheWalkGoesOn)
{
    TempDir dir;
    writeBytes(dir.path() / "a" / "t.dbf", "x");
    writeBytes(dir.path() / "b" / "u.dbf", "x");
    const std::string at = dir.path().string() + "/";
    // A missing start folder reaches the visitor as one message, not as an exception.
    EXPECT_EQ(walk(dir.path() / "missing", false),
              std::vector<std::string>{"unreadable " + at +
                                       "missing: cannot be opened: no such file or directory"});
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser reads any folder";
    fs::permissions(dir.path() / "a", fs::perms::none);
    const std::vector<std::string> seen = walk(dir.path(), true);
    // Stops the test here on a wrong count, since the next lines index both entries.
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_TRUE(seen[0].starts_with("unreadable " + at + "a: ")) << seen[0];
    EXPECT_EQ(seen[1], at + "b/u.dbf");
}

TEST(TableFolders, TableExtensions)
{
    // One character before the last dot is enough, and case does not matter.
    for (const char* name : {"a.dbf", "A.DBF", "a.Db", "x.y.db", "-.DB"})
        EXPECT_TRUE(core::hasTableExtension(name)) << name;
    for (const char* name : {"a.dbt", "a.dbf.html", ".dbf", "dbf", "a.", "a.d", "a.dbff"})
        EXPECT_FALSE(core::hasTableExtension(name)) << name;
}

} // namespace

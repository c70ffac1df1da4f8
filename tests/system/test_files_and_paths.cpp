// Which file a path names and which version of it, the folder test, and paths as bytes.
#include "FileStatus.h"
#include "Paths.h"
#include "TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using namespace tabledoc;
namespace fs = std::filesystem;

namespace {

TEST(FileStatus, AFileIsKnownUnderEveryNameAndEachWriteMakesAnotherVersion)
{
    test::TempDir dir;
    test::writeBytes(dir.file("table.dbf"), "first");
    // The target is relative, so it is resolved from the folder that holds the link and not from
    // the working folder.
    fs::create_symlink("table.dbf", dir.file("link.dbf"));
    const std::optional<system::FileIdentity> first = system::identityOf(dir.file("table.dbf"));
    ASSERT_TRUE(first);
    EXPECT_EQ(system::identityOf(dir.file("link.dbf")), first);
    EXPECT_EQ(first->size, 5u);

    // The new text has six bytes where the old had five, so the two versions differ in size even
    // if their time stamps were equal. The path must still name the same file, though its identity
    // as a whole compares unequal.
    test::writeBytes(dir.file("table.dbf"), "second");
    const std::optional<system::FileIdentity> second = system::identityOf(dir.file("table.dbf"));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->sameFile(*first));
    EXPECT_NE(*second, *first);

    test::writeBytes(dir.file("other.dbf"), "second");
    // Equal contents do not make two paths the same file.
    EXPECT_FALSE(system::identityOf(dir.file("other.dbf"))->sameFile(*second));
    EXPECT_FALSE(system::identityOf(dir.file("missing.dbf")));
}

TEST(FileStatus, AFolderIsOneWhereverALinkLeads)
{
    test::TempDir dir;
    fs::create_directory(dir.file("folder"));
    fs::create_directory_symlink("folder", dir.file("link"));
    test::writeBytes(dir.file("file"), "x");
    EXPECT_TRUE(system::isFolder(dir.file("folder")));
    EXPECT_TRUE(system::isFolder(dir.file("link")));
    EXPECT_TRUE(system::isFolder(dir.file("folder") + "/"));
    EXPECT_FALSE(system::isFolder(dir.file("file")));
    EXPECT_FALSE(system::isFolder(dir.file("missing")));
    EXPECT_FALSE(system::isFolder(""));
}

// A path and what each of the splitting and naming functions is expected to give for it.
struct PathCase
{
    std::string path;
    std::string folder;
    std::string name;
    std::string lastName;
    std::string extension;
};

TEST(Paths, SplitJoinedAndNamedAsBytes)
{
    // A path without a slash has the folder ".", and the root stays "/". In "data/tables/" the
    // name after the last slash is empty, while lastName looks past that slash and gives "tables".
    // The dot in "data.d/README" belongs to the folder, so there is no extension. The lone byte E9
    // is not valid UTF-8 and must come through unchanged.
    const PathCase cases[] = {
        {"CUSTOMER.DBF", ".", "CUSTOMER.DBF", "CUSTOMER.DBF", "DBF"},
        {"/CUSTOMER.dbf", "/", "CUSTOMER.dbf", "CUSTOMER.dbf", "DBF"},
        {"data/old.tables/caf\xE9.Db", "data/old.tables", "caf\xE9.Db", "caf\xE9.Db", "DB"},
        {"data/tables/", "data/tables", "", "tables", ""},
        {"data.d/README", "data.d", "README", "README", ""},
        {"/", "/", "", "", ""},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        const system::PathParts parts = system::splitPath(c.path);
        EXPECT_EQ(parts.folder, c.folder);
        EXPECT_EQ(parts.name, c.name);
        EXPECT_EQ(system::lastName(c.path), c.lastName);
        EXPECT_EQ(system::upperExtension(c.path), c.extension);
    }
    // A slash is added only where the folder is not empty and does not already end in one.
    EXPECT_EQ(system::joinPath("data", "A.DBF"), "data/A.DBF");
    EXPECT_EQ(system::joinPath("data/", "A.DBF"), "data/A.DBF");
    EXPECT_EQ(system::joinPath("/", "A.DBF"), "/A.DBF");
    EXPECT_EQ(system::joinPath("", "A.DBF"), "A.DBF");
    // The length is given because a string built from the literal alone would stop at the NUL and
    // hold just "a".
    EXPECT_TRUE(system::hasNul(std::string("a\0b", 3)));
    EXPECT_FALSE(system::hasNul("a/b"));
}

} // namespace

// Finding the tables of a folder tree for the command line: by name, in byte order, past
// everything that is no table without opening it, and without looping.
#include "Processes.h"
#include "TableFolder.h"
#include "TestFiles.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace tabledoc::files;
using tabledoc::test::readBytes;
using tabledoc::test::TempDir;
using tabledoc::test::writeBytes;
namespace fs = std::filesystem;
using Paths = std::vector<std::string>;
using Errors = std::vector<std::pair<std::string, std::string>>;

// The keyed Paradox table and its primary index, written by pxlib (its NOTES.md).
const fs::path OwnTables = fs::path(TABLEDOC_TEST_TABLES) / "paradox" / "keyed";

// A tree as the folder of an old application leaves it, with the traps a walk can fall
// into: a FIFO and a socket named as tables, a link to a device, links to folders that make
// loops, and files that are no tables.
class TableTree : public ::testing::Test
{
protected:
    // Builds the tree afresh for each test. Table names come in mixed case (.DBF, .dbf, .Db, .db),
    // so a match that minds case would lose some of them, and the exact lists in the tests below
    // depend on each name made here.
    void SetUp() override
    {
        const fs::path fixtures = tabledoc::test::fixturesDir();
        const fs::path dbase = fixtures / "infused__dbf/dbase_83.dbf";
        const fs::path memo = fixtures / "infused__dbf/dbase_83.dbt";
        const fs::path paradox = fixtures / "steinm__pxlib/testdata/TypSammlung.DB";
        const fs::path blob = fixtures / "steinm__pxlib/testdata/TypSammlung.MB";
        const fs::path root = m_dir.path();

        copy(dbase, "CUSTOMER.DBF");
        copy(memo, "CUSTOMER.DBT");
        copy(dbase, "orders.dbf");
        copy(paradox, "Types.Db");
        copy(blob, "Types.MB");
        copy(OwnTables / "KEYED.DB", "KEYED.DB");
        copy(OwnTables / "KEYED.PX", "KEYED.PX");
        // The next two are left out for their names alone: the .bak file holds the bytes of a real
        // table, but its name does not end in a table's extension.
        writeBytes(root / "README.txt", "the tables of the old system\n");
        writeBytes(root / "CUSTOMER.DBF.bak", readBytes(dbase));
        // Opening a FIFO for reading blocks until a writer comes, so a walk that opens what it
        // finds would hang here.
        ASSERT_EQ(::mkfifo((root / "pipe.DBF").c_str(), 0644), 0);
        makeSocket(root / "socket.DB");
        fs::create_symlink("/dev/null", root / "device.DBF");
        // The one link that counts as a table, since it leads to a regular file. The dangling one
        // after it is passed over without an error.
        fs::create_symlink("CUSTOMER.DBF", root / "link.DBF");
        fs::create_symlink("gone.DBF", root / "dangling.DBF");
        // Leads back to the root. A walk that followed it would find loop/CUSTOMER.DBF, then
        // loop/loop/CUSTOMER.DBF, and so on.
        fs::create_symlink(".", root / "loop");
        // Ends like a table but leads to a folder, so it must be neither listed nor entered.
        fs::create_symlink("sub", root / "sub-link.DBF");

        fs::create_directories(root / "sub/deeper");
        copy(dbase, "sub/Z.DBF");
        copy(paradox, "sub/deeper/y.db");
        // A link's target is resolved from the folder that holds the link, so this climbs from
        // sub/deeper to the root and closes a second loop.
        fs::create_symlink("../..", root / "sub/deeper/up");
        // A folder named as a table is a folder.
        fs::create_directories(root / "old.dbf");
        copy(dbase, "old.dbf/inner.DBF");
    }

    // Writes the bytes anew below the root; `to` may name a subfolder, as in "sub/Z.DBF".
    void copy(const fs::path& from, const std::string& to)
    {
        writeBytes(m_dir.path() / to, readBytes(from));
    }

    // Leaves a socket file behind: bind creates the name in the file system, and closing the
    // descriptor does not remove it.
    static void makeSocket(const fs::path& path)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = path.string();
        // Strictly less, so that one byte stays free for the terminating zero. string::copy writes
        // none; it comes from the zeroed address.
        ASSERT_LT(name.size(), sizeof address.sun_path);
        name.copy(address.sun_path, name.size());
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }

    // The full path as the walk reports it, so that expected lists can be compared string by
    // string.
    std::string at(const std::string& name) const { return m_dir.file(name); }

    // The walk, watched: opening the FIFO would block it, and the test fails instead.
    Paths walk(const std::string& folder, bool recursive, Errors* errors = nullptr)
    {
        Paths found;
        const bool inTime = tabledoc::test::finishesWithin(
            std::chrono::seconds(10),
            [&] {
                // The inner callback holds a copy of the pointer; with no list given, errors are
                // dropped.
                found = tablesInFolder(folder, recursive,
                                       [errors](const std::string& path, const std::string& why) {
                                           if (errors != nullptr)
                                               errors->emplace_back(path, why);
                                       });
            },
            [&] {
                // Frees a reader stuck in opening the FIFO by becoming its writer. With O_NONBLOCK
                // this open fails at once when nobody is reading, instead of blocking in its turn.
                const int fd = ::open(at("pipe.DBF").c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            });
        // EXPECT, because ASSERT returns without a value and cannot stand in a function that
        // returns one.
        EXPECT_TRUE(inTime) << "the walk opened the FIFO";
        return found;
    }

    TempDir m_dir;
};

// Capitals sort before small letters, so Types.Db comes before link.DBF. The folder old.dbf is
// missing from the list, and the traps raise no error.
TEST_F(TableTree, ListsTheTablesDirectlyInsideInByteOrder)
{
    Errors errors;
    EXPECT_EQ(walk(m_dir.path().string(), false, &errors),
              (Paths{at("CUSTOMER.DBF"), at("KEYED.DB"), at("Types.Db"), at("link.DBF"),
                     at("orders.dbf")}));
    EXPECT_TRUE(errors.empty());
}

// The tables of a folder come before its subfolders: orders.dbf stands ahead of old.dbf/inner.DBF,
// though "ol" sorts before "or". A followed link would show up as extra paths.
TEST_F(TableTree, DescendsIntoSubfoldersAfterTheTablesButNeverThroughLinks)
{
    Errors errors;
    EXPECT_EQ(
        walk(m_dir.path().string(), true, &errors),
        (Paths{at("CUSTOMER.DBF"), at("KEYED.DB"), at("Types.Db"), at("link.DBF"), at("orders.dbf"),
               at("old.dbf/inner.DBF"), at("sub/Z.DBF"), at("sub/deeper/y.db")}));
    EXPECT_TRUE(errors.empty());
}

// Only the starting folder may be a link; the link "up" further down is still not followed. Paths
// keep the name that was given, named-link, not the sub it leads to.
TEST_F(TableTree, AFolderNamedThroughALinkIsWalked)
{
    fs::create_symlink(m_dir.path() / "sub", m_dir.path() / "named-link");
    EXPECT_EQ(walk(at("named-link"), true),
              (Paths{at("named-link/Z.DBF"), at("named-link/deeper/y.db")}));
    // A trailing slash adds no second one.
    EXPECT_EQ(walk(at("sub") + "/", false), Paths{at("sub/Z.DBF")});
}

// Both walks append to the same list, so the errors stand in the order of the calls. A table given
// as the folder is an error, not a result.
TEST_F(TableTree, WhatIsNoReadableFolderIsReportedAndTheWalkGoesOn)
{
    Errors errors;
    EXPECT_TRUE(walk(at("missing"), true, &errors).empty());
    EXPECT_TRUE(walk(at("CUSTOMER.DBF"), true, &errors).empty());
    EXPECT_EQ(errors,
              (Errors{{at("missing"), "no such folder"}, {at("CUSTOMER.DBF"), "is not a folder"}}));
}

TEST_F(TableTree, AnUnreadableSubfolderIsReportedAndTheWalkGoesOn)
{
    fs::create_directories(m_dir.path() / "locked");
    copy(OwnTables / "KEYED.DB", "locked/HIDDEN.DB");
    // Locked only after the table is inside, since mode 0000 would keep an unprivileged user from
    // writing it. Root passes over these bits, hence the child below.
    ASSERT_EQ(::chmod(at("locked").c_str(), 0000), 0);
    // The rest of the tree must be reachable for the unprivileged child.
    ASSERT_EQ(::chmod(m_dir.path().c_str(), 0755), 0);
    ::unlink(at("pipe.DBF").c_str());

    const std::string root = m_dir.path().string();
    // The verdict comes back as a number: 1 for wrong tables, 2 for wrong errors, 0 when both are
    // right. The walk is called directly, without the time limit, which is why the FIFO was
    // removed first.
    const int result = tabledoc::test::runUnprivileged([&] {
        Errors errors;
        const Paths found =
            tablesInFolder(root, true, [&](const std::string& p, const std::string& why) {
                errors.emplace_back(p, why);
            });
        // HIDDEN.DB is absent, while old.dbf and sub, which sort after locked, are still walked.
        const Paths expected{at("CUSTOMER.DBF"), at("KEYED.DB"),       at("Types.Db"),
                             at("link.DBF"),     at("orders.dbf"),     at("old.dbf/inner.DBF"),
                             at("sub/Z.DBF"),    at("sub/deeper/y.db")};
        if (found != expected)
            return 1;
        if (errors != Errors{{at("locked"), "cannot be read: permission denied"}})
            return 2;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

// The same word in Latin-1 and in UTF-8; the first is not valid UTF-8 and must come back
// unchanged. Bytes compare as unsigned: B is 42, _ is 5F, a is 61, then C3 and E9 in hexadecimal.
// Signed, the last two would come first. The files are empty, so the name alone decides.
TEST(TableFolder, NamesKeepTheirBytesAndSortByThem)
{
    TempDir dir;
    const std::string names[] = {"\xE9t\xE9.DBF", "\xC3\xA9t\xC3\xA9.DBF", "a.DBF", "B.DBF",
                                 "_.db"};
    for (const std::string& name : names)
        writeBytes(dir.path() / name, "");
    EXPECT_EQ(tablesInFolder(dir.path().string(), false),
              (Paths{dir.file("B.DBF"), dir.file("_.db"), dir.file("a.DBF"),
                     dir.file("\xC3\xA9t\xC3\xA9.DBF"), dir.file("\xE9t\xE9.DBF")}));
}

// The third path is recorded before the throw, so three are seen and c/4.DBF never is. The
// exception must pass through walkTables to the caller; a walk that gathered everything first
// could still pass the count, but not one that swallowed it.
TEST(TableFolder, TablesAreHandedOverAsTheyAreFoundAndACallbackMayStopTheWalk)
{
    TempDir dir;
    for (const char* name : {"a/1.DBF", "a/2.DBF", "b/3.DBF", "c/4.DBF"})
        writeBytes(dir.path() / name, "");
    Paths seen;
    EXPECT_THROW(walkTables(dir.path().string(), true,
                            [&seen](const std::string& path) {
                                seen.push_back(path);
                                if (seen.size() == 3)
                                    throw std::runtime_error("enough");
                            },
                            {}),
                 std::runtime_error);
    EXPECT_EQ(seen, (Paths{dir.file("a/1.DBF"), dir.file("a/2.DBF"), dir.file("b/3.DBF")}));
}

// The return value is true only when a real subfolder was left unentered: true for "a" without
// recursion, false once recursion enters it.
TEST(TableFolder, AWalkThatDoesNotEnterSubfoldersSaysItPassedSomeOver)
{
    TempDir dir;
    writeBytes(dir.path() / "a" / "1.DBF", "");
    fs::create_directory_symlink("a", dir.path() / "link");
    const auto ignore = [](const std::string&) {};
    EXPECT_TRUE(walkTables(dir.path().string(), false, ignore, {}));
    EXPECT_FALSE(walkTables(dir.path().string(), true, ignore, {}));
    // A link to a folder is never entered, so it is nothing passed over.
    fs::remove_all(dir.path() / "a");
    EXPECT_FALSE(walkTables(dir.path().string(), false, ignore, {}));
}

TEST(TableFolder, ManyTablesInOneFolder)
{
    TempDir dir;
    constexpr int Count = 10000;
    // Created from the highest number down, so that neither the order of creation nor its reverse
    // in a listing can be relied on without sorting.
    for (int i = Count; i > 0; --i) {
        char name[32];
        // Padded to five digits, so byte order equals number order: T09999 comes before T10000.
        // Without padding T10000 would sort before T9999.
        std::snprintf(name, sizeof name, "T%05d.DBF", i);
        const int fd = ::open(dir.file(name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    std::size_t seen = 0;
    std::string last;
    bool ordered = true;
    walkTables(dir.path().string(), false,
               [&](const std::string& path) {
                   // Strictly greater, so a path handed over twice fails as well as one out of
                   // order. The first path passes because anything sorts after the empty string.
                   ordered = ordered && path > last;
                   last = path;
                   ++seen;
               },
               {});
    EXPECT_EQ(seen, static_cast<std::size_t>(Count));
    EXPECT_TRUE(ordered);
    EXPECT_EQ(last, dir.file("T10000.DBF"));
}

} // namespace

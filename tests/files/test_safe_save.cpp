// Saving pages: a save never destroys a table, its companion files or anything that is not a
// regular file, keeps what it replaces as it was on any failure, and leaves no temporary
// file behind.
#include "Processes.h"
#include "SafeSave.h"
#include "TestFiles.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace tabledoc::files;
using tabledoc::test::folderEntries;
using tabledoc::test::readBytes;
using tabledoc::test::runUnprivileged;
using tabledoc::test::TempDir;
using tabledoc::test::writeBytes;
namespace fs = std::filesystem;

// The keyed Paradox table and its primary index, written by pxlib (its NOTES.md).
const fs::path OwnTables = fs::path(TABLEDOC_TEST_TABLES) / "paradox" / "keyed";

// The line ends are CR LF, so comparing the bytes read back also shows that a save converts
// nothing.
constexpr const char* Page = "<html>\r\n</html>\r\n";

// What the call threw as a FileError, or a mark that it threw nothing.
template <typename Call>
std::string failure(Call call)
{
    // An exception of another type passes through and fails the test instead of being taken for a
    // refusal.
    try {
        call();
    } catch (const FileError& error) {
        return error.what();
    }
    // No expected message reads like this, so a call that succeeds where it should fail is caught
    // by the comparison.
    return "<no error>";
}

// Binding makes the entry in the folder, and it stays there after the descriptor is closed. A
// failed ASSERT leaves only this function, not the test that called it.
void makeSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly smaller, so that at least one byte of the zeroed sun_path is left to end the
    // string.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// Uses lstat, so a symbolic link is reported as a link and not as what it leads to. If the call
// fails, the failure is recorded and the mode is 0.
mode_t modeOf(const std::string& path)
{
    struct stat st
    {
    };
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

// Sets the process's umask for the life of the object.
class Umask
{
public:
    // umask sets the new mask and returns the old one, so a single call does both. The mask
    // belongs to the whole process; the destructor puts it back even when an ASSERT leaves the
    // test early.
    explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
    ~Umask() { ::umask(m_old); }
    // A copy would put the old mask back a second time, perhaps in the middle of another object's
    // life.
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t m_old;
};

// For each real table or companion file, the inspection, the replacing save and the save of a new
// file have to agree that it stays, and its bytes and its folder are compared afterwards.
TEST(SafeSave, NeverReplacesATableOrItsCompanions)
{
    struct Case
    {
        // Only read: its bytes are copied into a temporary folder, and the saves are tried on the
        // copy.
        fs::path source;  // a real file
        const char* name; // the name it has in the save's folder
        const char* reason;
    };
    const fs::path fixtures = tabledoc::test::fixturesDir();
    const Case cases[] = {
        {fixtures / "infused__dbf/dbase_83.dbf", "CUSTOMER.DBF", "it is a table"},
        {fixtures / "infused__dbf/dbase_83.dbt", "CUSTOMER.DBT", "it is a memo file of a table"},
        {fixtures / "infused__dbf/dbase_83.dbt", "notes.dbt", "it is a memo file of a table"},
        {fixtures / "steinm__pxlib/testdata/TypSammlung.DB", "TypSammlung.DB", "it is a table"},
        {fixtures / "steinm__pxlib/testdata/TypSammlung.MB", "TypSammlung.MB",
         "it is a memo file of a table"},
        {fixtures / "albfernandez__javadbf/fixtures/foxpro-xsource/employees.fpt", "EMP.FPT",
         "it is a memo file of a table"},
        {OwnTables / "KEYED.DB", "KEYED.DB", "it is a table"},
        {OwnTables / "KEYED.PX", "KEYED.PX", "it is an index of a table"},
        // Known by their content whatever their names.
        {fixtures / "infused__dbf/dbase_83.dbf", "CUSTOMER.HTM", "it is a table"},
        {fixtures / "steinm__pxlib/testdata/TypSammlung.DB", "page.html", "it is a table"},
        {OwnTables / "KEYED.PX", "index.htm", "it is an index of a table"},
        // A protected table is a table, and no password is asked to know it.
        {fixtures / "leonhad__paradoxdriver/encrypt/encrypted35.db", "secret.htm", "it is a table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file(c.name);
        const std::string original = readBytes(c.source);
        writeBytes(path, original);
        // Taken before the saves, so that a temporary file left behind would show as an extra
        // entry.
        const std::vector<std::string> entries = folderEntries(dir.path());

        const TargetInfo target = inspectTarget(path);
        EXPECT_EQ(target.kind, Target::Refused);
        EXPECT_EQ(target.reason, c.reason);
        // The message joins the path as the caller gave it and the reason that inspectTarget
        // reports.
        EXPECT_EQ(failure([&] { writeReplacing(path, Page); }),
                  "Cannot create file " + path + ": " + c.reason);
        // A taken name is an answer here and not an error, so nothing is thrown even though a
        // table holds it.
        EXPECT_EQ(writeNew(path, Page), NewFile::Exists);
        EXPECT_EQ(readBytes(path), original);
        EXPECT_EQ(folderEntries(dir.path()), entries);
    }
}

TEST(SafeSave, CompanionsAndTableNamesAreKnownByTheirNamesAlone)
{
    struct Case
    {
        const char* name;
        const char* reason;
    };
    // The cases mix upper and lower case, since an extension counts in either.
    const Case cases[] = {
        {"ORDERS.MDX", "it is an index of a table"},
        {"orders.cdx", "it is an index of a table"},
        {"ORDERS.NDX", "it is an index of a table"},
        {"orders.ntx", "it is an index of a table"},
        {"ORDERS.px", "it is an index of a table"},
        {"ORDERS.X0A", "it is an index of a table"},
        {"ORDERS.y1f", "it is an index of a table"},
        {"ORDERS.XG0", "it is an index of a table"},
        {"ORDERS.YG1", "it is an index of a table"},
        {"ORDERS.Smt", "it is a memo file of a table"},
        {"orders.dbf", "it is named as a dBase table (.DBF)"},
        {"orders.Db", "it is named as a Paradox table (.DB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file(c.name);
        // The content is no table's header, so the name alone has to bring about the refusal.
        writeBytes(path, "not a header of any kind, but precious all the same");
        EXPECT_EQ(failure([&] { writeReplacing(path, Page); }),
                  "Cannot create file " + path + ": " + c.reason);
        EXPECT_EQ(readBytes(path), "not a header of any kind, but precious all the same");
        EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{c.name});
    }
}

TEST(SafeSave, WritesRegularFilesOnly)
{
    TempDir dir;
    const std::string fifo = dir.file("pipe.htm");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string socket = dir.file("socket.htm");
    makeSocket(socket);
    const std::string device = dir.file("device.htm");
    // A link to a device that already exists, because making a device node needs special rights.
    // It also shows that the reason describes what the link leads to.
    fs::create_symlink("/dev/null", device);
    const std::string folder = dir.file("folder.htm");
    fs::create_directory(folder);
    const std::string loop = dir.file("loop.htm");
    // This link and the next lead to each other. Making a link does not look at its target, so the
    // first can name one that is not there yet.
    fs::create_symlink("loop2.htm", loop);
    fs::create_symlink("loop.htm", dir.file("loop2.htm"));
    const std::string self = dir.file("self.htm");
    fs::create_symlink("self.htm", self);
    const std::string dangling = dir.file("dangling.htm");
    // Even the folder this link names is missing. A save must not create it, which is checked at
    // the end.
    fs::create_symlink("nowhere/page.htm", dangling);
    const std::vector<std::string> entries = folderEntries(dir.path());

    struct Case
    {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {fifo, "it is a FIFO (named pipe)"},
        {socket, "it is a socket"},
        {device, "it is a device"},
        {folder, "it is a folder"},
        {loop, "it is a symbolic link that loops"},
        {self, "it is a symbolic link that loops"},
        {dangling, "it is a symbolic link that leads nowhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const TargetInfo target = inspectTarget(c.path);
        EXPECT_EQ(target.kind, Target::Refused);
        EXPECT_EQ(target.reason, c.reason);
        EXPECT_EQ(failure([&] { writeReplacing(c.path, Page); }),
                  "Cannot create file " + c.path + ": " + c.reason);
        // Holds for the loops and the dangling link too: their names are taken although nothing
        // can be opened through them.
        EXPECT_EQ(writeNew(c.path, Page), NewFile::Exists);
    }
    // A save that had renamed its own file over the name would have left a regular file here.
    EXPECT_TRUE(S_ISFIFO(modeOf(fifo)));
    EXPECT_TRUE(S_ISSOCK(modeOf(socket)));
    // The superuser could replace the device itself by following the link, so its kind is checked
    // as well.
    EXPECT_TRUE(S_ISCHR(modeOf("/dev/null")));
    EXPECT_EQ(fs::read_symlink(device), "/dev/null");
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(fs::read_symlink(loop), "loop2.htm");
    EXPECT_EQ(fs::read_symlink(dangling), "nowhere/page.htm");
    EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
    EXPECT_EQ(folderEntries(dir.path()), entries);
}

TEST(SafeSave, ReplacingKeepsThePermissionBits)
{
    // A new file would get 0644 from this umask: the bits below can only come from the
    // file replaced. The superuser could write them all, so the bits are what is checked.
    const Umask umask(022);
    // In 0464 only the group may write, and the file is still replaced, while 0444, with no write
    // bit at all, is refused as read-only in FailuresLeaveFilesAsTheyWere.
    for (const mode_t mode : {0464U, 0600U, 0640U, 0666U, 0777U}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const std::string path = dir.file("page.htm");
        writeBytes(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);

        writeReplacing(path, Page);
        EXPECT_EQ(readBytes(path), Page);
        // The mask also takes in the set-user-ID, set-group-ID and sticky bits, so a save that
        // added one of them would fail here.
        EXPECT_EQ(modeOf(path) & 07777, mode);
        EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"page.htm"});
    }
}

TEST(SafeSave, ReplacingKeepsOwnerAndGroupWhereItMay)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser may give a file to another owner";
    TempDir dir;
    const std::string path = dir.file("page.htm");
    writeBytes(path, "old");
    // Plain numbers, for which no account or group has to exist on the machine.
    ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);

    writeReplacing(path, Page);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234U);
    EXPECT_EQ(st.st_gid, 5678U);
    // Checked together with the owner, as keeping the one must not cost the other.
    EXPECT_EQ(st.st_mode & 07777, 0664U);
    EXPECT_EQ(readBytes(path), Page);
}

TEST(SafeSave, FollowsASymbolicLinkToARegularFileAndKeepsTheLink)
{
    TempDir dir;
    fs::create_directories(dir.path() / "pages");
    fs::create_directories(dir.path() / "links");
    const std::string real = dir.file("pages/real.htm");
    writeBytes(real, "old");
    ASSERT_EQ(::chmod(real.c_str(), 0604), 0);
    const std::string link = dir.file("links/page.htm");
    // A relative target counts from the folder of the link and not from the working directory:
    // links/page.htm leads to pages/real.htm.
    fs::create_symlink("../pages/real.htm", link);
    // A link to the link: the whole chain is followed.
    const std::string chain = dir.file("chain.htm");
    fs::create_symlink("links/page.htm", chain);

    const TargetInfo target = inspectTarget(chain);
    EXPECT_EQ(target.kind, Target::RegularFile);
    // The end of the chain, with every link resolved. This is the name to replace, so the links
    // that lead to it stay.
    EXPECT_EQ(target.file, fs::canonical(real).string());
    // The id belongs to the file reached and not to the path, so the chain and the real name give
    // the same one.
    EXPECT_EQ(target.id, inspectTarget(real).id);
    EXPECT_NE(target.id, inspectTarget(dir.file("links")).id);

    writeReplacing(link, "first");
    EXPECT_EQ(readBytes(real), "first");
    writeReplacing(chain, Page);
    EXPECT_EQ(readBytes(real), Page);
    EXPECT_EQ(modeOf(real) & 07777, 0604U);
    EXPECT_EQ(fs::read_symlink(link), "../pages/real.htm");
    EXPECT_EQ(fs::read_symlink(chain), "links/page.htm");
    // Both folders are listed, since a temporary file could have been left beside the link as well
    // as beside the page.
    EXPECT_EQ(folderEntries(dir.path() / "pages"), std::vector<std::string>{"real.htm"});
    EXPECT_EQ(folderEntries(dir.path() / "links"), std::vector<std::string>{"page.htm"});
}

TEST(SafeSave, ALinkToATableIsRefusedLikeTheTable)
{
    TempDir dir;
    const std::string table = dir.file("CUSTOMER.DBF");
    const std::string original =
        readBytes(tabledoc::test::fixturesDir() / "infused__dbf/dbase_83.dbf");
    writeBytes(table, original);
    const std::string link = dir.file("page.htm");
    // The name promises a page; only following the link shows the table. The message below still
    // names the link, the path the caller gave.
    fs::create_symlink("CUSTOMER.DBF", link);

    EXPECT_EQ(failure([&] { writeReplacing(link, Page); }),
              "Cannot create file " + link + ": it is a table");
    EXPECT_EQ(readBytes(table), original);
    EXPECT_TRUE(fs::is_symlink(link));
}

TEST(SafeSave, NamesUpToTheLongestLegalOneSave)
{
    // 255 bytes each: ASCII, two-byte UTF-8 characters, and Latin-1 bytes that are no UTF-8.
    std::string twoByte;
    // Stops at exactly 250 bytes, 125 characters of two bytes each; "x.htm" adds the last five.
    while (twoByte.size() < 250)
        twoByte += "\xC3\xA9";
    const std::string names[] = {
        std::string(251, 'a') + ".htm",
        twoByte + "x.htm",
        std::string(251, '\xE9') + ".htm",
    };
    // With 255 bytes in use there is no room to add anything, so a temporary name made by
    // lengthening the page's own name would be refused by the file system.
    for (const std::string& name : names) {
        ASSERT_EQ(name.size(), 255U);
        SCOPED_TRACE(name.substr(0, 8));
        TempDir dir;
        const std::string path = dir.file(name);

        EXPECT_EQ(writeNew(path, "first"), NewFile::Written);
        EXPECT_EQ(readBytes(path), "first");
        EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{name});
        writeReplacing(path, Page);
        EXPECT_EQ(readBytes(path), Page);
        EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{name});

        // The first save of the name through the Save command, too.
        fs::remove(path);
        // The file is gone, so the replacing save has nothing to replace and has to create it.
        writeReplacing(path, "again");
        EXPECT_EQ(readBytes(path), "again");
        EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{name});
    }
}

TEST(SafeSave, ANameThatIsNoUtf8KeepsItsBytes)
{
    TempDir dir;
    const std::string name = "CAF\xC9.htm"; // "CAFÉ" in Latin-1
    const std::string path = dir.file(name);
    EXPECT_EQ(writeNew(path, "first"), NewFile::Written);
    writeReplacing(path, Page);
    // The folder's entry is compared byte by byte after both kinds of save, so a conversion of the
    // name on the way would show here.
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{name});
    EXPECT_EQ(readBytes(path), Page);
}

TEST(SafeSave, WriteNewCreatesTheExactFile)
{
    TempDir dir;
    const std::string path = dir.file("page.HTM");
    // A file made in the usual way asks for 0666, and this mask takes away 022, which gives the
    // 0644 checked below.
    const Umask umask(022);
    EXPECT_EQ(inspectTarget(path).kind, Target::Missing);
    EXPECT_EQ(writeNew(path, Page), NewFile::Written);
    EXPECT_EQ(readBytes(path), Page);
    // The usual permissions of a new file, not those of a private temporary one.
    EXPECT_EQ(modeOf(path) & 07777, 0644U);
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"page.HTM"});
    EXPECT_EQ(inspectTarget(path).kind, Target::RegularFile);
}

TEST(SafeSave, WriteNewNeverReplaces)
{
    // Each kind takes the name in another way. The dangling link is the case where a test that
    // follows links would find nothing there.
    for (const char* kind : {"file", "dangling link", "folder", "table"}) {
        SCOPED_TRACE(kind);
        TempDir dir;
        const std::string path = dir.file("taken.HTM");
        const std::string kindName = kind;
        if (kindName == "file")
            writeBytes(path, "old");
        else if (kindName == "dangling link")
            fs::create_symlink(dir.file("nowhere"), path);
        else if (kindName == "folder")
            fs::create_directory(path);
        else
            writeBytes(path, readBytes(OwnTables / "KEYED.DB"));
        const std::vector<std::string> entries = folderEntries(dir.path());

        // All four answer Exists without an exception, also where writeReplacing would throw a
        // FileError, as it does for a folder or a table.
        EXPECT_EQ(writeNew(path, "new"), NewFile::Exists);
        if (kindName == "file") {
            EXPECT_EQ(readBytes(path), "old");
        }
        EXPECT_EQ(folderEntries(dir.path()), entries);
    }
}

TEST(SafeSave, ReplacingReplacesTheWholeFile)
{
    TempDir dir;
    const std::string path = dir.file("page.HTM");
    writeBytes(path, "a much longer old content");
    EXPECT_EQ(inspectTarget(path).kind, Target::RegularFile);
    // Shorter than the old content, so a file written over in place without being cut would keep
    // the old end.
    writeReplacing(path, "new");
    EXPECT_EQ(readBytes(path), "new");
    writeReplacing(path, "");
    EXPECT_EQ(readBytes(path), "");
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"page.HTM"});
}

TEST(SafeSave, FailuresLeaveFilesAsTheyWere)
{
    struct Case
    {
        const char* place;
        // True tries writeNew, false writeReplacing.
        bool exclusive;
        const char* reason;
    };
    // The read-only file and the folder are tried with writeReplacing alone: for writeNew an
    // existing name is the answer Exists and not a failure.
    const Case cases[] = {
        {"missing folder", false, "its folder does not exist"},
        {"missing folder", true, "its folder does not exist"},
        {"through a file", false, "a part of its path is not a folder"},
        {"through a file", true, "a part of its path is not a folder"},
        {"read-only file", false, "it is read-only"},
        {"folder", false, "it is a folder"},
        {"no name", false, "no file name was given"},
        {"no name", true, "no file name was given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.place) + (c.exclusive ? ", new" : ", replacing"));
        TempDir dir;
        const std::string place = c.place;
        std::string path;
        std::string old = "<missing>";
        if (place == "missing folder") {
            path = dir.file("missing/page.HTM");
        } else if (place == "through a file") {
            // A regular file stands where the path needs a folder.
            writeBytes(dir.file("plain"), "x");
            path = dir.file("plain/page.HTM");
        } else if (place == "read-only file") {
            path = dir.file("page.HTM");
            old = "old";
            writeBytes(path, old);
            // Renaming over a file needs rights on its folder only, so the system alone would not
            // stop a replacement. The refusal is expected for the superuser too.
            ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        } else if (place == "folder") {
            path = dir.file("page.HTM");
            fs::create_directory(path);
        } else {
            // The slash at the end leaves no file name. That is the reason expected, although the
            // folder before the slash does not exist either.
            path = dir.file("missing") + "/";
        }
        const std::vector<std::string> entries = folderEntries(dir.path());

        EXPECT_EQ(failure([&] {
                      if (c.exclusive)
                          writeNew(path, "new");
                      else
                          writeReplacing(path, "new");
                  }),
                  "Cannot create file " + path + ": " + c.reason);
        if (place == "read-only file") {
            EXPECT_EQ(readBytes(path), old);
        }
        EXPECT_EQ(folderEntries(dir.path()), entries);
    }
}

TEST(SafeSave, AFolderWithoutWriteAccessIsRefusedUntouched)
{
    TempDir dir;
    // Lets any user pass through the temporary folder, so that the unprivileged call can reach the
    // locked one inside it.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string locked = dir.file("locked");
    fs::create_directory(locked);
    const std::string existing = locked + "/page.HTM";
    writeBytes(existing, "old");
    // The folder can be read and entered but not written: the page in it can be seen, yet no entry
    // can be made, renamed or removed.
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    const std::string fresh = locked + "/new.HTM";

    // As the superuser the folder's bits would not stop anything.
    const int result = runUnprivileged([&] {
        const std::string expected = ": permission denied";
        // The function answers 0, or the number of the check that failed, and the test compares
        // that number afterwards.
        if (failure([&] { writeReplacing(existing, "new"); }) !=
            "Cannot create file " + existing + expected)
            return 1;
        if (failure([&] { writeNew(fresh, "new"); }) != "Cannot create file " + fresh + expected)
            return 2;
        // The replacing save of a name that does not exist yet needs the same right to create an
        // entry, so it has to fail in the same way.
        if (failure([&] { writeReplacing(fresh, "new"); }) !=
            "Cannot create file " + fresh + expected)
            return 3;
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readBytes(existing), "old");
    ::chmod(locked.c_str(), 0755);
    EXPECT_EQ(folderEntries(locked), std::vector<std::string>{"page.HTM"});
}

TEST(SafeSave, AWriteThatFailsHalfwayLeavesTheOldFileAndNoTemporary)
{
    TempDir dir;
    const std::string path = dir.file("page.HTM");
    writeBytes(path, "old");
    const std::string fresh = dir.file("new.HTM");
    // Sixteen times the limit of 4096 bytes set below, so the content cannot be written whole.
    const std::string big(64 * 1024, 'x');

    // A file size limit makes every write past 4 KiB fail, as a full disk would.
    const int result = tabledoc::test::runInChild([&] {
        // Going past the limit raises SIGXFSZ, which ends the process by default. When it is
        // ignored, the write fails with EFBIG instead, which gives "file too large".
        std::signal(SIGXFSZ, SIG_IGN);
        // Both the soft and the hard limit. An ordinary user cannot raise a hard limit again, so
        // it must not be set in the process that runs the other tests.
        const rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 10;
        if (failure([&] { writeReplacing(path, big); }) !=
            "Cannot create file " + path + ": file too large")
            return 1;
        if (failure([&] { writeNew(fresh, big); }) !=
            "Cannot create file " + fresh + ": file too large")
            return 2;
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readBytes(path), "old");
    // The name for the new file must be missing too: half a page under it would look like a
    // finished one.
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"page.HTM"});
}

TEST(ReplacingFile, PutsOutputMadeInPiecesInPlaceWhole)
{
    TempDir dir;
    const std::string path = dir.file("dictionary.htm");
    writeBytes(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    std::string expected;
    {
        ReplacingFile file(path);
        // Many short pieces and then one long one: however they are gathered on the way, they have
        // to come out complete and in this order.
        for (int i = 0; i < 2000; ++i) {
            const std::string piece = "<p>table " + std::to_string(i) + "</p>\r\n";
            file.write(piece);
            expected += piece;
        }
        file.write(std::string(100 * 1024, 'x'));
        expected += std::string(100 * 1024, 'x');
        // Nothing of the old file changes before the commit.
        EXPECT_EQ(readBytes(path), "old");
        // The second entry is the temporary file. It is in the same folder as the page, as a
        // rename into place needs both on one file system.
        EXPECT_EQ(folderEntries(dir.path()).size(), 2U);
        file.commit();
        // A commit can be made once. The second call must leave alone the file just put in place,
        // which the checks below confirm.
        EXPECT_THROW(file.commit(), std::logic_error);
    }
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_EQ(modeOf(path) & 07777, 0640U);
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"dictionary.htm"});
}

TEST(ReplacingFile, WithoutACommitNothingChanges)
{
    TempDir dir;
    const std::string path = dir.file("dictionary.htm");
    writeBytes(path, "old");
    const std::string fresh = dir.file("fresh.htm");
    {
        // One object over an existing file and one for a new name, both ended by the block without
        // a commit. Their destructors have to remove what they wrote.
        ReplacingFile file(path);
        file.write("new");
        ReplacingFile other(fresh);
        other.write("new");
    }
    EXPECT_EQ(readBytes(path), "old");
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"dictionary.htm"});
}

TEST(ReplacingFile, RefusesAtOnceAndLooksAgainAtTheCommit)
{
    TempDir dir;
    const std::string table = dir.file("CUSTOMER.DBF");
    const std::string original = readBytes(OwnTables / "KEYED.DB");
    writeBytes(table, original);
    // The constructor already refuses, so a caller learns of it before any output is made.
    EXPECT_EQ(failure([&] { ReplacingFile file(table); }),
              "Cannot create file " + table + ": it is a table");

    // A table that takes the name while the output is made is not replaced either.
    const std::string path = dir.file("out.htm");
    // Nothing has this name yet, so the constructor accepts it and only the commit can find the
    // table.
    ReplacingFile file(path);
    file.write(Page);
    writeBytes(path, original);
    EXPECT_EQ(failure([&] { file.commit(); }), "Cannot create file " + path + ": it is a table");
    EXPECT_EQ(readBytes(path), original);
}

TEST(ReplacingFile, AFailedWriteIsNeverCommitted)
{
    TempDir dir;
    const std::string path = dir.file("dictionary.htm");
    writeBytes(path, "old");
    const int result = tabledoc::test::runInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 10;
        ReplacingFile file(path);
        const std::string expected = "Cannot create file " + path + ": file too large";
        // The error has to come from this write and not wait until the commit.
        if (failure([&] { file.write(std::string(200 * 1024, 'x')); }) != expected)
            return 1;
        // Even a small piece that would fit is no longer taken, and nothing is committed.
        if (failure([&] { file.write("x"); }) != expected)
            return 2;
        // The first error is given again. A commit that went ahead would put a cut file in place
        // of the old one.
        if (failure([&] { file.commit(); }) != expected)
            return 3;
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readBytes(path), "old");
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"dictionary.htm"});
}

TEST(SafeSave, InspectionTellsTheDocumentsOwnFileFromAnother)
{
    TempDir dir;
    const std::string own = dir.file("dictionary.htm");
    writeBytes(own, Page);
    const std::string other = dir.file("other.htm");
    // The same bytes as the first file, so an id taken from the content would wrongly be equal.
    writeBytes(other, Page);
    const std::string alias = dir.file("alias.htm");
    fs::create_symlink("dictionary.htm", alias);

    const TargetInfo ownTarget = inspectTarget(own);
    EXPECT_EQ(ownTarget.kind, Target::RegularFile);
    EXPECT_TRUE(ownTarget.reason.empty());
    EXPECT_EQ(inspectTarget(alias).id, ownTarget.id);
    // Another spelling of the same path must lead to the same id.
    EXPECT_EQ(inspectTarget(dir.path().string() + "/./dictionary.htm").id, ownTarget.id);
    EXPECT_NE(inspectTarget(other).id, ownTarget.id);
    // Replacing it makes another file of the same name: the window looks again after a save.
    writeReplacing(own, "new");
    EXPECT_NE(inspectTarget(own).id, ownTarget.id);
}

TEST(SafeSave, ANameWithANulByteIsRefused)
{
    TempDir dir;
    // Appended as a string of one character, because a NUL inside a literal would end it there.
    // Handed to the system as a C string, this path would mean page.htm, another file than the one
    // named.
    const std::string path = dir.file("page.htm") + std::string(1, '\0') + "x";
    EXPECT_EQ(inspectTarget(path).kind, Target::Refused);
    // The NUL is shown as a backslash and a zero, so the message is not cut short at it.
    const std::string message =
        "Cannot create file " + dir.file("page.htm") + "\\0x: the name holds a NUL byte";
    EXPECT_EQ(failure([&] { writeReplacing(path, Page); }), message);
    // Here writeNew throws as well: the name cannot exist, so Exists would be no answer.
    EXPECT_EQ(failure([&] { writeNew(path, Page); }), message);
    EXPECT_TRUE(folderEntries(dir.path()).empty());
}

} // namespace

namespace {

TEST(OutputFolder, WritesByNameAndNeverThroughALink)
{
    TempDir dir;
    const fs::path folder = dir.path() / "pages";
    fs::create_directory(folder);
    writeBytes(dir.path() / "outside.txt", "outside");
    // Leads out of the folder, so a write that followed it would change outside.txt.
    fs::create_symlink("../outside.txt", folder / "link.html");
    writeBytes(folder / "page.html", "old");
    ASSERT_EQ(::chmod((folder / "page.html").c_str(), 0640), 0);
    // A table's content under a page's name, which has to be refused as it is with a plain path.
    writeBytes(folder / "CUSTOMER.DBF.html", readBytes(OwnTables / "KEYED.DB"));

    const OutputFolder pages(folder.string());
    // Unlike inspectTarget, look() does not follow a link but reports the link itself.
    EXPECT_EQ(pages.look("link.html", 100).kind, FolderEntry::Kind::SymbolicLink);
    const FolderEntry page = pages.look("page.html", 3);
    EXPECT_EQ(page.kind, FolderEntry::Kind::RegularFile);
    EXPECT_EQ(page.size, 3U);
    EXPECT_EQ(page.bytes, "old");
    EXPECT_EQ(pages.look("page.html", 2).bytes, "") << "more than asked for is not read";
    EXPECT_EQ(pages.look("missing.html", 100).kind, FolderEntry::Kind::Missing);
    // The file exists, but a name that leads out of the folder is not looked up; it is neither
    // Missing nor a regular file.
    EXPECT_EQ(pages.look("../outside.txt", 100).kind, FolderEntry::Kind::Other);

    // The folder is held: renamed and replaced by another, it is still the one written into.
    fs::rename(folder, dir.path() / "moved");
    fs::create_directory(folder);
    // A link, an existing page and a name not in use yet all go through the same steps of replace,
    // write and commit.
    for (const char* name : {"link.html", "page.html", "new.html"}) {
        ReplacingFile file = pages.replace(name);
        file.write(std::string("new ") + name);
        file.commit();
    }
    // The message keeps the path the folder was opened with, although that folder is now called
    // moved.
    EXPECT_EQ(failure([&] { pages.replace("CUSTOMER.DBF.html"); }),
              "Cannot create file " + folder.string() + "/CUSTOMER.DBF.html: it is a table");
    EXPECT_EQ(readBytes(dir.path() / "outside.txt"), "outside");
    const fs::path moved = dir.path() / "moved";
    // The link itself gave way to a regular file, so the file it led to kept its content.
    EXPECT_FALSE(fs::is_symlink(moved / "link.html"));
    EXPECT_EQ(readBytes(moved / "link.html"), "new link.html");
    EXPECT_EQ(readBytes(moved / "page.html"), "new page.html");
    EXPECT_EQ(modeOf((moved / "page.html").string()) & 07777, 0640U);
    EXPECT_EQ(folderEntries(moved), (std::vector<std::string>{"CUSTOMER.DBF.html", "link.html",
                                                              "new.html", "page.html"}));
    // An entry here would mean that the path had been looked up again instead of using the folder
    // that is held.
    EXPECT_TRUE(folderEntries(folder).empty());
}

} // namespace

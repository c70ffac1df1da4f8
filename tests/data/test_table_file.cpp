// Opening tables by path: what is refused before any header is read, and that opening
// never changes the table.
#include "DescribedTable.h"
#include "Engine.h"
#include "MemoryTable.h"
#include "TTable.h"
#include "TableFile.h"
#include "TestFiles.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace tabledoc::data;
namespace fs = std::filesystem;

using tabledoc::test::readBytes;
using tabledoc::test::TempDir;

void writeFile(const fs::path& path, const std::string& bytes)
{
    tabledoc::test::writeBytes(path, bytes);
}

std::string readFile(const fs::path& path)
{
    return readBytes(path);
}

// Turns the outcome of an open into a value the tests can compare: the status of the EngineError
// thrown, or Status::Ok when the table was read. The message is written only on a refusal, so on
// success the caller's string keeps what it held. An exception of another type passes through and
// fails the test.
Status refusal(const fs::path& path, std::string* message = nullptr)
{
    try {
        describeTableFile(path.string());
    } catch (const EngineError& e) {
        if (message != nullptr)
            *message = e.what();
        return e.status();
    }
    return Status::Ok;
}

const fs::path Fixtures = tabledoc::test::fixturesDir();

TEST(TableFile, RefusesWhatIsNotATableFile)
{
    TempDir dir;
    const fs::path fifo = dir.path() / "pipe.DBF";
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. The
    // kind of path has to be settled before it is opened, or this case would hang instead of
    // failing. /dev/zero below is similar: reading it to its end would not finish.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    writeFile(dir.path() / "empty.DBF", "");
    writeFile(dir.path() / "text.txt", "Just some words in a text file, nothing like a table.\n");
    // The folder's name ends in .DBF, so a check of the extension alone would let it through.
    fs::create_directory(dir.path() / "folder.DBF");

    struct Case
    {
        fs::path path;
        Status status;
        const char* says;
    };
    const Case cases[] = {
        {dir.path() / "missing.DBF", Status::FileNotFound, "no such file"},
        {dir.path() / "folder.DBF", Status::NotARegularFile, "is a folder"},
        {fifo, Status::NotARegularFile, "is a FIFO (named pipe)"},
        {"/dev/zero", Status::NotARegularFile, "is a device"},
        {dir.path() / "empty.DBF", Status::FileTooShort, "is empty"},
        {dir.path() / "text.txt", Status::UnknownFormat, "neither a dBase nor a Paradox table"},
    };
    // Besides the status, two parts of the message are pinned: the full path, so the user knows
    // which file is meant, and the phrase for its kind. The rest of the wording may change without
    // breaking the test.
    for (const auto& c : cases) {
        std::string message;
        EXPECT_EQ(refusal(c.path, &message), c.status) << c.path;
        EXPECT_NE(message.find(c.path.string()), std::string::npos) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

TEST(TableFile, RefusesCompanionFilesAndSaysWhichKind)
{
    TempDir dir;
    struct Case
    {
        const char* name;
        Status status;
        const char* says;
    };
    // The names mix upper and lower case, so the match must ignore it. "Paradox secondary index"
    // does not occur inside "Paradox composite secondary index", so a mix-up between .X02 and .XG0
    // cannot slip past the substring check.
    const Case cases[] = {
        {"orders.dbt", Status::MemoFile, "dBase memo file"},
        {"orders.FPT", Status::MemoFile, "FoxPro memo file"},
        {"orders.smt", Status::MemoFile, "HiPer-SIx memo file"},
        {"orders.MB", Status::NotATable, "Paradox BLOB file"},
        {"orders.PX", Status::NotATable, "Paradox primary index"},
        {"orders.X02", Status::NotATable, "Paradox secondary index (.X02)"},
        {"orders.y1f", Status::NotATable, "Paradox secondary index"},
        {"orders.XG0", Status::NotATable, "Paradox composite secondary index (.XG0)"},
        {"orders.YG3", Status::NotATable, "Paradox composite secondary index"},
        {"orders.mdx", Status::NotATable, "dBase index (.MDX)"},
        {"orders.CDX", Status::NotATable, "dBase index (.CDX)"},
    };
    for (const auto& c : cases) {
        const fs::path path = dir.path() / c.name;
        // Every file gets the same 600 bytes of 0x01, so a difference between two verdicts can
        // come only from the name. The file is also long enough not to be refused as empty.
        writeFile(path, std::string(600, '\x01'));
        std::string message;
        EXPECT_EQ(refusal(path, &message), c.status) << c.name;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

TEST(TableFile, ExtensionIsOnlyAHint)
{
    EXPECT_EQ(formatHintFor("/a/b.DBF"), FormatHint::Dbase);
    EXPECT_EQ(formatHintFor("/a/b.dbf"), FormatHint::Dbase);
    EXPECT_EQ(formatHintFor("/a/b.Db"), FormatHint::Paradox);
    EXPECT_EQ(formatHintFor("/a/b.tab"), FormatHint::None);
    // The dot here belongs to a folder. The extension has to be taken from the last part of the
    // path, or each file in a folder named a.DBF would be hinted as dBase.
    EXPECT_EQ(formatHintFor("/a.DBF/b"), FormatHint::None);

    TempDir dir;
    const fs::path dbase = dir.path() / "people.table";
    const fs::path paradox = dir.path() / "county.bak";
    // Neither .table nor .bak gives a hint, so these two copies can open only if the format is
    // recognised from their content.
    fs::copy_file(Fixtures / "olemb__dbfread/people.dbf", dbase);
    fs::copy_file(Fixtures / "leonhad__paradoxdriver/geog/County.DB", paradox);
    EXPECT_EQ(describeTableFile(dbase.string()).props.szTableType, std::string("DBASE"));
    EXPECT_EQ(describeTableFile(paradox.string()).props.szTableType, std::string("PARADOX"));

    // Named as the other format, a table is read as that format and refused.
    const fs::path misnamed = dir.path() / "people.DB";
    fs::copy_file(Fixtures / "olemb__dbfread/people.dbf", misnamed);
    EXPECT_NE(refusal(misnamed), Status::Ok);
}

// Found by a review: any CSV export with CR LF line ends, starting with 0, 1 or 2 and larger
// than about 12 KB, was taken for a Visual FoxPro table of garbage fields.
TEST(TableFile, RefusesTextFilesUnderAnotherName)
{
    TempDir dir;
    const fs::path text = tabledoc::test::testTablesDir() / "text";
    for (const char* file : {"export_0.csv", "export_1.csv", "export_2.csv"}) {
        const std::string bytes = readFile(text / file);
        // Guards the test itself: were an export replaced by a shorter one, the loop below could
        // pass without reaching the size that matters.
        ASSERT_GT(bytes.size(), 12000U) << file;
        for (const char* name : {"export.csv", "export.txt", "EXPORT.LOG", "export"}) {
            SCOPED_TRACE(std::string(file) + " as " + name);
            const fs::path path = dir.path() / name;
            writeFile(path, bytes);
            std::string message;
            EXPECT_EQ(refusal(path, &message), Status::UnknownFormat);
            EXPECT_NE(message.find("is neither a dBase nor a Paradox table"), std::string::npos)
                << message;
        }
    }
}

// Whatever the name, a real table shows every mark of one.
TEST(TableFile, ReadsEveryRealTableUnderAnotherName)
{
    TempDir dir;
    int tables = 0;
    for (const fs::path& root :
         {Fixtures, tabledoc::test::testTablesDir(), tabledoc::test::examplesDir()}) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string path = entry.path().string();
            // Picks the files whose extension hints at dBase or Paradox. Memo files, indexes and
            // other companions in the same folders drop out here and are not counted.
            if (!entry.is_regular_file() || formatHintFor(path) == FormatHint::None)
                continue;
            // Declared outside the try block because it is the yardstick for the three renamed
            // copies below. It is filled whenever the loop gets past the catch, so reading it
            // through -> needs no further check.
            std::optional<TableDescription> named;
            try {
                named = describeTableFile(path);
            } catch (const EngineError&) {
                continue; // a table its own name does not open either (dBase II)
            }
            ++tables;
            // Its header length leaves out the Visual FoxPro backlink: damage its own name
            // excuses, another does not.
            const bool damaged = entry.path().filename() == "myfileafter-corrupted.dbf";
            for (const char* name : {"table.bin", "TABLE.DAT", "table"}) {
                SCOPED_TRACE(path + " as " + name);
                const fs::path renamed = dir.path() / name;
                // The same three names serve for each table in turn, so the copy has to replace
                // the one left by the table before; without the option copy_file would report an
                // error.
                fs::copy_file(entry.path(), renamed, fs::copy_options::overwrite_existing);
                if (damaged) {
                    EXPECT_EQ(refusal(renamed), Status::UnknownFormat);
                    continue;
                }
                // The exception is caught here so that one table that cannot be read is recorded,
                // with its path from the trace, and the remaining ones are still tried.
                try {
                    const TableDescription d = describeTableFile(renamed.string());
                    EXPECT_STREQ(d.props.szTableType, named->props.szTableType);
                    EXPECT_EQ(d.props.iFields, named->props.iFields);
                    EXPECT_EQ(d.props.iCodePage, named->props.iCodePage);
                    EXPECT_EQ(d.facts.version, named->facts.version);
                } catch (const EngineError& e) {
                    ADD_FAILURE() << e.what();
                }
            }
        }
    }
    // Without a lower bound the test would pass on empty or missing sample tables, having compared
    // nothing.
    EXPECT_GT(tables, 130);
}

TEST(TableFile, OpeningChangesNothingOnDisk)
{
    TempDir dir;
    const char* tables[] = {"infused__dbf/dbase_83.dbf", "leonhad__paradoxdriver/geog/County.DB",
                            "leonhad__paradoxdriver/encrypt/encrypted35.db"};
    for (const char* name : tables) {
        const fs::path path = dir.path() / fs::path(name).filename();
        fs::copy_file(Fixtures / name, path);
        // The time is set a day back so that a write during the open would show. With the time of
        // the copy left in place, a write moments later could fall within the clock's resolution
        // and go unseen.
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
        fs::last_write_time(path, old);
        // Replaces the whole mode, so no write bit is left: for an ordinary user, code that asked
        // for write access would fail here and not merely change the file.
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
        const std::string before = readFile(path);

        TTable table;
        PasswordKeeper passwords([](const std::string&, int) { return std::string("123"); });
        table.setPasswords(&passwords);
        table.setTableName(path.string());
        table.open();
        ASSERT_TRUE(table.active()) << name;
        table.close();

        EXPECT_EQ(readFile(path), before) << name;
        EXPECT_EQ(fs::last_write_time(path), old) << name;
        // Counts the folder's entries, and the table must be the single one. This is also why each
        // copy is removed at the end of its turn: the next count would otherwise be 2.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
            << "no lock or temporary file beside " << name;
        fs::remove(path);
    }
}

TEST(TTable, RefusesANewNameWhileOpen)
{
    TTable table(memoryTableFactory(MemoryTable{}));
    table.setTableName("/a.DBF");
    table.open();
    // Setting the name the table already has is allowed while it is open. A throw here would be
    // outside the try block and fail the test.
    table.setTableName("/a.DBF");
    try {
        table.setTableName("/b.DBF");
        FAIL() << "renamed an open table";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.status(), Status::TableIsOpen);
        EXPECT_STREQ(e.what(), "Cannot perform this operation on an open dataset");
    }
    // The refused call must leave the old name in place, and closing the table lifts the
    // restriction.
    EXPECT_EQ(table.tableName(), "/a.DBF");
    table.close();
    table.setTableName("/b.DBF");
    EXPECT_EQ(table.tableName(), "/b.DBF");
}

TEST(TTable, HandleAndEngineCallsNeedAnOpenTable)
{
    TTable table(memoryTableFactory(MemoryTable{}));
    EXPECT_THROW(table.open(), EngineError) << "no name set";
    EXPECT_THROW(table.handle(), EngineError);
    CURProps props;
    // The two layers report errors differently: TTable throws an EngineError, while the Dbi calls
    // return the status as a number and leave it to the caller to pass it to Check.
    EXPECT_EQ(DbiGetCursorProps(nullptr, props), static_cast<DBIResult>(Status::InvalidHandle));
    std::vector<FLDDesc> descs(1);
    EXPECT_EQ(DbiGetFieldDescs(nullptr, descs), static_cast<DBIResult>(Status::InvalidHandle));
}

TEST(Engine, CheckTurnsAStatusIntoItsException)
{
    EXPECT_NO_THROW(Check(0));
    try {
        Check(static_cast<DBIResult>(Status::BufferTooSmall));
        FAIL();
    } catch (const EngineError& e) {
        EXPECT_EQ(e.status(), Status::BufferTooSmall);
        EXPECT_FALSE(std::string(e.what()).empty());
    }
}

TEST(Engine, TooSmallBufferIsRefused)
{
    TTable table;
    table.setTableName((Fixtures / "infused__dbf/dbase_03.dbf").string());
    table.open();
    CURProps props;
    ASSERT_EQ(DbiGetCursorProps(table.handle(), props), 0);
    ASSERT_GT(props.iFields, 1);
    // One descriptor fewer than the table has fields. The assertion above keeps the count at 2 or
    // more, so the buffer holds at least one descriptor and the case is a buffer that is too
    // small, not an empty one.
    std::vector<FLDDesc> descs(props.iFields - 1U);
    EXPECT_EQ(DbiGetFieldDescs(table.handle(), descs),
              static_cast<DBIResult>(Status::BufferTooSmall));
}

} // namespace

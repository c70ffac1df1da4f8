// The work-area file: whatever "InitDir.INI" turns out to be, reading it gives its lines or
// one clear error, never a hang; storing it writes one line the safe way.
#include "Processes.h"
#include "TestFiles.h"
#include "Utf8.h"
#include "WorkArea.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace tabledoc::files;
using tabledoc::system::isValidUtf8;
using tabledoc::test::folderEntries;
using tabledoc::test::readBytes;
using tabledoc::test::TempDir;
using tabledoc::test::writeBytes;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Turns the outcome of a call into a string, so that a test compares one value: the message of a
// FileError, or "<no error>" when the call returns. Other exception types are not caught here.
template <typename Call>
std::string failure(Call call)
{
    try {
        call();
    } catch (const FileError& error) {
        return error.what();
    }
    return "<no error>";
}

// Reads the file on a watched thread: a read that blocks is unblocked by opening the FIFO's
// other end, and counts as a failure instead of hanging the tests.
std::string readFailureWithin(const std::string& path)
{
    // The watched call writes this string. It is read below only after the call has finished in
    // time, and a timeout returns "<blocked>" without touching it.
    std::string message;
    const bool inTime = tabledoc::test::finishesWithin(
        std::chrono::seconds(5), [&] { message = failure([&] { readWorkArea(path); }); },
        [&] {
            // With O_NONBLOCK this open cannot block in its turn: it fails at once when nobody has
            // the FIFO open for reading. When it succeeds, it wakes a reader waiting in its own
            // open, and the close then gives that reader an end of file.
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });
    if (!inTime)
        return "<blocked>";
    return message;
}

TEST(WorkArea, SplitsLines)
{
    struct Case
    {
        const char* what;
        std::string text;
        Lines lines;
    };
    // A line end closes a line and opens no new one, so "a\nb\n" gives two lines, and an empty
    // text gives none where a lone CR LF gives one empty line. CR LF in that order is a single
    // line end; in "a\n\rb" the LF ends "a" and the CR ends an empty line.
    const Case cases[] = {
        {"empty file", "", {}},
        {"only CR LF", "\r\n", {""}},
        {"no line end", "C:\\WORK", {"C:\\WORK"}},
        {"CR LF", "C:\\WORK\r\n", {"C:\\WORK"}},
        {"LF", "a\nb\n", {"a", "b"}},
        {"CR", "a\rb", {"a", "b"}},
        {"empty line between", "a\r\n\r\nb", {"a", "", "b"}},
        {"LF then CR", "a\n\rb", {"a", "", "b"}},
        {"byte-order mark", "\xEF\xBB\xBF/work\r\n", {"/work"}},
        {"byte-order mark alone", "\xEF\xBB\xBF", {}},
        {"UTF-8", "/dados/\xC3\xA1rea\r\n", {"/dados/\xC3\xA1rea"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(splitLines(c.text), c.lines);
    }
}

TEST(WorkArea, ReadsTheLinesOfAnyTextFile)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        Lines lines;
    };
    // The expected lines are UTF-8 whatever the file's encoding. In the Windows-1252 case byte C1
    // becomes C3 81, 96 becomes the dash E2 80 93 and BA becomes C2 BA. In the mixed case the
    // bytes C3 A1 would be one character by themselves, but E9 on the second line makes them two:
    // C3 83 and C2 A1.
    const Case cases[] = {
        {"as stored", "C:\\WORK\r\n", {"C:\\WORK"}},
        {"LF only", "/home/ana/tables\n/second\n", {"/home/ana/tables", "/second"}},
        {"empty", "", {}},
        {"empty first line", "\r\n/second\r\n", {"", "/second"}},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBF/dados/\xC3\xA1rea\r\n",
         {"/dados/\xC3\xA1rea"}},
        // Written on the old platform: "C:\DADOS\ÁREA – 2º" in Windows-1252.
        {"Windows-1252",
         "C:\\DADOS\\\xC1REA \x96 2\xBA\r\n",
         {"C:\\DADOS\\\xC3\x81REA \xE2\x80\x93 2\xC2\xBA"}},
        // One byte that is no UTF-8 makes the whole file Windows-1252.
        {"mixed", "/\xC3\xA1\r\n/\xE9\r\n", {"/\xC3\x83\xC2\xA1", "/\xC3\xA9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("InitDir.INI");
        writeBytes(path, c.bytes);
        const std::optional<Lines> lines = readWorkArea(path);
        // An ASSERT, because the next line dereferences the optional, which is undefined when it
        // is empty.
        ASSERT_TRUE(lines.has_value());
        EXPECT_EQ(*lines, c.lines);
    }
}

TEST(WorkArea, AnAbsentFileIsNoError)
{
    TempDir dir;
    EXPECT_EQ(readWorkArea(dir.file("InitDir.INI")), std::nullopt);
    // A dangling link counts as an absent file too: the link itself exists, but its target lies in
    // a folder that was not created.
    fs::create_symlink("nowhere/InitDir.INI", dir.path() / "InitDir.INI");
    EXPECT_EQ(readWorkArea(dir.file("InitDir.INI")), std::nullopt);
}

TEST(WorkArea, WhatIsNoTextFileIsOneClearErrorAndNeverAHang)
{
    TempDir dir;
    const std::string folder = dir.file("folder/InitDir.INI");
    // The folder itself bears the file's name. The other cases get a folder each, so that all the
    // paths can end in the same name.
    fs::create_directories(folder);
    const std::string fifo = dir.file("fifo/InitDir.INI");
    fs::create_directories(dir.path() / "fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string socket = dir.file("socket/InitDir.INI");
    fs::create_directories(dir.path() / "socket");
    {
        // bind() creates the socket's entry in the file system, and closing the descriptor leaves
        // it there, so the read meets a socket that nobody listens on.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path has to fit the small fixed array with room for a final zero. copy() writes no
        // terminator; the zero comes from the initialised address.
        ASSERT_LT(socket.size(), sizeof address.sun_path);
        socket.copy(address.sun_path, socket.size());
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    const std::string device = dir.file("device/InitDir.INI");
    fs::create_directories(dir.path() / "device");
    // /dev/zero has no end, so reading through this link until the end of file would not finish.
    // The expected reason names the device and not the link, so links are followed before the type
    // is judged.
    fs::create_symlink("/dev/zero", device);
    const std::string binary = dir.file("binary/InitDir.INI");
    // The length 8 is given because the literal holds NUL bytes: without it the string would end
    // after its first three bytes.
    writeBytes(binary, std::string("MZ\x90\0\x03\0\0\0", 8) + "C:\\WORK\r\n");
    const std::string loop = dir.file("loop/InitDir.INI");
    fs::create_directories(dir.path() / "loop");
    // The target is relative to the link's own folder, so the link points to itself and cannot be
    // resolved.
    fs::create_symlink("InitDir.INI", loop);

    struct Case
    {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {folder, "it is a folder"},
        {fifo, "it is a FIFO (named pipe)"},
        {socket, "it is a socket"},
        {device, "it is a device"},
        {binary, "it holds NUL bytes, so it is not text"},
        {loop, "its symbolic links loop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(readFailureWithin(c.path), "Cannot read file " + c.path + ": " + c.reason);
    }
    // symlink_status does not follow links. The FIFO has to be there still after the read was
    // refused.
    EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
}

TEST(WorkArea, AnUnreadableFileIsAnError)
{
    TempDir dir;
    // Others may pass through the folder, so the refusal for the unprivileged process comes from
    // the mode of the file.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string path = dir.file("InitDir.INI");
    writeBytes(path, "C:\\WORK\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0000), 0);
    // As the superuser every file is readable.
    const int result = tabledoc::test::runUnprivileged([&] {
        return failure([&] { readWorkArea(path); }) ==
                       "Cannot read file " + path + ": permission denied"
                   ? 0
                   : 1;
    });
    EXPECT_EQ(result, 0);
}

TEST(WorkArea, ReadsOnlyTheStartOfAHugeFile)
{
    TempDir dir;
    const std::string path = dir.file("InitDir.INI");
    // The read limit falls inside a two-byte character of the long second line: what was
    // read is still UTF-8, not Windows-1252.
    std::string text = "/dados/\xC3\xA1rea\r\n";
    // Single bytes fill the text up to one byte below the limit, so the first two-byte character
    // straddles it. With a limit of 100, the last x is at offset 98 and the character takes
    // offsets 99 and 100, of which only the first would be read.
    while (text.size() < MaxWorkAreaBytes - 1)
        text += 'x';
    while (text.size() < 2 * MaxWorkAreaBytes)
        text += "\xC3\xA9";
    writeBytes(path, text);
    const std::optional<Lines> lines = readWorkArea(path);
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), 2U);
    EXPECT_EQ((*lines)[0], "/dados/\xC3\xA1rea");
    // The first line and its CR LF use up part of the limit, so the second line has to stay below
    // it.
    EXPECT_LT((*lines)[1].size(), MaxWorkAreaBytes);
    EXPECT_TRUE(isValidUtf8((*lines)[1]));
}

TEST(WorkArea, StoresOneLineWithCrLf)
{
    struct Case
    {
        std::string line;
        std::string bytes;
    };
    const Case cases[] = {
        {"C:\\WORK", "C:\\WORK\r\n"},
        {"", "\r\n"},
        {"/dados/\xC3\xA1rea", "/dados/\xC3\xA1rea\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TempDir dir;
        const std::string path = dir.file("InitDir.INI");
        // The old content is longer than each new line, so a write that did not drop the rest
        // would leave a tail behind and fail the comparison of bytes.
        writeBytes(path, "an older, longer content\r\nwith two lines\r\n");
        writeWorkArea(path, c.line);
        EXPECT_EQ(readBytes(path), c.bytes);
        // Reading gives back what was stored, also for the empty name: its file holds CR LF and
        // yields one empty line, not an empty list.
        EXPECT_EQ(readWorkArea(path), Lines{c.line});
        // The folder holds the one file and no leftover from the writing.
        EXPECT_EQ(folderEntries(dir.path()), Lines{"InitDir.INI"});
    }
}

TEST(WorkArea, StoringGoesToRegularFilesOnly)
{
    TempDir dir;
    const std::string device = dir.file("InitDir.INI");
    fs::create_symlink("/dev/zero", device);
    EXPECT_EQ(failure([&] { writeWorkArea(device, "/work"); }),
              "Cannot create file " + device + ": it is a device");
    // Neither the device nor the link to it may be replaced by a regular file.
    EXPECT_EQ(fs::status("/dev/zero").type(), fs::file_type::character);
    EXPECT_EQ(fs::read_symlink(device), "/dev/zero");

    const std::string other = dir.file("other.INI");
    // Stored as it is, this name would be read back as two lines. It is refused before a file is
    // created, as the last check shows.
    EXPECT_EQ(failure([&] { writeWorkArea(other, "/one\n/two"); }),
              "Cannot create file " + other + ": the folder name holds a line end");
    EXPECT_FALSE(fs::exists(other));
}

} // namespace

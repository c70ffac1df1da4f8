/*
 * Saves whole files by filling a temporary file in the target's folder and then giving it the
 * target's name, and reads the work-area file back as lines. writeReplacing asks inspectTarget
 * first, follows links and renames over the old file; writeNew publishes only under a name that is
 * still free. Until that last step the target is untouched, so an earlier failure leaves its
 * content as it was, and TemporaryFile's destructor removes what was not published. Failures are
 * thrown as FileError, mostly worded from errno.
 */
#include "FileStore.h"

#include "Utf8.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace tabledoc::ui {

namespace {

std::string upperExtension(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return ext;
}

// Goes by the name alone, in any letter case: "stock.dbf" matches whatever the file holds.
bool namedAsTableOrCompanion(const std::string& path)
{
    static const std::array<const char*, 12> Names = {"DBF", "DB",  "DBT", "FPT", "SMT", "MB",
                                                      "MDX", "CDX", "NDX", "NTX", "PX",  "VAL"};
    const std::string ext = upperExtension(path);
    for (const char* name : Names)
        if (ext == name)
            return true;
    return false;
}

std::string kindReason(mode_t mode)
{
    if (S_ISDIR(mode))
        return "it is a folder";
    if (S_ISFIFO(mode))
        return "it is a FIFO (named pipe)";
    if (S_ISSOCK(mode))
        return "it is a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device";
    return "it is not a regular file";
}

FileError cannotCreate(const std::string& path, const std::string& reason = {})
{
    return FileError("Cannot create file " + path + (reason.empty() ? "" : ": " + reason));
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "/list.html" gives "/" because cutting at the slash would leave an empty name;
    // "/a/list.html" gives "/a".
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A temporary file beside the target, removed again unless it was published.
class TemporaryFile
{
public:
    // Uses the target's own folder because rename and link cannot cross file systems. On failure
    // m_name stays empty and isOpen is false; the caller must check that before writing.
    explicit TemporaryFile(const std::string& target)
    {
        std::random_device random;
        const std::string folder = folderOf(target);
        for (int attempt = 0; attempt < 64; ++attempt) {
            const std::string name = folder + "/.tabledoc-" + std::to_string(random()) + ".tmp";
            // O_EXCL makes the open fail on a name in use instead of sharing that file. The umask
            // reduces 0666, so a new file gets the usual permissions.
            m_fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd >= 0) {
                m_name = name;
                return;
            }
            // Another random name helps only against a clash; any other error would come back each
            // time.
            if (errno != EEXIST)
                return;
        }
    }
    ~TemporaryFile()
    {
        closeFile();
        if (!m_name.empty())
            ::unlink(m_name.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    const std::string& name() const { return m_name; }
    int fd() const { return m_fd; }

    bool writeAll(std::string_view data)
    {
        const char* next = data.data();
        std::size_t left = data.size();
        while (left > 0) {
            // write may take fewer bytes than asked, so the loop moves on by what was taken and
            // repeats a call that a signal interrupted.
            const ssize_t written = ::write(m_fd, next, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            next += written;
            left -= static_cast<std::size_t>(written);
        }
        // The data is flushed before the caller switches names, and the result of close counts
        // because some write errors are reported only there.
        return ::fsync(m_fd) == 0 && closeFile();
    }

    // To be called once the rename has succeeded: the temporary name is then gone, and the
    // destructor must not unlink it.
    void published() { m_name.clear(); }

private:
    bool closeFile()
    {
        if (m_fd < 0)
            return true;
        const int fd = m_fd;
        // Cleared before closing, so the destructor cannot close the same number again after
        // writeAll has done so.
        m_fd = -1;
        return ::close(fd) == 0;
    }

    int m_fd = -1;
    std::string m_name;
};

} // namespace

TargetInfo inspectTarget(const std::string& path)
{
    TargetInfo info;
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0)
        return info;
    struct stat status;
    // lstat found the name but stat cannot follow it, so the name is a link whose target cannot be
    // reached.
    if (::stat(path.c_str(), &status) != 0) {
        info.kind = Target::Refused;
        info.reason = errno == ELOOP ? "it is a symbolic link that loops"
                                     : "it is a symbolic link that leads nowhere";
        return info;
    }
    // Refused stands until every check below has passed.
    info.kind = Target::Refused;
    if (!S_ISREG(status.st_mode))
        info.reason = kindReason(status.st_mode);
    else if (namedAsTableOrCompanion(path))
        info.reason = "it is a table or a table's companion file";
    else if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        info.reason = "it is read-only";
    else
        info.kind = Target::RegularFile;
    info.id = {static_cast<std::uint64_t>(status.st_dev),
               static_cast<std::uint64_t>(status.st_ino)};
    return info;
}

void writeReplacing(const std::string& path, std::string_view data)
{
    const TargetInfo target = inspectTarget(path);
    if (target.kind == Target::Refused)
        throw cannotCreate(path, target.reason);
    std::string file = path;
    // Zero means there are no permissions to carry over. A file being replaced has at least one
    // write bit, or inspectTarget would have refused it.
    mode_t mode = 0;
    if (target.kind == Target::RegularFile) {
        char resolved[PATH_MAX];
        // rename replaces a link itself, not the file behind it, so the real path is found first
        // and the temporary file is made beside that.
        if (::realpath(path.c_str(), resolved) == nullptr)
            throw cannotCreate(path, std::strerror(errno));
        file = resolved;
        struct stat status;
        if (::stat(file.c_str(), &status) == 0)
            mode = status.st_mode & 07777;
    }
    TemporaryFile temporary(file);
    if (!temporary.isOpen())
        throw cannotCreate(path, std::strerror(errno));
    // Set before the file takes the target's name, so it never appears there with other
    // permissions; unlike open, fchmod ignores the umask.
    if (mode != 0 && ::fchmod(temporary.fd(), mode) != 0)
        throw cannotCreate(path, std::strerror(errno));
    if (!temporary.writeAll(data))
        throw cannotCreate(path, std::strerror(errno));
    // rename swaps the file in one step: a reader opening the name finds either the old content or
    // the new.
    if (::rename(temporary.name().c_str(), file.c_str()) != 0)
        throw cannotCreate(path, std::strerror(errno));
    temporary.published();
}

NewFile writeNew(const std::string& path, std::string_view data)
{
    struct stat status;
    // lstat: a dangling symbolic link is a name in use too.
    if (::lstat(path.c_str(), &status) == 0)
        return NewFile::Exists;
    TemporaryFile temporary(path);
    if (!temporary.isOpen() || !temporary.writeAll(data))
        throw cannotCreate(path, std::strerror(errno));
    // Publishing must fail, not overwrite, when the name was taken meanwhile.
    if (::renameat2(AT_FDCWD, temporary.name().c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) ==
        0) {
        temporary.published();
        return NewFile::Written;
    }
    if (errno == EEXIST)
        return NewFile::Exists;
    // These errors mean that the kernel or file system lacks the no-replace rename. link is tried
    // instead, as it also fails when the name exists.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        throw cannotCreate(path, std::strerror(errno));
    // The file now has two names. published is not called, so the destructor removes the temporary
    // one and the data stays under path.
    if (::link(temporary.name().c_str(), path.c_str()) == 0)
        return NewFile::Written;
    if (errno == EEXIST)
        return NewFile::Exists;
    throw cannotCreate(path, std::strerror(errno));
}

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // CR LF counts as one line end: in "a\r\nb" the CR at 1 moves start to 3, and "b"
            // follows without an empty line between.
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::optional<std::vector<std::string>> readWorkArea(const std::string& path)
{
    const auto cannotRead = [&](const std::string& reason) {
        return FileError("Cannot read file " + path + ": " + reason);
    };
    // Without blocking: a FIFO with no writer would otherwise hold the program for good.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw cannotRead(std::strerror(errno));
    }
    // Closes the descriptor on every way out, the throws below included.
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status;
    // Asks about the open descriptor, not the path, so the file checked is the very one that is
    // read.
    if (::fstat(fd, &status) != 0)
        throw cannotRead(std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        throw cannotRead(kindReason(status.st_mode));
    std::string text(MaxWorkAreaBytes, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw cannotRead(std::strerror(errno));
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    // Cuts off the unused zero bytes of the buffer, which the search for a zero byte would
    // otherwise find.
    text.resize(got);
    if (text.find('\0') != std::string::npos)
        throw cannotRead("it is not a text file");
    std::vector<std::string> lines = splitLines(text);
    // Converted line by line, so one line that is not UTF-8 does not change how the others are
    // read.
    for (std::string& line : lines)
        line = data::displayText(line);
    return lines;
}

void writeWorkArea(const std::string& path, std::string_view line)
{
    std::string text(line);
    text += "\r\n";
    writeReplacing(path, text);
}

} // namespace tabledoc::ui

/*
 * Checks a target path, writes to a randomly named temporary file in the target's own folder, and
 * either renames that file over the target or removes it. The constructor runs refusalOf first and
 * throws its reason as an OutputError before anything is created. Text then passes from m_stream
 * through m_buffer to the descriptor in m_file, which commit and abandon share. An output is kept
 * only if commit succeeds: the destructor calls abandon, which has nothing left to remove after a
 * commit.
 */
#include "AtomicOutput.h"

#include "TableFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace tabledoc::cli {

namespace {

std::string lowerFirst(std::string text)
{
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// The system's message follows a colon in the texts built here, hence the small first letter.
std::string errnoText(int error)
{
    return lowerFirst(std::strerror(error));
}

std::string baseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // Without this case "/a.html" would give an empty folder name; "b/a.html" gives "b", and a
    // bare "a.html" gave "." above.
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string upperExtension(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    // A dot in front marks a hidden file, not an extension: ".db" gives nothing, while "a.b.db"
    // gives "DB".
    if (dot == std::string::npos || dot == 0)
        return {};
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return ext;
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// What a name says the file is, whatever it holds.
std::string refusalByName(const std::string& path)
{
    const std::string ext = upperExtension(baseName(path));
    if (ext == "DBF" || ext == "DB")
        return "the name is that of a table";
    // The last test takes X or Y followed by two hex digits, or by G and any character: "X0F" and
    // "YG3" match, "XLS" does not.
    if (ext == "DBT" || ext == "FPT" || ext == "SMT" || ext == "MB" || ext == "MDX" ||
        ext == "CDX" || ext == "NDX" || ext == "NTX" || ext == "PX" ||
        (ext.size() == 3 && (ext[0] == 'X' || ext[0] == 'Y') &&
         ((isHex(ext[1]) && isHex(ext[2])) || ext[1] == 'G')))
        return "the name is that of a table's memo or index file";
    return {};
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

// Where a path leads: itself, or the file its symbolic links name.
std::string resolved(const std::string& path)
{
    // Given a null buffer, realpath allocates the result, so it is freed below. It fails for a
    // file that does not exist yet, and the path then stands as given.
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return path;
    std::string text = real;
    std::free(real);
    return text;
}

std::string randomSuffix()
{
    // sizeof counts the closing null too; less 1 it is 36, so the index runs from 0 to 35.
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::string suffix;
    for (int i = 0; i < 8; ++i)
        suffix += Letters[device() % (sizeof Letters - 1)];
    return suffix;
}

// A temporary file beside target: ".NAME.XXXXXXXX", its name cut so that the whole stays
// within NAME_MAX.
AtomicOutput::Temporary createTemporary(const std::string& target, const struct stat* replaced)
{
    // One byte goes to the leading dot and nine to the second dot and the eight random characters:
    // a NAME_MAX of 255 leaves 245 for the name.
    constexpr std::size_t Room = NAME_MAX - 1 - 9;
    std::string name = baseName(target);
    if (name.size() > Room)
        name.resize(Room);
    const std::string folder = folderOf(target);
    const std::string stem = (folder == "/" ? std::string() : folder) + "/." + name + ".";
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::string temporary = stem + randomSuffix();
        // O_EXCL makes a taken name fail with EEXIST, so an existing file is never opened for
        // writing here.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // The owner is set before the mode because a change of owner can clear the set-user-ID
            // and set-group-ID bits.
            if (replaced != nullptr) {
                // The replaced file's owner where this process may set it, and its mode.
                if (::fchown(fd, replaced->st_uid, replaced->st_gid) != 0) {
                    // Another user's file: this process's own ownership it is.
                }
                if (::fchmod(fd, replaced->st_mode & 07777) != 0) {
                    // The file system keeps no modes; the file is written all the same.
                }
            }
            return {target, std::move(temporary), fd};
        }
        // Only a name clash is worth another random name; a missing folder or a full disk would
        // fail the same way again.
        if (errno != EEXIST)
            throw OutputError("cannot be created: " + errnoText(errno));
    }
    throw OutputError("cannot be created: no free temporary name beside it");
}

} // namespace

std::string refusalOf(const std::string& path)
{
    if (path.empty())
        return "the name is empty";
    struct stat st
    {
    };
    // lstat looks at the link itself, so a dangling link is not mistaken for a free name. A name
    // that is free is judged by its extension alone.
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return refusalByName(path);
        return "cannot be looked at: " + errnoText(errno);
    }
    // For a link this stat refills st from the file it leads to, which the checks below then
    // judge.
    if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) {
        if (errno == ELOOP)
            return "it is a symbolic link that loops";
        if (errno == ENOENT)
            return "it is a symbolic link that leads nowhere";
        return "cannot be looked at: " + errnoText(errno);
    }
    if (!S_ISREG(st.st_mode))
        return kindReason(st.st_mode);
    const std::string target = resolved(path);
    if (std::string reason = refusalByName(path); !reason.empty())
        return reason;
    // The link's own name and its target's name both count: "out.html" leading to "A.DBF" is
    // refused here.
    if (std::string reason = refusalByName(target); !reason.empty())
        return reason;
    // A rename needs write permission on the folder only, so without this check a read-only file
    // would be replaced.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return "it is read-only";
    // Returning without an exception is what proves a table; the description itself is not used.
    try {
        data::describeTableFile(target);
        return "it is a table";
    } catch (const std::exception&) {
        // Not a table: an earlier output, or any other file the user chose to replace.
    }
    return {};
}

// The checks run inside m_file's initializer because m_buffer needs the open descriptor and
// m_stream needs the buffer.
AtomicOutput::AtomicOutput(const std::string& path)
    : m_file([&path] {
          if (const std::string reason = refusalOf(path); !reason.empty())
              throw OutputError(reason);
          const std::string target = resolved(path);
          struct stat st
          {
          };
          const bool replacing = ::stat(target.c_str(), &st) == 0;
          return createTemporary(target, replacing ? &st : nullptr);
      }()),
      m_buffer(m_file.fd), m_stream(&m_buffer)
{
}

AtomicOutput::~AtomicOutput()
{
    abandon();
}

// Each field is reset once dealt with, so the destructor can call this again after a failed
// commit.
void AtomicOutput::abandon() noexcept
{
    m_buffer.detach();
    if (m_file.fd >= 0)
        ::close(m_file.fd);
    m_file.fd = -1;
    if (!m_file.name.empty())
        ::unlink(m_file.name.c_str());
    m_file.name.clear();
}

void AtomicOutput::commit()
{
    m_stream.flush();
    if (m_buffer.error() != 0 || !m_stream.good()) {
        // The stream can be in a failed state without the buffer holding an error number; EIO then
        // supplies the message.
        const int error = m_buffer.error() != 0 ? m_buffer.error() : EIO;
        abandon();
        throw OutputError("cannot be written: " + errnoText(error));
    }
    m_buffer.detach();
    // The data is synced before the rename, so that a crash cannot leave the target's name on a
    // half-written file. Of two errors the first is reported.
    int error = ::fsync(m_file.fd) == 0 ? 0 : errno;
    if (::close(m_file.fd) != 0 && error == 0)
        error = errno;
    // Reset even when close failed, so that abandon does not close a number that may since belong
    // to another file.
    m_file.fd = -1;
    if (error != 0) {
        abandon();
        throw OutputError("cannot be written: " + errnoText(error));
    }
    if (::rename(m_file.name.c_str(), m_file.target.c_str()) != 0) {
        error = errno;
        abandon();
        throw OutputError("cannot be replaced: " + errnoText(error));
    }
    m_file.name.clear();
    // The rename itself is kept only once the folder is synced.
    const int folder = ::open(folderOf(m_file.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace tabledoc::cli

/*
 * Handles paths as plain bytes, puts errors into words and reads the start of a file in full. The
 * path functions work on the text alone and do not ask the file system whether anything exists.
 * The reason functions return fragments that callers put after their own message.
 */
#include "Posix.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace tabledoc::files::detail {

PathParts splitPath(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {".", path};
    // Without this case the folder of "/name" would come out empty instead of as the root.
    if (slash == 0)
        return {"/", path.substr(1)};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    // Joining "/" and "name" gives "/name", not a doubled slash.
    if (folder.back() == '/')
        return folder + name;
    return folder + '/' + name;
}

bool hasNul(const std::string& path)
{
    return path.find('\0') != std::string::npos;
}

std::string shownPath(const std::string& path)
{
    std::string shown;
    shown.reserve(path.size());
    for (const char c : path) {
        if (c == '\0')
            shown += "\\0";
        else
            shown += c;
    }
    return shown;
}

std::string errnoReason(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return "permission denied";
    case ENOENT:
        return "no such file or folder";
    case ENOTDIR:
        return "a part of its path is not a folder";
    case EISDIR:
        return "it is a folder";
    case ELOOP:
        return "its symbolic links loop";
    case ENAMETOOLONG:
        return "the name is too long";
    case EROFS:
        return "the file system is read-only";
    case ENOSPC:
        return "the disk is full";
    case EDQUOT:
        return "the disk quota is used up";
    case EIO:
        return "an input/output error";
    case EMFILE:
    case ENFILE:
        return "too many files are open";
    case ETXTBSY:
        return "it is a program that is running";
    case EBUSY:
        return "it is in use";
    default:
        break;
    }
    return data::errnoText(error);
}

std::string kindReason(mode_t mode)
{
    // A null result means the kind has no name, and the general wording below is used.
    if (const char* kind = data::fileKindName(mode))
        return std::string("it is ") + kind;
    return "it is not a regular file";
}

bool readPrefix(int fd, void* into, std::size_t count, std::size_t& got)
{
    char* bytes = static_cast<char*>(into);
    got = 0;
    // One read may return less than asked, so it repeats until count is reached or the file ends.
    // It starts at the descriptor's current offset, so nothing may have been read from it before.
    while (got < count) {
        const ssize_t n = ::read(fd, bytes + got, count - got);
        if (n < 0) {
            // Interrupted by a signal before any byte came: got is unchanged and the same read is
            // tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        // End of file is a success; the caller sees it by got being below count.
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace tabledoc::files::detail

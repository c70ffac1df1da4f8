/*
 * Turns error numbers, file modes and raw paths into fragments that cannotCreate and its callers
 * join into one message, which is why the reasons start in lower case and have no full stop.
 */
#include "Reasons.h"

#include "FileStatus.h"

#include <cerrno>

namespace tabledoc::files::detail {

// Only NUL bytes change: the three bytes a, NUL, b come out as four characters, a, backslash, 0,
// b.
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
    // Values without wording of their own get the system's text.
    return system::errnoText(error);
}

std::string kindReason(mode_t mode)
{
    // A null kind means that the mode has no name to show, so the general sentence below serves.
    if (const char* kind = system::fileKindName(mode))
        return std::string("it is ") + kind;
    return "it is not a regular file";
}

} // namespace tabledoc::files::detail

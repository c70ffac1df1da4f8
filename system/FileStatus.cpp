/*
 * Turns what stat reports into values the program can compare or print. Both identityOf forms
 * share one conversion, so an identity taken by path can be compared with one made from a status
 * the caller already holds. The path lookups answer with an empty value or false when stat fails,
 * leaving the cause in errno.
 */
#include "FileStatus.h"

#include <cstring>

namespace tabledoc::system {

FileIdentity identityOf(const struct stat& status)
{
    // Seconds are widened to 64 bits before the multiplication: 5 s and 20 ns give 5,000,000,020.
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino),
                        static_cast<std::uint64_t>(status.st_size),
                        static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 +
                            static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

std::optional<FileIdentity> identityOf(const std::string& path)
{
    struct stat status
    {
    };
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return identityOf(status);
}

bool isFolder(const std::string& path)
{
    struct stat status
    {
    };
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

const char* fileKindName(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO (named pipe)";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISLNK(mode))
        return "a symbolic link";
    return nullptr;
}

std::string errnoText(int error)
{
    std::string text = std::strerror(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

} // namespace tabledoc::system

// What the system tells of a file: which file it is and which version of it, whether it is a
// folder, and its kind and the errors about it in plain words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace tabledoc::system {

/// Which file, and which version of it: the device and inode the file system knows it by,
/// whatever name it was reached under, and its size and modification time when looked at.
struct FileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0; ///< nanoseconds since 1970

    /// The same file, whatever was written to it in between.
    bool sameFile(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode;
    }
    /// The same file as it was: nothing has written it in between.
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const struct stat& status);
/// The file at path, links followed, as it is now; nothing when it cannot be looked at.
std::optional<FileIdentity> identityOf(const std::string& path);

/// Whether path names a folder, links followed.
bool isFolder(const std::string& path);

/// What a file of this kind is, for messages: "a folder", "a FIFO (named pipe)", "a socket",
/// "a device", "a symbolic link"; nothing for a regular file or a kind without a name.
const char* fileKindName(mode_t mode);

/// The C library's words for an errno value, starting in lower case to follow a colon.
std::string errnoText(int error);

} // namespace tabledoc::system

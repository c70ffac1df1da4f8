// Small helpers over the POSIX calls the file library makes: descriptors that close
// themselves, paths split into folder and name as bytes, and plain words for errno values.
#pragma once

#include "SystemFiles.h"

#include <string>
#include <sys/stat.h>

namespace tabledoc::files::detail {

using data::UniqueFd;
using data::upperExtension;

/// The folder and the last name of a path, split at its last slash; "." when it has no
/// folder. The name is empty when the path ends in a slash.
struct PathParts
{
    std::string folder;
    std::string name;
};
PathParts splitPath(const std::string& path);
std::string joinPath(const std::string& folder, const std::string& name);

/// A path with a NUL byte would name another file once handed to the system.
bool hasNul(const std::string& path);

/// The path as a message shows it: a NUL byte, which would end the message, as "\0".
std::string shownPath(const std::string& path);

/// What an errno value means, in lower-case plain words.
std::string errnoReason(int error);

/// Why a file of this kind (a folder, a FIFO, ...) is not a regular file: "it is a folder".
std::string kindReason(mode_t mode);

/// Reads up to count bytes from the start of fd; fewer only at the end of the file.
/// Returns false with errno set on a read error.
bool readPrefix(int fd, void* into, std::size_t count, std::size_t& got);

} // namespace tabledoc::files::detail

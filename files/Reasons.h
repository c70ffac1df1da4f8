// What the file library says of what went wrong, in plain words: an errno value, a kind of
// file that is no regular file, a path with a NUL in it.
#pragma once

#include <string>
#include <sys/stat.h>

namespace tabledoc::files::detail {

/// The path as a message shows it: a NUL byte, which would end the message, as "\0".
std::string shownPath(const std::string& path);

/// What an errno value means, in lower-case plain words.
std::string errnoReason(int error);

/// Why a file of this kind (a folder, a FIFO, ...) is not a regular file: "it is a folder".
std::string kindReason(mode_t mode);

} // namespace tabledoc::files::detail

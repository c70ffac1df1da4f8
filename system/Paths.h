// Paths as the system holds them, bytes that need not be UTF-8: split at their last slash,
// joined with one, their last name and its extension.
#pragma once

#include <string>
#include <string_view>

namespace tabledoc::system {

/// The folder and the last name of a path, split at its last slash; "." when it has no
/// folder. The name is empty when the path ends in a slash.
struct PathParts
{
    std::string folder;
    std::string name;
};
PathParts splitPath(const std::string& path);

/// name inside folder, with one slash between them.
std::string joinPath(const std::string& folder, const std::string& name);

/// The last name of a path, the slashes at its end left out: "b" of "a/b/".
std::string lastName(std::string_view path);

/// The extension after the last dot of the last name, in upper case (ASCII letters only);
/// empty when there is none.
std::string upperExtension(const std::string& path);

/// A path with a NUL byte would name another file once handed to the system.
bool hasNul(std::string_view path);

/// The current folder as an absolute path; "/" when it cannot be told (it was removed).
std::string currentFolder();

} // namespace tabledoc::system

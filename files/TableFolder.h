// The tables in a folder, and in its subfolders, for documenting many tables at once.
#pragma once

#include "IgnoreFiles.h"

#include <functional>
#include <string>
#include <vector>

namespace tabledoc::files {

/// Called with the path of each table found: the folder's path as given, a slash, the name.
using TableFound = std::function<void(const std::string& path)>;
/// Called for a folder that cannot be read, with a reason in the engine's manner, to follow
/// "path: " ("cannot be read: permission denied"). The walk goes on after it.
using FolderFailed = std::function<void(const std::string& path, const std::string& reason)>;

/// Walks folder and hands each table to onTable as it is found, so that nothing of a table
/// is kept: the dBase and Paradox tables directly inside it, known by their names (.DBF and
/// .DB in any letter case), in the byte order of their names; then, with recursive, each
/// subfolder the same way, in the byte order of their names (a folder's tables come before
/// those of its subfolders). Symbolic links to table files are followed, symbolic links to
/// folders never (so there is no loop); companion files, other files, FIFOs, sockets and
/// devices are passed over without being opened. A folder that cannot be read goes to onError
/// (which may be empty) and the walk goes on. An exception from a callback stops the walk.
/// Returns whether a walk without recursive passed over subfolders of folder.
bool walkTables(const std::string& folder, bool recursive, const TableFound& onTable,
                const FolderFailed& onError);

/// The same walk, passing over the tables and subfolders that ignore leaves out (which may be
/// null); its top is folder, or a folder above it.
bool walkTables(const std::string& folder, bool recursive, const TableFound& onTable,
                const FolderFailed& onError, IgnoreFiles* ignore);

/// The same walk, collected.
std::vector<std::string> tablesInFolder(const std::string& folder, bool recursive,
                                        const FolderFailed& onError = {},
                                        IgnoreFiles* ignore = nullptr);

} // namespace tabledoc::files

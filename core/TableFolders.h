// The table files of a folder: the dBase and Paradox tables directly inside it, known by
// their names, in name order, and those of its subfolders when asked.
#pragma once

#include <string>
#include <string_view>

namespace tabledoc::core {

/// Whether name ends in .DBF or .DB, in any letter case.
bool hasTableExtension(std::string_view name);

/// What a walk meets, in the order it meets it.
class FolderVisitor
{
public:
    virtual ~FolderVisitor() = default;
    /// A file named as a table; a symbolic link that leads nowhere is one too, so that the
    /// engine can say what is wrong with it.
    virtual void table(const std::string& path) = 0;
    /// A folder that could not be read; the walk goes on without it.
    virtual void unreadable(const std::string& path, const std::string& reason) = 0;
};

/// Walks the folder at path: every entry in byte order of its name; a file named as a table
/// is reported unless it is a FIFO, a device, a socket or a folder; with recursive, a
/// subfolder is walked where its name comes. Symbolic links to folders are never followed,
/// so a link cannot make a loop; the folder named by path may be one. Paths are bytes and
/// are joined with "/", never re-encoded.
void walkTableFolder(const std::string& path, bool recursive, FolderVisitor& visitor);

} // namespace tabledoc::core

/*
 * Walks a folder depth first and hands the path of each file named as a table to a callback.
 * walkTables() checks the folder name and drives one Walker, whose walk() opens a folder, has
 * list() split its entries into tables and subfolders, filters and sorts both, reports the tables
 * and then calls itself for each subfolder. The nested calls share a stack of the folders above
 * them, used to stop loops. list() tells walk() of a failed listing through errno alone, so
 * nothing may change errno in between.
 */
#include "TableFolder.h"

#include "Ascii.h"
#include "Descriptor.h"
#include "FileStatus.h"
#include "Paths.h"
#include "Reasons.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace tabledoc::files {

namespace {

using namespace detail;

// Named as a table: .DBF or .DB in any letter case, as the engine's format hint tells it,
// looked at without a string of its own for each of a folder's many names.
bool hasTableName(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    // Only the part after the last dot counts: "a.db.txt" gives "txt" and is no table, and "x."
    // gives an empty extension that matches neither.
    const std::string_view extension = name.substr(dot + 1);
    const auto is = [&extension](std::string_view upper) {
        if (extension.size() != upper.size())
            return false;
        for (std::size_t i = 0; i < upper.size(); ++i)
            if (system::upperAscii(extension[i]) != upper[i])
                return false;
        return true;
    };
    return is("DBF") || is("DB");
}

std::string openReason(int error)
{
    if (error == ENOENT)
        return "no such folder";
    if (error == ENOTDIR)
        return "is not a folder";
    return "cannot be read: " + errnoReason(error);
}

struct CloseDir
{
    void operator()(DIR* dir) const { ::closedir(dir); }
};

class Walker
{
public:
    Walker(bool recursive, const TableFound& onTable, const FolderFailed& onError,
           IgnoreFiles* ignore)
        : m_recursive(recursive), m_onTable(onTable), m_onError(onError), m_ignore(ignore)
    {
    }

    /// Whether a walk without recursive passed over a subfolder.
    bool passedOverFolders() const { return m_passedOverFolders; }

    void walk(const std::string& path, bool named)
    {
        // A folder named by the caller may be a link to one; those met in the walk may not.
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (named ? 0 : O_NOFOLLOW);
        system::UniqueFd fd(::open(path.c_str(), flags));
        if (!fd.valid()) {
            report(path, openReason(errno));
            return;
        }
        struct stat st
        {
        };
        if (::fstat(fd.get(), &st) != 0) {
            report(path, openReason(errno));
            return;
        }
        // Links are not followed, but a folder mounted inside itself is a loop as well.
        const system::FileIdentity here = system::identityOf(st);
        // Only the folders on the way down from the top are compared, so a folder met inside
        // itself is left without a report, while one reached through two separate branches is
        // walked twice.
        for (const system::FileIdentity& above : m_ancestors) {
            if (above.sameFile(here))
                return;
        }

        std::vector<std::string> tables;
        std::vector<std::string> folders;
        {
            // The stream lives only in this block: it is closed before the subfolders are walked,
            // so a deep tree does not hold a descriptor open for each level.
            const std::unique_ptr<DIR, CloseDir> dir(::fdopendir(fd.get()));
            if (!dir) {
                report(path, openReason(errno));
                return;
            }
            // The stream owns the descriptor from here and closedir() closes it; left in fd as
            // well, it would be closed twice.
            fd.release();
            list(dir.get(), tables, folders);
            if (errno != 0)
                report(path, "cannot be read to the end: " + errnoReason(errno));
        }
        // Done before the recursion, so this walk never opens an ignored subfolder or anything
        // beneath it.
        if (m_ignore && m_ignore->mayLeaveOut(path)) {
            const auto leftOut = [&](std::vector<std::string>& names, bool areFolders) {
                std::erase_if(names, [&](const std::string& name) {
                    return m_ignore->ignored(path, name, areFolders);
                });
            };
            leftOut(tables, false);
            leftOut(folders, true);
        }
        // readdir() gives no fixed order; sorting makes the result repeatable. Upper case comes
        // first: "B.DBF" before "a.dbf".
        std::sort(tables.begin(), tables.end());
        std::sort(folders.begin(), folders.end());

        for (const std::string& name : tables)
            m_onTable(system::joinPath(path, name));
        // This call stays on the stack while the whole subtree is walked, so the names no longer
        // needed are given up first; clear() alone would keep their memory.
        tables.clear();
        tables.shrink_to_fit();

        m_ancestors.push_back(here);
        for (const std::string& name : folders)
            walk(system::joinPath(path, name), false);
        m_ancestors.pop_back();
    }

private:
    // Sorts the entries by their kind without opening any; leaves errno 0 unless the
    // listing failed.
    void list(DIR* dir, std::vector<std::string>& tables, std::vector<std::string>& folders)
    {
        const int dirFd = ::dirfd(dir);
        for (;;) {
            // A null from readdir() means the end or a failure, and only errno tells which. It is
            // cleared on every round because a failed fstatat() below may have set it for an entry
            // that was merely skipped.
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (entry == nullptr)
                return;
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            unsigned char type = entry->d_type;
            struct stat st
            {
            };
            // Some file systems do not tell the kind in the listing, so it is asked for here,
            // about a link itself and not its target. An entry that cannot be looked at, such as
            // one deleted meanwhile, is skipped without a report.
            if (type == DT_UNKNOWN) {
                if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                type = static_cast<unsigned char>(IFTODT(st.st_mode));
            }
            switch (type) {
            case DT_REG:
                if (hasTableName(name))
                    tables.emplace_back(name);
                break;
            case DT_LNK:
                // Where the link leads decides; a link to a folder is never followed.
                if (hasTableName(name) && ::fstatat(dirFd, entry->d_name, &st, 0) == 0 &&
                    S_ISREG(st.st_mode))
                    tables.emplace_back(name);
                break;
            case DT_DIR:
                // The flag is set before the ignore rules are asked, so an ignored subfolder
                // counts as passed over too.
                if (m_recursive)
                    folders.emplace_back(name);
                else
                    m_passedOverFolders = true;
                break;
            default:
                break;
            }
        }
    }

    void report(const std::string& path, const std::string& reason)
    {
        if (m_onError)
            m_onError(path, reason);
    }

    bool m_recursive;
    bool m_passedOverFolders = false;
    // References, not copies: the caller's callbacks must outlive the Walker.
    const TableFound& m_onTable;
    const FolderFailed& m_onError;
    IgnoreFiles* m_ignore;
    std::vector<system::FileIdentity> m_ancestors;
};

} // namespace

bool walkTables(const std::string& folder, bool recursive, const TableFound& onTable,
                const FolderFailed& onError)
{
    return walkTables(folder, recursive, onTable, onError, nullptr);
}

bool walkTables(const std::string& folder, bool recursive, const TableFound& onTable,
                const FolderFailed& onError, IgnoreFiles* ignore)
{
    Walker walker(recursive, onTable, onError, ignore);
    // A NUL inside the name would end it early at open() and so name a different folder.
    if (folder.empty() || system::hasNul(folder)) {
        if (onError)
            onError(shownPath(folder), "no valid folder name was given");
        return false;
    }
    walker.walk(folder, true);
    return walker.passedOverFolders();
}

std::vector<std::string> tablesInFolder(const std::string& folder, bool recursive,
                                        const FolderFailed& onError, IgnoreFiles* ignore)
{
    std::vector<std::string> found;
    walkTables(
        folder, recursive, [&found](const std::string& path) { found.push_back(path); }, onError,
        ignore);
    return found;
}

} // namespace tabledoc::files

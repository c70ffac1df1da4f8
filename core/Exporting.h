// The one road from a dictionary's page to the export's model of its table: the page's
// cells, the table found where the page says (its path mapped, taken from the dictionary's
// folder first) and read through the engine with its facts.
#pragma once

#include "Dictionary.h"
#include "Export.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::data {
class TTable;
}

namespace tabledoc::core {

/// A rewrite of a path's beginning: --map FROM=TO.
struct PathMap
{
    std::string from;
    std::string to;
};

/// The map an option's value stands for; nothing when it is not FROM=TO with FROM given.
std::optional<PathMap> pathMapOf(std::string_view value);

/// Where the table of a page is looked for: the first map whose FROM begins the path (its
/// backslashes and a drive letter read as a Windows path's, letter case ignored there) gives
/// its TO; a relative path is taken from the dictionary's folder where a file is there, else
/// from the current folder; a name that does not exist is looked for ignoring letter case,
/// as tables copied from DOS media are named.
std::string tablePathOf(const std::string& pagePath, const std::string& dictionaryFolder,
                        const std::vector<PathMap>& maps);

/// Hands each page of the dictionary file at path to onPage, reading the file a block at a
/// time, so that a dictionary of any size is held no more than a few pages at once. The file
/// is looked at as readDictionaryBytes looks at it; each page start that does not read as a
/// page goes to onUnread, where given, its lines counted from the file's start. Throws
/// DictionaryFileError.
void forEachPageInFile(const std::string& path,
                       const std::function<void(const doc::ReadPage&)>& onPage,
                       const std::function<void(const doc::UnreadPage&)>& onUnread = {});

/// The folder of a dictionary file's path: "." for a name without one.
std::string folderOf(const std::string& path);

/// The tables of the pages an export reads, found as tablePathOf finds them.
class PageTables
{
public:
    /// table: the caller's table component, with its passwords set; it must outlive this.
    PageTables(data::TTable& table, std::vector<PathMap> maps)
        : m_table(table), m_maps(std::move(maps))
    {
    }

    /// The export's model of a read page of the dictionary file at dictionary: the page's
    /// path, cells and rows, and its table read with every fact the engine knows. A table that
    /// cannot be read gives the page alone, with the engine's reason.
    doc::ExportTable exportTableOf(const doc::ReadPage& page, const std::string& dictionary);

private:
    /// An absolute path inside the dictionary's folder, from that folder.
    std::string placeOf(const std::string& path, const std::string& folder);

    data::TTable& m_table;
    std::vector<PathMap> m_maps;
    std::string m_folder;   ///< the last dictionary's folder asked of
    std::string m_resolved; ///< that folder without links, with a slash at its end
};

} // namespace tabledoc::core

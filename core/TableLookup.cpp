/*
 * Turns the path a page shows into the places its table may be, and finds tables that no page
 * covers. TableLocator asks the map rules first, and a rule that matches decides alone; without
 * one, a relative path is tried from the dictionary's folder, then from the current one. Folder
 * listings read for letter-case lookups stay in the locator between calls. findUncovered gathers
 * folders, walks them comparing paths as text, then drops files documented under another name by
 * device and inode.
 */
#include "TableLookup.h"

#include "TableFolder.h"

#include <algorithm>
#include <cstdint>
#include <dirent.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unordered_set>

namespace tabledoc::core {

namespace {

// stat follows symbolic links, so a link that leads nowhere counts as absent, and a folder counts
// as present.
bool exists(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0;
}

struct CloseDir
{
    void operator()(DIR* dir) const { ::closedir(dir); }
};

bool hasDriveLetter(std::string_view path)
{
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// The file a path leads to, so that two names of one file are known for one.
struct FileIdentity
{
    std::uint64_t device = 0, inode = 0;
    // An inode number is unique only within its device, so both are compared, the device first;
    // std::set needs such a strict order.
    bool operator<(const FileIdentity& other) const
    {
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

std::string slashed(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

} // namespace

TableLocator::TableLocator(std::string dictionaryFolder, std::string currentFolder,
                           PathMapRules map)
    : m_dictionaryFolder(normalPath(dictionaryFolder)), m_currentFolder(normalPath(currentFolder)),
      m_map(std::move(map))
{
}

std::vector<TablePlace> TableLocator::placesOf(const std::string& pagePath)
{
    std::vector<TablePlace> places;
    // The first note for a path stays: when both folders are the same, the current folder's place
    // is dropped and the dictionary's is kept without a note.
    const auto add = [&places](std::string path, std::string note) {
        for (const TablePlace& place : places)
            if (place.path == path)
                return;
        places.push_back({std::move(path), std::move(note)});
    };
    if (const std::optional<PathMapRules::Mapped> mapped = m_map.apply(pagePath)) {
        // TO, as typed on the command line, is taken from the current folder.
        const std::string root = joinPaths(m_currentFolder, mapped->to);
        const std::string path = joinPaths(root, mapped->rest);
        const std::string rule = "mapped by --map '" + mapped->rule + "'";
        if (exists(path)) {
            add(path, rule + " to " + path);
            return places;
        }
        // Only the rest is looked up in other letter cases; root, which comes from TO, is taken as
        // spelled.
        const CaseLookup found = findIgnoringCase(
            root, mapped->rest, [](const std::string& candidate) { return exists(candidate); },
            [this](const std::string& folder) -> const std::vector<std::string>* {
                // A folder is listed once in the locator's life, so names added to it later are
                // not seen here.
                const auto known = m_listings.find(folder);
                if (known != m_listings.end())
                    return &known->second;
                const std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
                if (!dir)
                    return nullptr;
                // The entry is made only after opendir succeeded, so a folder that could not be
                // opened is tried again next time. A std::map keeps its elements in place, so the
                // returned pointer outlasts later insertions.
                std::vector<std::string>& names = m_listings[folder];
                while (const dirent* entry = ::readdir(dir.get()))
                    names.emplace_back(entry->d_name);
                return &names;
            });
        if (found.result == CaseLookup::Result::Found)
            add(found.path, rule + ", found as " + found.path + " in another letter case");
        else if (found.result == CaseLookup::Result::Ambiguous)
            add(path, rule + "; " + found.ambiguousIn +
                          " holds several names that differ from it only in letter case, so "
                          "none is taken");
        else
            add(path, rule + " to " + path);
        return places;
    }
    if (pagePath.starts_with('/')) {
        add(normalPath(pagePath), {});
        return places;
    }
    add(joinPaths(m_dictionaryFolder, pagePath), {});
    add(joinPaths(m_currentFolder, pagePath), "taken from the current folder, not from the "
                                              "dictionary's");
    // A relative path written on DOS or Windows, its backslashes read as slashes.
    if (pagePath.find('\\') != std::string::npos && !hasDriveLetter(pagePath)) {
        // From /srv/doc, DATA\X.DBF becomes /srv/doc/DATA/X.DBF. A path that begins with a
        // backslash becomes absolute, so both lines give the same place and add keeps one.
        const std::string plain = slashed(pagePath);
        add(joinPaths(m_dictionaryFolder, plain), "its backslashes read as slashes");
        add(joinPaths(m_currentFolder, plain),
            "its backslashes read as slashes, taken from the current folder");
    }
    return places;
}

TablePlace TableLocator::expectedPlaceOf(const std::string& pagePath) const
{
    // The path is given as mapped, without the letter-case lookup, so it can differ from what
    // placesOf finds.
    if (const std::optional<PathMapRules::Mapped> mapped = m_map.apply(pagePath)) {
        const std::string path = joinPaths(joinPaths(m_currentFolder, mapped->to), mapped->rest);
        return {path, "mapped by --map '" + mapped->rule + "' to " + path};
    }
    if (pagePath.starts_with('/'))
        return {normalPath(pagePath), {}};
    return {joinPaths(m_dictionaryFolder, pagePath), {}};
}

std::string TableLocator::missingHint(const std::string& pagePath) const
{
    if (!isForeignPath(pagePath) || m_map.apply(pagePath))
        return {};
    return "a path of a DOS or Windows machine: --map 'FROM=TO' tells where its tables are "
           "here";
}

std::string TableLocator::pagePathOf(const std::string& location) const
{
    return relativePath(m_dictionaryFolder, normalPath(location));
}

CoverageFinding findUncovered(const CoverageRequest& request)
{
    CoverageFinding finding;
    std::unordered_set<std::string_view> documented(request.documented.begin(),
                                                    request.documented.end());
    // The folders to look at, each once, in the order they came. The places are plain: a
    // folder is all before the last slash.
    std::vector<std::pair<std::string, bool>> folders;
    std::unordered_set<std::string_view> seen;
    for (const std::string& location : request.documented) {
        const std::size_t slash = location.rfind('/');
        // /srv/data/X.DBF gives /srv/data, and /X.DBF gives / because the root keeps its slash.
        const std::string_view folder =
            slash == std::string::npos
                ? std::string_view(".")
                : std::string_view(location).substr(0, slash == 0 ? 1 : slash);
        if (seen.insert(folder).second)
            folders.emplace_back(std::string(folder), false);
    }
    // Named folders are not checked against seen, so one already listed for a flat walk is still
    // walked with its subfolders when recursive is set.
    for (const std::string& folder : request.named)
        folders.emplace_back(normalPath(folder), request.recursive);
    // Ignore files count from the deepest folder common to the dictionary and the folders to walk:
    // /srv/doc and /srv/data give /srv.
    std::vector<std::string> tops = {normalPath(request.dictionaryFolder)};
    for (const auto& [folder, recursive] : folders)
        tops.push_back(folder);
    const auto failed = [&finding](const std::string& path, const std::string& reason) {
        finding.failures.emplace_back(path, reason);
    };
    files::IgnoreFiles ignore(commonFolder(tops), failed);

    std::unordered_set<std::string> found;
    for (const auto& [folder, recursive] : folders) {
        struct stat st
        {
        };
        // A missing table's folder may be gone with it.
        if (!recursive && ::stat(folder.c_str(), &st) != 0)
            continue;
        files::walkTables(
            folder, recursive,
            [&](const std::string& path) {
                // Paths are compared as text here; found keeps a table from being listed twice
                // when walks overlap.
                if (documented.count(std::string_view(path)) == 0 && found.insert(path).second)
                    finding.uncovered.push_back(path);
            },
            failed, &ignore);
    }
    if (finding.uncovered.empty())
        return finding;
    // The same file by another name (a link, a folder named twice) has its page.
    std::set<FileIdentity> identities;
    for (const std::string& location : request.documented) {
        struct stat st
        {
        };
        if (::stat(location.c_str(), &st) == 0)
            identities.insert(
                {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)});
    }
    std::erase_if(finding.uncovered, [&](const std::string& path) {
        struct stat st
        {
        };
        // A path whose stat fails stays in the list, and so do two names of one file that no page
        // documents.
        return ::stat(path.c_str(), &st) == 0 &&
               identities.count({static_cast<std::uint64_t>(st.st_dev),
                                 static_cast<std::uint64_t>(st.st_ino)}) != 0;
    });
    return finding;
}

} // namespace tabledoc::core

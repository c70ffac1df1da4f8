// Where the table of a page is: its path taken from the dictionary's folder, else from the
// current folder; rewritten by --map from another machine's form and looked up in another
// letter case; and which tables in the folders a dictionary covers have no page.
#pragma once

#include "IgnoreFiles.h"
#include "TablePaths.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tabledoc::core {

/// A place to look for a page's table, and how it came to be looked for there.
struct TablePlace
{
    std::string path; ///< a plain absolute path
    /// In words, when not the page's path taken from the dictionary's folder: "taken from the
    /// current folder, not from the dictionary's".
    std::string note;
};

/// The places of the tables of one dictionary's pages.
class TableLocator
{
public:
    /// dictionaryFolder and currentFolder: plain absolute paths (for a dictionary that is no
    /// file, the current folder twice).
    TableLocator(std::string dictionaryFolder, std::string currentFolder, PathMapRules map = {});

    /// Where to look for the table the page's path names, in order: the first that holds a
    /// file is its place; where none does, the first is where the table would be. A mapped
    /// path that does not exist is looked up in other letter cases first.
    std::vector<TablePlace> placesOf(const std::string& pagePath);
    /// The first of them, worked out without looking at any file: where the table is,
    /// mostly.
    TablePlace expectedPlaceOf(const std::string& pagePath) const;

    /// Words to add to "no such file" for a page's path that is another machine's, where no
    /// --map rewrote it; empty otherwise.
    std::string missingHint(const std::string& pagePath) const;

    const std::string& dictionaryFolder() const { return m_dictionaryFolder; }
    const std::string& currentFolder() const { return m_currentFolder; }
    /// The path a page of the table at location (plain, absolute) shows: written from the
    /// dictionary's folder, so that the two can move together.
    std::string pagePathOf(const std::string& location) const;

private:
    std::string m_dictionaryFolder;
    std::string m_currentFolder;
    PathMapRules m_map;
    std::map<std::string, std::vector<std::string>> m_listings;
};

/// Which tables the coverage of a dictionary looks at, and what it found.
struct CoverageRequest
{
    /// Where the pages' tables are (or would be): plain absolute paths. Their folders are
    /// looked at, each alone.
    std::vector<std::string> documented;
    /// Folders named after the dictionary, plain absolute paths: looked at, with recursive
    /// their subfolders too.
    std::vector<std::string> named;
    bool recursive = false;
    /// The dictionary's folder: the .tabledocignore files from the folder that holds it and
    /// every folder looked at downwards count.
    std::string dictionaryFolder;
};

struct CoverageFinding
{
    /// Tables without a page, plain absolute paths: each folder's in the order of a walk, the
    /// folders in the order they came.
    std::vector<std::string> uncovered;
    /// A folder or a .tabledocignore that cannot be read: its path and why.
    std::vector<std::pair<std::string, std::string>> failures;
};

/// The tables in the folders of the request that no page documents: neither by its path nor
/// as the same file under another name. What the .tabledocignore files leave out is passed
/// over.
CoverageFinding findUncovered(const CoverageRequest& request);

} // namespace tabledoc::core

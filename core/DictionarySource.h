// What a dictionary named on the command line is: one file, or the folder a split run wrote,
// a page a file. check, update, diff and export read either the same way.
#pragma once

#include <string>
#include <vector>

namespace tabledoc::core {

/// A dictionary as named, before it is read.
struct DictionarySource
{
    std::string path;    ///< as named, its bytes unchanged
    bool folder = false; ///< a folder of pages, as --split writes it
    /// The files to read, in order: the file itself, or every page file of the folder.
    std::vector<std::string> files;
};

/// The name of a split folder's index, which is no page.
inline constexpr const char* SplitIndexName = "index.html";

/// The page files of a split folder: every file named *.html or *.htm (any letter case) in it
/// and in its subfolders, but its own index.html; a folder's files in the byte order of their
/// names before its subfolders, the same way, as the document command walks tables. Links to
/// files are followed, links to folders never. Throws DictionaryFileError for the folder itself
/// or a subfolder that cannot be read, naming it.
std::vector<std::string> pageFilesOf(const std::string& folder);

/// What path names: a regular file (a dictionary), or a folder (its page files). Throws
/// DictionaryFileError, whose message then leads with the path when it is not path's own
/// ("sub: cannot be read: permission denied").
DictionarySource dictionarySourceOf(const std::string& path);

} // namespace tabledoc::core

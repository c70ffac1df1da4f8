/*
 * Turns a path into the list of files to read. A path that is no folder is passed on as the single
 * file, while a folder is walked by collect, which appends to one list shared by all levels of the
 * recursion. The order depends on the names alone, not on how the file system lists them.
 */
#include "DictionarySource.h"

#include "DictionaryFile.h"
#include "FileStatus.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace tabledoc::core {

namespace {

struct CloseDir
{
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// "a.HTML" is a page, "a.html.bak" is not; ".html" is not either, since its only dot comes first.
bool namedAsPage(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension == "html" || extension == "htm";
}

std::string joined(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

void collect(const std::string& folder, bool top, std::vector<std::string>& into)
{
    const std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
    if (!dir) {
        const std::string reason = "cannot be read: " + system::errnoText(errno);
        throw DictionaryFileError(top ? reason : folder + ": " + reason);
    }
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
        errno = 0;
    }
    if (errno != 0)
        throw DictionaryFileError((top ? "" : folder + ": ") +
                                  "cannot be read to the end: " + system::errnoText(errno));
    std::sort(names.begin(), names.end());
    std::vector<std::string> folders;
    for (const std::string& name : names) {
        const std::string path = joined(folder, name);
        struct stat st
        {
        };
        // An entry that cannot be looked at, such as one removed since the listing, is passed
        // over. lstat shows a link as itself, so a link to a folder is not walked and cannot lead
        // round in a circle.
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            folders.push_back(path);
            continue;
        }
        // The index is left out at the top only: an index.html in a subfolder counts as a page.
        if (!namedAsPage(name) || (top && name == SplitIndexName))
            continue;
        // For a link, stat overwrites st with the target's status, which the test below then sees.
        if (S_ISLNK(st.st_mode) && (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)))
            continue;
        if (S_ISREG(st.st_mode))
            into.push_back(path);
    }
    for (const std::string& sub : folders)
        collect(sub, false, into);
}

} // namespace

std::vector<std::string> pageFilesOf(const std::string& folder)
{
    std::vector<std::string> files;
    collect(folder, true, files);
    return files;
}

DictionarySource dictionarySourceOf(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        throw DictionaryFileError("no valid file name was given");
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        throw DictionaryFileError(system::errnoText(errno));
    DictionarySource source;
    source.path = path;
    // stat followed links, so a link to a folder, when named itself, is taken as that folder.
    if (!S_ISDIR(st.st_mode)) {
        // What is no regular file, the reading says.
        source.files.push_back(path);
        return source;
    }
    source.folder = true;
    source.files = pageFilesOf(path);
    if (source.files.empty())
        throw DictionaryFileError("the folder holds no page file (.html) of a split dictionary");
    return source;
}

} // namespace tabledoc::core

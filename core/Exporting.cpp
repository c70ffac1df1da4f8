#include "Exporting.h"

#include "Dictionaries.h"
#include "DictionaryUpdate.h"
#include "Documenting.h"
#include "Outputs.h"
#include "SystemFiles.h"
#include "TTable.h"
#include "TextHelpers.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabledoc::core {

namespace {

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool exists(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0;
}

bool windowsLike(std::string_view path)
{
    return path.find('\\') != std::string_view::npos ||
           (path.size() >= 2 && path[1] == ':' &&
            ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')));
}

std::string slashed(std::string_view path)
{
    std::string result(path);
    for (char& c : result)
        if (c == '\\')
            c = '/';
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

// Whether from begins path, up to a folder's end.
bool begins(const std::string& path, const std::string& from, bool ignoreCase)
{
    if (path.size() < from.size())
        return false;
    for (std::size_t i = 0; i < from.size(); ++i) {
        const char a = ignoreCase ? lower(path[i]) : path[i];
        const char b = ignoreCase ? lower(from[i]) : from[i];
        if (a != b)
            return false;
    }
    return path.size() == from.size() || path[from.size()] == '/' || from.back() == '/';
}

// The path with each name that does not exist replaced by the one name in its folder that
// differs from it only in letter case; the path as it was when there is none.
std::string matchingCase(const std::string& path)
{
    std::string built;
    std::size_t start = 0;
    if (!path.empty() && path[0] == '/') {
        built = "/";
        start = 1;
    }
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string name = path.substr(start, end - start);
        start = end + 1;
        if (name.empty())
            continue;
        const std::string folder = built.empty() ? "." : built;
        std::string candidate = (built.empty() || built.back() == '/' ? built : built + "/") + name;
        if (!exists(candidate)) {
            DIR* dir = ::opendir(folder.c_str());
            if (!dir)
                return path;
            std::string found;
            while (const dirent* entry = ::readdir(dir)) {
                const std::string_view other = entry->d_name;
                if (other.size() != name.size())
                    continue;
                bool same = true;
                for (std::size_t i = 0; i < name.size() && same; ++i)
                    same = lower(other[i]) == lower(name[i]);
                if (same) {
                    found = other;
                    break;
                }
            }
            ::closedir(dir);
            if (found.empty())
                return path;
            candidate = (built.empty() || built.back() == '/' ? built : built + "/") + found;
        }
        built = candidate;
    }
    return built;
}

// Whether every row of the page shows its field of the table in its place, cell for cell, and
// the record size too: what comparePage finds matching, without working out what changed.
bool rowsMatch(const doc::ReadPage& page, const doc::Page& table)
{
    if (page.fields.size() != table.fields.size() ||
        page.recordSize != doc::ZeroPad(static_cast<std::int32_t>(doc::recordSize(table)), 10))
        return false;
    for (std::size_t i = 0; i < page.fields.size(); ++i) {
        const doc::ReadField& row = page.fields[i];
        const doc::PageField& field = table.fields[i];
        if (row.name != field.name || row.type != doc::TypeLabel(field.type) ||
            row.order != doc::orderCell(field) || row.size != doc::sizeCell(field) ||
            row.decimals != doc::decimalsCell(field))
            return false;
    }
    return true;
}

} // namespace

void forEachPageInFile(const std::string& path,
                       const std::function<void(const doc::ReadPage&)>& onPage)
{
    const auto notRegular = [](mode_t mode) {
        if (const char* kind = data::fileKindName(mode))
            return DictionaryFileError(std::string("it is ") + kind + ", not a dictionary file");
        return DictionaryFileError("it is not a regular file");
    };
    if (path.empty() || path.find('\0') != std::string::npos)
        throw DictionaryFileError("no valid file name was given");
    // Looked at before it is opened, as opening a device can act on it; then opened without
    // blocking, in case a FIFO took the name since.
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        throw DictionaryFileError(data::errnoText(errno));
    if (!S_ISREG(st.st_mode))
        throw notRegular(st.st_mode);
    const data::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid())
        throw DictionaryFileError(data::errnoText(errno));
    if (::fstat(fd.get(), &st) != 0)
        throw DictionaryFileError(data::errnoText(errno));
    if (!S_ISREG(st.st_mode))
        throw notRegular(st.st_mode);
    constexpr std::size_t Block = std::size_t{1} << 20;
    // Pages are handed on up to a start that has enough starts after it for a page whose
    // description holds one to be read whole.
    constexpr std::size_t KeptStarts = 9;
    std::string buffer;
    std::vector<std::size_t> starts; // the page starts in buffer, at line starts
    std::size_t scanned = 0;         // up to where buffer was looked through
    std::size_t total = 0;
    while (true) {
        const std::size_t had = buffer.size();
        buffer.resize(had + Block);
        ssize_t got = ::read(fd.get(), buffer.data() + had, Block);
        while (got < 0 && errno == EINTR)
            got = ::read(fd.get(), buffer.data() + had, Block);
        if (got < 0)
            throw DictionaryFileError(data::errnoText(errno));
        buffer.resize(had + static_cast<std::size_t>(got));
        total += static_cast<std::size_t>(got);
        if (total > MaxDictionaryBytes)
            throw DictionaryFileError("it is larger than the 1 GiB a dictionary may be");
        if (got == 0) {
            doc::forEachPage(buffer, onPage);
            return;
        }
        // Only the new bytes are looked through, from the line end before them.
        for (std::size_t at = buffer.find('\n', scanned == 0 ? 0 : scanned - 1);
             at != std::string::npos && buffer.size() - at > 5; at = buffer.find('\n', at + 1))
            if (buffer.compare(at + 1, 5, "<html") == 0 || buffer.compare(at + 1, 5, "<HTML") == 0)
                starts.push_back(at + 1);
        scanned = buffer.size() >= 5 ? buffer.size() - 5 : 0;
        if (starts.size() <= KeptStarts)
            continue;
        const std::size_t cut = starts[starts.size() - KeptStarts];
        doc::forEachPage(std::string_view(buffer).substr(0, cut), onPage);
        buffer.erase(0, cut);
        starts.erase(starts.begin(), starts.end() - KeptStarts);
        for (std::size_t& start : starts)
            start -= cut;
        scanned -= cut;
    }
}

std::optional<PathMap> pathMapOf(std::string_view value)
{
    const std::size_t equals = value.find('=');
    if (equals == std::string_view::npos || equals == 0)
        return std::nullopt;
    return PathMap{std::string(value.substr(0, equals)), std::string(value.substr(equals + 1))};
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string tablePathOf(const std::string& pagePath, const std::string& dictionaryFolder,
                        const std::vector<PathMap>& maps)
{
    std::string path = pagePath;
    bool mapped = false;
    for (const PathMap& map : maps) {
        const bool ignoreCase = windowsLike(map.from);
        const std::string from = ignoreCase ? slashed(map.from) : map.from;
        const std::string candidate = windowsLike(pagePath) ? slashed(pagePath) : pagePath;
        if (!begins(candidate, from, ignoreCase))
            continue;
        std::string rest = candidate.substr(from.size());
        if (!rest.empty() && rest[0] != '/' && !map.to.empty() && map.to.back() != '/')
            rest = "/" + rest;
        path = map.to + rest;
        mapped = true;
        break;
    }
    if (path.empty())
        return path;
    if (path[0] != '/' && dictionaryFolder != "." && !dictionaryFolder.empty()) {
        const std::string beside =
            dictionaryFolder + (dictionaryFolder.back() == '/' ? "" : "/") + path;
        if (exists(beside))
            return beside;
        if (!exists(path)) {
            const std::string matched = matchingCase(beside);
            if (matched != beside)
                return matched;
        }
    }
    // An absolute path is looked at by the engine itself, once.
    if (path[0] == '/' && !mapped)
        return path;
    if (exists(path))
        return path;
    return matchingCase(path);
}

std::string PageTables::placeOf(const std::string& path, const std::string& folder)
{
    if (path.empty() || path[0] != '/')
        return path;
    // Every page of a dictionary asks of the same folder.
    if (folder != m_folder) {
        char* resolved = ::realpath(folder.c_str(), nullptr);
        m_folder = folder;
        m_resolved = resolved ? resolved : "";
        std::free(resolved);
        if (!m_resolved.empty() && m_resolved.back() != '/')
            m_resolved += '/';
    }
    if (m_resolved.empty() || !path.starts_with(m_resolved) || path.size() == m_resolved.size())
        return path;
    return path.substr(m_resolved.size());
}

doc::ExportTable PageTables::exportTableOf(const doc::ReadPage& page, const std::string& dictionary)
{
    data::TTable& table = m_table;
    const std::vector<PathMap>& maps = m_maps;
    doc::ExportTable exported;
    exported.page = doc::pageOfRead(page);
    exported.dictionary = dictionary;
    exported.coverage = doc::coverageOf(exported.page);
    exported.place = placeOf(page.path, folderOf(dictionary));
    // A path with a control character names no file the page means.
    bool plain = !page.path.empty();
    for (const char c : page.path)
        plain = plain && static_cast<unsigned char>(c) >= 0x20;
    if (!plain) {
        exported.tableError = page.path.empty() ? "the page names no table"
                                                : "the page's path holds a control character";
        return exported;
    }
    const std::string path = tablePathOf(page.path, folderOf(dictionary), maps);
    Documented documented = documentTableFile(table, path, Facts::Include);
    if (!documented.ok() && documented.status == data::Status::FileNotFound) {
        // Tables copied from DOS media may have changed the letter case of their names.
        const std::string matched = matchingCase(path);
        if (matched != path)
            documented = documentTableFile(table, matched, Facts::Include);
    }
    if (!documented.ok()) {
        exported.tableError = doc::reasonOf(documented.error, path);
        return exported;
    }
    exported.tableRead = true;
    exported.pageDiffers =
        !rowsMatch(page, *documented.page) && !doc::comparePage(page, *documented.page).matches();
    exported.page.facts = std::move(documented.page->facts);
    return exported;
}

} // namespace tabledoc::core

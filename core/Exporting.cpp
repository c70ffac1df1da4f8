#include "Exporting.h"

#include "Ascii.h"
#include "DictionaryFile.h"
#include "FileStatus.h"
#include "OutputText.h"
#include "PageComparison.h"
#include "Paths.h"
#include "TTable.h"
#include "TablePage.h"
#include "TextFormatting.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabledoc::core {

namespace {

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
        const char a = ignoreCase ? system::lowerAscii(path[i]) : path[i];
        const char b = ignoreCase ? system::lowerAscii(from[i]) : from[i];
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
        std::string candidate = system::joinPath(built, name);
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
                    same = system::lowerAscii(other[i]) == system::lowerAscii(name[i]);
                if (same) {
                    found = other;
                    break;
                }
            }
            ::closedir(dir);
            if (found.empty())
                return path;
            candidate = system::joinPath(built, found);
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
        if (row.name != field.name || row.type != doc::typeLabel(field.type) ||
            row.order != doc::orderCell(field) || row.size != doc::sizeCell(field) ||
            row.decimals != doc::decimalsCell(field))
            return false;
    }
    return true;
}

// The pages of a dictionary read a block at a time. Pages are handed on up to a start that
// has enough starts after it for a page whose description holds one to be read whole.
class PagesInBlocks
{
public:
    PagesInBlocks(const std::function<void(const doc::ReadPage&)>& onPage,
                  const std::function<void(const doc::UnreadPage&)>& onUnread)
        : m_onPage(onPage), m_onUnread(onUnread)
    {
    }

    /// Room for size bytes more after those held.
    char* room(std::size_t size)
    {
        m_buffer.resize(m_held + size);
        return m_buffer.data() + m_held;
    }
    /// got bytes were read into the room: the pages that are surely whole are handed on.
    void read(std::size_t got)
    {
        m_held += got;
        m_buffer.resize(m_held);
        // Only the new bytes are looked through, each line end once; one that has fewer than
        // five bytes after it yet is looked at again with the next block.
        for (std::size_t at = m_buffer.find('\n', m_scanned);
             at != std::string::npos && m_buffer.size() - at > 5;
             at = m_buffer.find('\n', at + 1)) {
            ++m_lineEnds;
            m_scanned = at + 1;
            if (m_buffer[at + 1] == '<' && (m_buffer.compare(at + 1, 5, "<html") == 0 ||
                                            m_buffer.compare(at + 1, 5, "<HTML") == 0))
                m_starts.push_back({at + 1, m_line + m_lineEnds});
        }
        if (m_starts.size() > KeptStarts)
            handOn(m_starts[m_starts.size() - KeptStarts]);
    }
    /// The end of the file: the rest is handed on.
    void end()
    {
        m_buffer.resize(m_held);
        doc::forEachPage(m_buffer, m_onPage, m_onUnread, m_line);
    }

private:
    static constexpr std::size_t KeptStarts = 9;

    // A page start in the buffer, at a line start, and that line of the file.
    struct Start
    {
        std::size_t at;
        std::size_t line;
    };

    void handOn(Start cut)
    {
        const std::string_view handed = std::string_view(m_buffer).substr(0, cut.at);
        doc::forEachPage(handed, m_onPage, m_onUnread, m_line);
        m_lineEnds -= cut.line - m_line;
        m_line = cut.line;
        m_buffer.erase(0, cut.at);
        m_held -= cut.at;
        m_starts.erase(m_starts.begin(), m_starts.end() - KeptStarts);
        for (Start& start : m_starts)
            start.at -= cut.at;
        m_scanned -= cut.at;
    }

    const std::function<void(const doc::ReadPage&)>& m_onPage;
    const std::function<void(const doc::UnreadPage&)>& m_onUnread;
    std::string m_buffer;
    std::size_t m_line = 1;      // the line of the file the buffer starts on
    std::size_t m_held = 0;      // the bytes of m_buffer read
    std::vector<Start> m_starts; // the page starts in the buffer
    std::size_t m_scanned = 0;   // up to where the buffer was looked through
    std::size_t m_lineEnds = 0;  // the line ends in the buffer before m_scanned
};

} // namespace

void forEachPageInFile(const std::string& path,
                       const std::function<void(const doc::ReadPage&)>& onPage,
                       const std::function<void(const doc::UnreadPage&)>& onUnread)
{
    const OpenedDictionary opened = openDictionaryFile(path);
    constexpr std::size_t Block = std::size_t{1} << 20;
    PagesInBlocks pages(onPage, onUnread);
    std::size_t total = 0;
    while (true) {
        const ssize_t got = system::readOnce(opened.fd.get(), pages.room(Block), Block);
        if (got < 0)
            throw DictionaryFileError(system::errnoText(errno));
        total += static_cast<std::size_t>(got);
        if (total > MaxDictionaryBytes)
            throw DictionaryFileError("it is larger than the 1 GiB a dictionary may be");
        if (got == 0) {
            pages.end();
            return;
        }
        pages.read(static_cast<std::size_t>(got));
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
    return system::splitPath(path).folder;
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
        const std::string beside = system::joinPath(dictionaryFolder, path);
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
    exported.tableFile = documented.path;
    exported.pageDiffers =
        !rowsMatch(page, *documented.page) && !doc::comparePage(page, *documented.page).matches();
    exported.page.facts = std::move(documented.page->facts);
    return exported;
}

} // namespace tabledoc::core

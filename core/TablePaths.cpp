/*
 * Works on paths as text: splits them into the names between their slashes and builds plain,
 * joined, relative or rewritten paths from the pieces. namesOf returns views into its argument, so
 * that text must outlive them. PathMapRules brings rule and path into one comparable form before
 * it matches whole names. findIgnoringCase goes down name by name and reaches the file system only
 * through its two callbacks. MirroredNames remembers the names it gave, so its answers depend on
 * the order of the calls.
 */
#include "TablePaths.h"

#include "Ascii.h"
#include "Utf8.h"

#include <algorithm>
#include <climits>

namespace tabledoc::core {

namespace {

// The names of a path between its slashes, empty ones left out.
std::vector<std::string_view> namesOf(std::string_view path)
{
    std::vector<std::string_view> names;
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > at)
            names.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

// The colon must end the path or be followed by a separator, so a file named a:b is not taken for
// a drive.
bool hasDriveLetter(std::string_view path)
{
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
           (path.size() == 2 || path[2] == '\\' || path[2] == '/');
}

// A path in the form its rules compare: for a DOS or Windows path, backslashes as slashes and
// the drive letter in capitals; no doubled slash, none at the end but the root's.
std::string comparable(std::string_view path, bool foreign)
{
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        const char slash = foreign && c == '\\' ? '/' : c;
        if (slash == '/' && !out.empty() && out.back() == '/')
            continue;
        out += slash;
    }
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    // The letter case of the other names stays as it was, since apply cuts the rest of the mapped
    // path from this form.
    if (foreign && hasDriveLetter(out))
        out[0] = system::upperAscii(out[0]);
    return out;
}

// Whether path starts with the whole names of prefix.
bool startsWithNames(std::string_view path, std::string_view prefix, bool ignoreCase)
{
    if (path.size() < prefix.size())
        return false;
    const std::string_view head = path.substr(0, prefix.size());
    if (ignoreCase ? !sameIgnoringCase(head, prefix) : head != prefix)
        return false;
    // A match must end where a name ends: /srv/app fits /srv/app/X.DBF but not /srv/app2. A prefix
    // that ends in a slash, the root, fits everything below it. prefix must not be empty here,
    // which add ensures for FROM.
    return path.size() == prefix.size() || prefix.back() == '/' || path[prefix.size()] == '/';
}

// At most room bytes of name, never cutting a UTF-8 character in two.
std::string fitted(std::string_view name, std::size_t room)
{
    if (name.size() <= room)
        return std::string(name);
    // name[end] is the first byte cut off; while it is a continuation byte, the cut moves back.
    // For the bytes 61 C3 A9 and room 2, it moves from 2 to 1 and leaves only 61. A name that is
    // not valid UTF-8 is cut at room exactly.
    std::size_t end = room;
    if (system::isValidUtf8(name))
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
            --end;
    return std::string(name.substr(0, end));
}

// Whether the path is plain already: no empty, "." or ".." name, no slash at its end.
bool isPlain(std::string_view path)
{
    if (path.empty() || path.back() == '/')
        return path == "/";
    std::size_t start = path.front() == '/' ? 1 : 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view name = path.substr(start, end - start);
        if (name.empty() || name == "." || name == "..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

std::string normalPath(std::string_view path)
{
    // Most paths are plain: a dictionary of ten thousand pages asks for each.
    if (isPlain(path))
        return std::string(path);
    const bool absolute = path.starts_with('/');
    std::vector<std::string_view> kept;
    for (const std::string_view name : namesOf(path)) {
        if (name == ".")
            continue;
        if (name == "..") {
            // Only a real name can be cancelled: ../.. keeps both steps, and a/../../b becomes
            // ../b. At the root the step is dropped, so /../b is /b.
            if (!kept.empty() && kept.back() != "..")
                kept.pop_back();
            else if (!absolute)
                kept.push_back(name);
            continue;
        }
        kept.push_back(name);
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            out += '/';
        out += kept[i];
    }
    return out.empty() ? "." : out;
}

std::string joinPaths(std::string_view folder, std::string_view path)
{
    if (path.starts_with('/'))
        return normalPath(path);
    // Mostly a plain absolute folder and a path of plain names after "../" and "./" steps,
    // as the pages of a dictionary name their tables: joined without taking either apart.
    if (folder.starts_with('/') && isPlain(folder)) {
        // base loses a name for each ../ taken off rest: /srv/doc with ../data/X.DBF leaves /srv
        // and data/X.DBF. Cutting at the last slash is right only because folder is plain.
        std::string_view base = folder;
        std::string_view rest = path;
        for (;;) {
            if (rest.starts_with("./")) {
                rest.remove_prefix(2);
            } else if (rest.starts_with("../")) {
                rest.remove_prefix(3);
                const std::size_t slash = base.rfind('/');
                // At the root the base stays /, so further ../ steps change nothing.
                base = base.substr(0, slash == 0 ? 1 : slash);
            } else {
                break;
            }
        }
        if (!rest.empty() && isPlain(rest)) {
            std::string joined(base);
            if (joined.back() != '/')
                joined += '/';
            joined += rest;
            return joined;
        }
    }
    std::string joined(folder);
    joined += '/';
    joined += path;
    return normalPath(joined);
}

std::string folderOfPath(std::string_view path)
{
    const std::string plain = normalPath(path);
    const std::size_t slash = plain.rfind('/');
    if (slash == std::string::npos)
        return plain == ".." ? "../.." : ".";
    if (slash == 0)
        return "/";
    return plain.substr(0, slash);
}

std::string fileNameOfPath(std::string_view path)
{
    std::string_view name = path;
    while (name.size() > 1 && name.back() == '/')
        name.remove_suffix(1);
    const std::size_t slash = name.rfind('/');
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

std::string relativePath(std::string_view from, std::string_view to)
{
    const std::vector<std::string_view> a = namesOf(from);
    const std::vector<std::string_view> b = namesOf(to);
    std::size_t same = 0;
    while (same < a.size() && same < b.size() && a[same] == b[same])
        ++same;
    std::string out;
    // From /srv/doc to /srv/data/X.DBF one name is shared, so one step up and then data/X.DBF give
    // ../data/X.DBF. Names are compared byte for byte, so dot steps must be gone already.
    for (std::size_t i = same; i < a.size(); ++i)
        out += out.empty() ? ".." : "/..";
    for (std::size_t i = same; i < b.size(); ++i) {
        if (!out.empty())
            out += '/';
        out += b[i];
    }
    return out.empty() ? "." : out;
}

bool isForeignPath(std::string_view path)
{
    return path.find('\\') != std::string_view::npos || hasDriveLetter(path);
}

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (system::lowerAscii(a[i]) != system::lowerAscii(b[i]))
            return false;
    return true;
}

void PathMapRules::add(std::string_view rule)
{
    const std::size_t equals = rule.find('=');
    if (equals == std::string_view::npos)
        throw MapError("it has no '=' between FROM and TO");
    const std::string_view from = rule.substr(0, equals);
    const std::string_view to = rule.substr(equals + 1);
    if (from.empty())
        throw MapError("FROM, before the '=', is empty");
    if (to.empty())
        throw MapError("TO, after the '=', is empty");
    if (from.find('\0') != std::string_view::npos || to.find('\0') != std::string_view::npos)
        throw MapError("it holds a NUL byte");
    Rule made;
    made.given = std::string(rule);
    // FROM alone decides whether the rule is foreign; TO is a local path and keeps its
    // backslashes.
    made.foreign = isForeignPath(from);
    made.from = comparable(from, made.foreign);
    made.to = comparable(to, false);
    m_rules.push_back(std::move(made));
}

std::optional<PathMapRules::Mapped> PathMapRules::apply(std::string_view path) const
{
    const Rule* best = nullptr;
    for (const Rule& rule : m_rules) {
        // Only a longer FROM replaces the best so far, so of two equally long ones the rule added
        // first wins.
        if (best != nullptr && rule.from.size() <= best->from.size())
            continue;
        if (startsWithNames(comparable(path, rule.foreign), rule.from, rule.foreign))
            best = &rule;
    }
    if (best == nullptr)
        return std::nullopt;
    // For the rule C:\APP=/srv/app and the path c:\app\DATA\X.DBF this is C:/app/DATA/X.DBF;
    // cutting the 6 characters of C:/APP and the slash leaves DATA/X.DBF, and the result is
    // /srv/app/DATA/X.DBF. rest is a view into whole, which must outlive it.
    const std::string whole = comparable(path, best->foreign);
    std::string_view rest = std::string_view(whole).substr(best->from.size());
    while (rest.starts_with('/'))
        rest.remove_prefix(1);
    std::string mapped = best->to;
    if (!rest.empty()) {
        if (mapped.back() != '/')
            mapped += '/';
        mapped += rest;
    }
    return Mapped{std::move(mapped), best->given, best->to, std::string(rest)};
}

CaseLookup findIgnoringCase(const std::string& root, std::string_view rest,
                            const PathExists& exists, const FolderNames& names)
{
    CaseLookup lookup;
    std::string at = root;
    const auto step = [](const std::string& folder, std::string_view name) {
        std::string path = folder;
        if (!path.empty() && path.back() != '/')
            path += '/';
        path += name;
        return path;
    };
    for (const std::string_view name : namesOf(rest)) {
        std::string exact = step(at, name);
        // A name that exists as spelled is taken without listing the folder, even when others
        // differ from it only in letter case. Dot steps are followed unchecked.
        if (name == "." || name == ".." || exists(exact)) {
            at = std::move(exact);
            continue;
        }
        const std::vector<std::string>* inFolder = names(at.empty() ? "." : at);
        if (inFolder == nullptr)
            return lookup;
        const std::string* match = nullptr;
        for (const std::string& candidate : *inFolder) {
            if (!sameIgnoringCase(candidate, name))
                continue;
            // A second match ends the lookup and neither is chosen: with X.DBF asked for, x.dbf
            // and X.dbf in one folder are ambiguous.
            if (match != nullptr) {
                lookup.result = CaseLookup::Result::Ambiguous;
                lookup.ambiguousIn = at;
                return lookup;
            }
            match = &candidate;
        }
        if (match == nullptr)
            return lookup;
        at = step(at, *match);
        lookup.caseDiffers = true;
    }
    lookup.result = CaseLookup::Result::Found;
    lookup.path = std::move(at);
    return lookup;
}

std::string commonFolder(const std::vector<std::string>& folders)
{
    if (folders.empty())
        return "/";
    std::vector<std::string_view> common = namesOf(folders.front());
    for (std::size_t i = 1; i < folders.size(); ++i) {
        const std::vector<std::string_view> names = namesOf(folders[i]);
        std::size_t same = 0;
        while (same < common.size() && same < names.size() && common[same] == names[same])
            ++same;
        // The shared start can only shrink: /srv/data and /srv/doc/a leave /srv, and paths without
        // a shared name leave /.
        common.resize(same);
    }
    std::string out = "/";
    for (std::size_t i = 0; i < common.size(); ++i) {
        if (i > 0)
            out += '/';
        out += common[i];
    }
    return out;
}

MirroredNames::MirroredNames(std::string top, std::string_view extension,
                             const std::vector<std::string>& reserved)
    : m_top(normalPath(top)), m_extension(extension)
{
    for (const std::string& name : reserved)
        m_taken.insert(system::lowerAsciiText(name));
}

std::string MirroredNames::nameFor(std::string_view tablePath)
{
    const std::string plain = normalPath(tablePath);
    std::string below;
    // The root already ends in a slash and needs its own case; elsewhere the character after top
    // must be a slash, or /srv/data2 would pass as below /srv/data.
    if (m_top == "/" && plain.size() > 1)
        below = plain.substr(1);
    else if (plain.size() > m_top.size() && plain.compare(0, m_top.size(), m_top) == 0 &&
             plain[m_top.size()] == '/')
        below = plain.substr(m_top.size() + 1);
    else
        below = fileNameOfPath(plain);
    const std::size_t slash = below.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : below.substr(0, slash + 1);
    const std::string stem = slash == std::string::npos ? below : below.substr(slash + 1);
    // The stem is cut anew for each number, since a longer suffix such as -10.html leaves it fewer
    // of the NAME_MAX bytes. Each name given is recorded in lower case, so asking twice for one
    // table gives a numbered second name.
    for (unsigned number = 1;; ++number) {
        std::string suffix = number == 1 ? "" : "-" + std::to_string(number);
        suffix += '.';
        suffix += m_extension;
        std::string name = folder + fitted(stem, NAME_MAX - suffix.size()) + suffix;
        if (m_taken.insert(system::lowerAsciiText(name)).second)
            return name;
    }
}

std::string upToTop(std::string_view pagePath)
{
    std::string up;
    // Adding 1 to i, rather than taking 1 from the size, keeps an empty path from wrapping below
    // zero. data/sub/X.html has three names and gives ../../.
    for (std::size_t i = 0; i + 1 < namesOf(pagePath).size(); ++i)
        up += "../";
    return up;
}

} // namespace tabledoc::core

// Paths of tables as pages name them, worked on as text: made plain, resolved against a
// folder, written relative to another, rewritten from another machine's form (--map), looked
// up in another letter case, and mirrored below a split run's folder. Nothing here touches
// the file system but through the callbacks it is given.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::core {

/// The path without "." steps, doubled slashes, a slash at its end, and each "name/.." pair,
/// read as text: "a/./b//c/../d" is "a/b/d". ".." at the start of a relative path stays; at
/// the root it is dropped. An empty result is "." (or "/" for an absolute path).
std::string normalPath(std::string_view path);

/// path taken from folder: path itself when absolute, else folder/path; both made plain.
std::string joinPaths(std::string_view folder, std::string_view path);

/// The folder a plain path names its file in: "a/b" → "a", "b" → ".", "/b" → "/".
std::string folderOfPath(std::string_view path);

/// The last name of a path: "a/b.DBF" → "b.DBF".
std::string fileNameOfPath(std::string_view path);

/// The path that leads from the folder from to to, both plain and both absolute (or both
/// relative to the same folder): "../data/CUSTOMER.DBF"; "." when they are the same.
std::string relativePath(std::string_view from, std::string_view to);

/// Whether a path is written as on DOS or Windows: with a backslash, or a drive letter
/// ("C:\APP", "C:/APP", "C:").
bool isForeignPath(std::string_view path);

/// Whether two names are the same when the letters A to Z are taken in either case.
bool sameIgnoringCase(std::string_view a, std::string_view b);

/// A rule of --map that cannot be used; what() says why, in plain words.
class MapError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

/// The rules of --map: FROM=TO rewrites a path that starts with FROM (a whole name of it at a
/// time) so that it starts with TO. A FROM with a backslash or a drive letter is a DOS or
/// Windows path: it matches whatever the separators (\ or /) and the letter case of the
/// path, and the rest of the path gets slashes. Of several rules that match, the one with
/// the longest FROM counts.
class PathMapRules
{
public:
    /// Adds "FROM=TO", split at its first "=". Throws MapError.
    void add(std::string_view rule);
    bool empty() const { return m_rules.empty(); }

    struct Mapped
    {
        std::string path; ///< the path with TO in place of FROM
        std::string rule; ///< the rule as given, "C:\APP=/srv/app"
        std::string to;   ///< TO, as path starts with it
        std::string rest; ///< the rest of path after TO, its names separated by slashes
    };
    /// The path rewritten; nothing when no rule matches it.
    std::optional<Mapped> apply(std::string_view path) const;

private:
    struct Rule
    {
        std::string given;
        std::string from; ///< comparable form: slashes, no slash at the end
        bool foreign = false;
        std::string to;
    };
    std::vector<Rule> m_rules;
};

/// How a name was looked for in another letter case.
struct CaseLookup
{
    enum class Result
    {
        Found,     ///< path names a file that exists
        Missing,   ///< no name of that spelling, in any letter case, exists
        Ambiguous, ///< several names differ from one of its parts only in letter case
    };
    Result result = Result::Missing;
    std::string path;         ///< Found: the path as it exists
    bool caseDiffers = false; ///< Found: some part of it is spelled otherwise than asked for
    std::string ambiguousIn;  ///< Ambiguous: the folder that holds the names
};

/// Whether something has the path (a file or a folder).
using PathExists = std::function<bool(const std::string& path)>;
/// The names in a folder; nothing when it cannot be listed.
using FolderNames = std::function<const std::vector<std::string>*(const std::string& folder)>;

/// Looks up root/rest, root as given and each name of rest, where it does not exist as
/// spelled, as the one name of its folder that differs only in the letter case of A to Z, as
/// tables copied from DOS media are named. rest is relative, its names separated by slashes.
CaseLookup findIgnoringCase(const std::string& root, std::string_view rest,
                            const PathExists& exists, const FolderNames& names);

/// The deepest folder that holds every one of folders (plain absolute paths).
std::string commonFolder(const std::vector<std::string>& folders);

/// The names of a split run's pages: the page of <top>/data/sub/CUSTOMER.DBF is
/// data/sub/CUSTOMER.DBF.html, its folders mirrored below the run's folder, so that a run
/// over the same tables gives the same names. Where two pages would have names that differ
/// only in letter case, the later gets a number: CUSTOMER.DBF-2.html.
class MirroredNames
{
public:
    /// top: the deepest folder common to the tables (a plain absolute path); extension: the
    /// pages' file name extension without the dot. reserved: names taken from the start, such
    /// as "index.html".
    MirroredNames(std::string top, std::string_view extension,
                  const std::vector<std::string>& reserved = {});

    /// The page's path inside the run's folder for the table at tablePath (a plain absolute
    /// path below top; a table elsewhere is named by its file name alone).
    std::string nameFor(std::string_view tablePath);

    const std::string& top() const { return m_top; }

private:
    std::string m_top;
    std::string m_extension;
    std::set<std::string> m_taken;
};

/// The way from the page at pagePath (a path inside the run's folder) up to the run's folder:
/// "" at the top, "../../" two folders down.
std::string upToTop(std::string_view pagePath);

} // namespace tabledoc::core

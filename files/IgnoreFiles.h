// The tables to pass over: a .tabledocignore in a folder lists names, one glob pattern a line,
// as a .gitignore does, for that folder and the folders below it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::files {

/// The name of the file that holds a folder's patterns.
inline constexpr std::string_view IgnoreFileName = ".tabledocignore";

/// The patterns of one .tabledocignore, as a .gitignore's are read: blank lines and lines
/// starting with "#" say nothing; "!" before a pattern keeps what an earlier one left out; a
/// pattern ending in "/" names folders only; a pattern with a "/" before its end is taken from
/// the file's folder, one without from any folder below it; "*" and "?" match within a name,
/// "[a-z]" one of a set, "**" any number of folders; "\" makes the next character plain;
/// blanks at a line's end are dropped. Letters match in either case, as DOS named its
/// tables. The last pattern that matches decides.
class IgnoreRules
{
public:
    IgnoreRules();
    explicit IgnoreRules(std::string_view text);
    ~IgnoreRules();
    IgnoreRules(IgnoreRules&&) noexcept;
    IgnoreRules& operator=(IgnoreRules&&) noexcept;

    enum class Verdict
    {
        None, ///< no pattern matches
        Left, ///< the last pattern that matches leaves it out
        Kept, ///< the last pattern that matches is a "!" pattern
    };
    /// For what is at path below the file's folder ("sub/TMP1.DBF"), a folder or not.
    Verdict match(std::string_view path, bool folder) const;
    bool empty() const;

private:
    struct Pattern;
    std::vector<Pattern> m_patterns;
};

/// Called for a .tabledocignore that cannot be read, with its path and why, to follow
/// "path: ". Its folder then counts as having none.
using IgnoreFileFailed = std::function<void(const std::string& path, const std::string& reason)>;

/// The .tabledocignore files of a folder tree, read as they are needed and kept: those of the
/// top folder and of every folder below it on the way to what is asked about. A folder left
/// out leaves out everything in it.
class IgnoreFiles
{
public:
    /// top: the folder the rules are read from, downwards. Paths asked about are top, a slash,
    /// and names, as a walk from top makes them (or plain absolute paths below a plain top).
    explicit IgnoreFiles(std::string top, IgnoreFileFailed onFailure = {});
    ~IgnoreFiles();
    IgnoreFiles(const IgnoreFiles&) = delete;
    IgnoreFiles& operator=(const IgnoreFiles&) = delete;

    const std::string& top() const { return m_top; }
    /// Whether the entry name in folder is left out. An entry outside top never is.
    bool ignored(const std::string& folder, std::string_view name, bool isFolder);
    /// Whether the file or folder at path is left out.
    bool ignoredPath(const std::string& path, bool isFolder);
    /// Whether anything in folder may be left out: it is, or a .tabledocignore from top down
    /// to it holds a pattern. A folder of ten thousand tables asks once, not for each.
    bool mayLeaveOut(const std::string& folder);

private:
    const IgnoreRules& rulesOf(const std::string& folder);
    bool folderLeftOut(const std::string& folder);

    std::string m_top;
    IgnoreFileFailed m_onFailure;
    std::map<std::string, IgnoreRules> m_rules;
    std::map<std::string, bool> m_foldersLeftOut;
};

} // namespace tabledoc::files

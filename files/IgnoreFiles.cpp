/*
 * Decides which files and folders are left out, from the lists of patterns found in the folders
 * between a top folder and the path asked about. IgnoreRules takes a list apart into patterns made
 * of tokens and gives a verdict on one relative path. IgnoreFiles reads the lists when they are
 * first needed and asks the deepest one first, climbing to the top until one gives a verdict. What
 * it learns about a folder, its rules and whether it is left out, is cached, so a list changed
 * later is not read again by the same object.
 */
#include "IgnoreFiles.h"

#include "Ascii.h"
#include "Descriptor.h"
#include "Paths.h"
#include "Reasons.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace tabledoc::files {

namespace {

using namespace detail;
using system::joinPath;
using system::lowerAscii;
using system::UniqueFd;
using system::upperAscii;

// A .tabledocignore is a short list; a larger file is not one.
constexpr std::size_t MaxIgnoreFileBytes = std::size_t{1} << 20;
// Limits both a pattern's line and the path matched against it, which bounds the tokens times
// positions that matches works through.
constexpr std::size_t MaxPatternBytes = 4096;

// "data/" is the folder "data", as a walk names what is in it.
std::string withoutTrailingSlashes(std::string path)
{
    // A lone "/" stays as it is, since the root has no other name.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

struct IgnoreRules::Pattern
{
    enum class Kind
    {
        Char,    ///< the character, in either case
        One,     ///< "?": any character but a slash
        Set,     ///< "[...]": one of a set, never a slash
        Star,    ///< "*": any run without a slash
        Folders, ///< "**/": nothing, or any run that ends in a slash
        Any,     ///< "**" at the end: any run at all
    };
    struct Token
    {
        Kind kind = Kind::Char;
        char c = 0;
        // Pairs of first and last character, both included; a single character is a pair of
        // itself, so "[a-cx]" holds a-c and x-x.
        std::vector<std::pair<char, char>> ranges; ///< Set
        bool negated = false;                      ///< Set: "[!...]" or "[^...]"
    };
    std::vector<Token> tokens;
    bool keep = false;        ///< "!"
    bool foldersOnly = false; ///< a "/" at its end
    bool anchored = false;    ///< a "/" at its start or inside: matched from the file's folder

    // Token after token from the last, each against every position of the text from the end:
    // "**" and "*" never take more than tokens times positions, nor any depth of calls.
    bool matches(std::string_view text) const
    {
        // next[s] says whether the tokens after the current one match the text from s to its end,
        // and row[s] says the same with the current token included. With no tokens left only the
        // empty rest matches, hence the single 1 at size.
        const std::size_t size = text.size();
        std::vector<char> next(size + 1, 0);
        std::vector<char> row(size + 1, 0);
        next[size] = 1;
        for (std::size_t t = tokens.size(); t-- > 0;) {
            const Token& token = tokens[t];
            bool folderAhead = false; // a slash at or after s with the rest matching after it
            // Positions run downwards because "*" and "**" read row[s + 1], which must already be
            // worked out for this token.
            for (std::size_t s = size + 1; s-- > 0;) {
                const bool more = s < size;
                const bool plain = more && text[s] != '/';
                bool result = false;
                switch (token.kind) {
                case Kind::Char:
                    result = more && lowerAscii(text[s]) == lowerAscii(token.c) && next[s + 1];
                    break;
                case Kind::One:
                    result = plain && next[s + 1];
                    break;
                case Kind::Set:
                    result = plain && inSet(token, text[s]) && next[s + 1];
                    break;
                case Kind::Star:
                    // Either the star ends here and the next token goes on, or it takes one more
                    // character and stays the current token.
                    result = next[s] || (plain && row[s + 1]);
                    break;
                case Kind::Any:
                    result = next[s] || (more && row[s + 1]);
                    break;
                case Kind::Folders:
                    folderAhead = folderAhead || (more && text[s] == '/' && next[s + 1]);
                    result = next[s] || folderAhead;
                    break;
                }
                row[s] = result ? 1 : 0;
            }
            std::swap(next, row);
        }
        return next[0] != 0;
    }

private:
    static bool inSet(const Token& set, char c)
    {
        bool found = false;
        for (const auto& [low, high] : set.ranges) {
            // The set's ends keep the case they were written in, so the character is tried in
            // both: "b" is in "[A-C]" by way of "B". For the same reason "[!a]" refuses "A" as
            // well.
            for (const char each : {c, lowerAscii(c), upperAscii(c)})
                if (each >= low && each <= high)
                    found = true;
        }
        return found != set.negated;
    }
};

// These are defined below Pattern because destroying or moving m_patterns needs the complete type.
IgnoreRules::IgnoreRules() = default;
IgnoreRules::~IgnoreRules() = default;
IgnoreRules::IgnoreRules(IgnoreRules&&) noexcept = default;
IgnoreRules& IgnoreRules::operator=(IgnoreRules&&) noexcept = default;

IgnoreRules::IgnoreRules(std::string_view text)
{
    using Kind = Pattern::Kind;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // The last line may lack a newline; the clamp then empties text and ends the loop.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // Blanks at the end go, but for one after a backslash.
        while (line.ends_with(' ') && !(line.size() >= 2 && line[line.size() - 2] == '\\'))
            line.remove_suffix(1);
        // No path is longer than the system's longest: a longer pattern names nothing.
        if (line.empty() || line.front() == '#' || line.size() > MaxPatternBytes)
            continue;
        Pattern pattern;
        // Only a bare "!" counts: a line starting with "\!" reaches the token loop, where the
        // backslash makes it a plain character.
        if (line.front() == '!') {
            pattern.keep = true;
            line.remove_prefix(1);
        }
        // Slashes at the end go before anchored is worked out, so "build/" still names a folder at
        // any depth, while "/build" and "a/b" are tied to the list's folder.
        while (line.ends_with('/') && !line.ends_with("\\/")) {
            pattern.foldersOnly = true;
            line.remove_suffix(1);
        }
        if (line.empty())
            continue;
        pattern.anchored = line.find('/') != std::string_view::npos;
        // Paths given to match are relative and have no slash in front, so the pattern must lose
        // its own after it has set anchored.
        while (line.starts_with('/'))
            line.remove_prefix(1);

        bool broken = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            Pattern::Token token;
            const char c = line[i];
            if (c == '\\') {
                if (i + 1 == line.size()) {
                    broken = true; // as git has it: a pattern ending in a backslash matches nothing
                    break;
                }
                token.c = line[++i];
            } else if (c == '*') {
                std::size_t stars = 1;
                while (i + stars < line.size() && line[i + stars] == '*')
                    ++stars;
                // "**" crosses folders only as a whole name between slashes or ends; in "a**b" the
                // run becomes a single "*".
                const bool wholeName = stars >= 2 && (i == 0 || line[i - 1] == '/') &&
                                       (i + stars == line.size() || line[i + stars] == '/');
                i += stars - 1;
                if (!wholeName) {
                    token.kind = Kind::Star;
                } else if (i + 1 < line.size()) {
                    token.kind = Kind::Folders;
                    ++i; // the slash is the run's own
                } else {
                    token.kind = Kind::Any;
                }
            } else if (c == '?') {
                token.kind = Kind::One;
            } else if (c == '[') {
                // The set is read with its own index, and i moves only once the closing bracket is
                // found; otherwise the characters after "[" are read again as ordinary tokens.
                std::size_t at = i + 1;
                Pattern::Token set;
                set.kind = Kind::Set;
                if (at < line.size() && (line[at] == '!' || line[at] == '^')) {
                    set.negated = true;
                    ++at;
                }
                bool closed = false;
                // A "]" in first place, also after "!" or "^", is a member and does not close the
                // set: "[]a]" holds "]" and "a".
                for (bool first = true; at < line.size(); first = false) {
                    if (line[at] == ']' && !first) {
                        closed = true;
                        break;
                    }
                    char low = line[at];
                    if (low == '\\' && at + 1 < line.size())
                        low = line[++at];
                    char high = low;
                    // A "-" right before the closing bracket is no range, so "[a-]" holds "a" and
                    // "-".
                    if (at + 2 < line.size() && line[at + 1] == '-' && line[at + 2] != ']') {
                        high = line[at + 2];
                        at += 2;
                        if (high == '\\' && at + 1 < line.size())
                            high = line[++at];
                    }
                    set.ranges.emplace_back(low, high);
                    ++at;
                }
                // An unclosed "[" is a plain character.
                if (closed) {
                    token = std::move(set);
                    i = at;
                } else {
                    token.c = '[';
                }
            } else {
                token.c = c;
            }
            pattern.tokens.push_back(std::move(token));
        }
        if (!broken)
            m_patterns.push_back(std::move(pattern));
    }
}

bool IgnoreRules::empty() const
{
    return m_patterns.empty();
}

IgnoreRules::Verdict IgnoreRules::match(std::string_view path, bool folder) const
{
    if (path.size() > MaxPatternBytes)
        return Verdict::None;
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The last matching pattern decides, so the search runs backwards: after "*.db", a later
    // "!keep.db" is met first and keeps that file.
    for (auto pattern = m_patterns.rbegin(); pattern != m_patterns.rend(); ++pattern) {
        if (pattern->foldersOnly && !folder)
            continue;
        // A pattern without an inner or leading slash sees just the last name, and so applies at
        // any depth below its list.
        if (pattern->matches(pattern->anchored ? path : name))
            return pattern->keep ? Verdict::Kept : Verdict::Left;
    }
    return Verdict::None;
}

IgnoreFiles::IgnoreFiles(std::string top, IgnoreFileFailed onFailure)
    : m_top(withoutTrailingSlashes(std::move(top))), m_onFailure(std::move(onFailure))
{
}

IgnoreFiles::~IgnoreFiles() = default;

const IgnoreRules& IgnoreFiles::rulesOf(const std::string& folder)
{
    if (const auto known = m_rules.find(folder); known != m_rules.end())
        return known->second;
    // The entry is made before the file is opened, so a failure leaves empty rules in the cache
    // and is reported once for the folder, not at each lookup.
    IgnoreRules& rules = m_rules[folder];
    const std::string path = joinPath(folder, std::string(IgnoreFileName));
    const auto failed = [&](const std::string& reason) {
        if (m_onFailure)
            m_onFailure(path, reason + "; none of its patterns are applied");
    };
    // Without blocking, and looked at before it is read: a FIFO with the name is no list.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        // Having no list is the ordinary case and passes silently with empty rules.
        if (errno != ENOENT && errno != ENOTDIR)
            failed("cannot be read: " + errnoReason(errno));
        return rules;
    }
    struct stat st
    {
    };
    if (::fstat(fd.get(), &st) != 0) {
        failed("cannot be read: " + errnoReason(errno));
        return rules;
    }
    if (!S_ISREG(st.st_mode)) {
        failed(kindReason(st.st_mode));
        return rules;
    }
    if (static_cast<std::uint64_t>(st.st_size) > MaxIgnoreFileBytes) {
        failed("is larger than the 1 MiB a list of patterns may be");
        return rules;
    }
    // One byte more than the limit is asked for, so a file that grew after fstat shows itself by
    // filling it.
    std::string text(MaxIgnoreFileBytes + 1, '\0');
    const std::optional<std::size_t> read = system::readFully(fd.get(), text.data(), text.size());
    if (!read) {
        failed("cannot be read: " + errnoReason(errno));
        return rules;
    }
    const std::size_t got = *read;
    if (got > MaxIgnoreFileBytes) {
        failed("is larger than the 1 MiB a list of patterns may be");
        return rules;
    }
    text.resize(got);
    rules = IgnoreRules(text);
    return rules;
}

bool IgnoreFiles::folderLeftOut(const std::string& folder)
{
    // The top is never left out, which ends the recursion between this method and ignored. For
    // "data/a/b" under "data", ignored asks about "data/a" first, and that in turn about "data".
    // Callers make sure the folder is the top or below it.
    if (folder == m_top)
        return false;
    if (const auto known = m_foldersLeftOut.find(folder); known != m_foldersLeftOut.end())
        return known->second;
    const std::size_t slash = folder.rfind('/');
    const std::string parent = slash == 0 ? "/" : folder.substr(0, slash);
    const bool leftOut = ignored(parent, std::string_view(folder).substr(slash + 1), true);
    m_foldersLeftOut[folder] = leftOut;
    return leftOut;
}

bool IgnoreFiles::ignored(const std::string& given, std::string_view name, bool isFolder)
{
    const std::string folder = withoutTrailingSlashes(given);
    const bool atTop = folder == m_top;
    // The character after the top's name must be a slash, or "data2" would pass as being inside
    // "data". The root already ends in its slash.
    if (!atTop && !(folder.size() > m_top.size() && folder.starts_with(m_top) &&
                    (m_top == "/" || folder[m_top.size()] == '/')))
        return false;
    // Nothing inside a folder that is left out can be brought back, not even by a "!" in a deeper
    // list.
    if (folderLeftOut(folder))
        return true;
    // The deepest file first: a folder's own patterns come after those above it.
    const std::string path = joinPath(folder, std::string(name));
    for (std::string at = folder;;) {
        // Cuts the path to what lies below the list's folder: for "data/a/x.db" and the list in
        // "data", 5 characters go and "a/x.db" is matched.
        const std::size_t cut = at == "/" ? 1 : at.size() + 1;
        const IgnoreRules::Verdict verdict =
            rulesOf(at).match(std::string_view(path).substr(std::min(cut, path.size())), isFolder);
        // A Kept verdict ends the climb too, so a "!" in a nearer list wins over a pattern farther
        // up.
        if (verdict != IgnoreRules::Verdict::None)
            return verdict == IgnoreRules::Verdict::Left;
        if (at == m_top)
            return false;
        const std::size_t slash = at.rfind('/');
        at = slash == 0 ? "/" : at.substr(0, slash);
    }
}

// A quick test for the entries directly in a folder: false means that ignored would leave none of
// them out, while true only says that patterns apply, even if none matches or they are all "!"
// ones.
bool IgnoreFiles::mayLeaveOut(const std::string& given)
{
    const std::string folder = withoutTrailingSlashes(given);
    if (folder != m_top && !(folder.size() > m_top.size() && folder.starts_with(m_top) &&
                             (m_top == "/" || folder[m_top.size()] == '/')))
        return false;
    if (folderLeftOut(folder))
        return true;
    for (std::string at = folder;;) {
        if (!rulesOf(at).empty())
            return true;
        if (at == m_top)
            return false;
        const std::size_t slash = at.rfind('/');
        at = slash == 0 ? "/" : at.substr(0, slash);
    }
}

bool IgnoreFiles::ignoredPath(const std::string& path, bool isFolder)
{
    const std::string plain = withoutTrailingSlashes(path);
    const std::size_t slash = plain.rfind('/');
    // A bare name lies in the current folder, which is covered only when the top was given as ".",
    // because folders are compared as text.
    if (slash == std::string::npos)
        return m_top == "." && ignored(".", plain, isFolder);
    return ignored(slash == 0 ? "/" : plain.substr(0, slash),
                   std::string_view(plain).substr(slash + 1), isFolder);
}

} // namespace tabledoc::files

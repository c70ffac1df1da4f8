/*
 * Lists a folder through its descriptor and reports table files to a visitor in name order,
 * entering subfolders when asked. A listing is read and sorted in full before its first entry is
 * handled. Subfolders are opened relative to the open parent, while the joined path serves only
 * for reporting. A folder that cannot be opened or read is reported, and the walk continues with
 * its siblings.
 */
#include "TableFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tabledoc::core {

namespace {

struct Entry
{
    std::string name;
    // Some file systems give no type; the tests below then ask stat.
    unsigned char type = DT_UNKNOWN;
};

class Folder
{
public:
    // Takes over fd: closedir() closes it later, but a failed fdopendir() leaves it open, so it is
    // closed here. errno is kept across that close because walk() reports it. A negative fd is
    // accepted and leaves the folder not open.
    explicit Folder(int fd) : m_dir(fd >= 0 ? ::fdopendir(fd) : nullptr)
    {
        if (fd >= 0 && m_dir == nullptr) {
            const int error = errno;
            ::close(fd);
            errno = error;
        }
    }
    ~Folder()
    {
        if (m_dir != nullptr)
            ::closedir(m_dir);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    bool isOpen() const { return m_dir != nullptr; }
    int fd() const { return ::dirfd(m_dir); }

    /// The entries but "." and "..", sorted by name; false with errno set on a read error.
    bool entries(std::vector<Entry>& into)
    {
        for (;;) {
            // readdir() returns null both at the end and on an error; only errno tells them apart,
            // so it is cleared before every call.
            errno = 0;
            const dirent* entry = ::readdir(m_dir);
            if (entry == nullptr)
                break;
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            into.push_back(Entry{std::string(name), entry->d_type});
        }
        if (errno != 0)
            return false;
        std::sort(into.begin(), into.end(),
                  [](const Entry& a, const Entry& b) { return a.name < b.name; });
        return true;
    }

private:
    DIR* m_dir;
};

std::string reason(std::string_view what, int error)
{
    std::string text(what);
    text += ": ";
    const std::size_t start = text.size();
    text += std::strerror(error);
    // Lowers the first letter to fit after the colon: "cannot be opened: no such file or
    // directory".
    if (text[start] >= 'A' && text[start] <= 'Z')
        text[start] = static_cast<char>(text[start] - 'A' + 'a');
    return text;
}

std::string joined(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + '/' + name;
}

// A table-named entry the engine should see: a regular file, or something stat cannot
// resolve (a dangling or looping link), which the engine then names.
bool isTableCandidate(int folder, const Entry& entry)
{
    if (entry.type == DT_REG)
        return true;
    if (entry.type != DT_LNK && entry.type != DT_UNKNOWN)
        return false;
    struct stat st
    {
    };
    // Follows links, so a link to a regular file counts and a link to a folder does not.
    if (::fstatat(folder, entry.name.c_str(), &st, 0) != 0)
        return true;
    return S_ISREG(st.st_mode);
}

bool isRealFolder(int folder, const Entry& entry)
{
    if (entry.type == DT_DIR)
        return true;
    if (entry.type != DT_UNKNOWN)
        return false;
    struct stat st
    {
    };
    // Does not follow links, so a link is never taken for a folder.
    return ::fstatat(folder, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(st.st_mode);
}

void walk(int fd, const std::string& path, bool recursive, FolderVisitor& visitor)
{
    Folder folder(fd);
    if (!folder.isOpen()) {
        visitor.unreadable(path, reason("cannot be opened", errno));
        return;
    }
    std::vector<Entry> entries;
    if (!folder.entries(entries)) {
        visitor.unreadable(path, reason("cannot be read", errno));
        return;
    }
    for (const Entry& entry : entries) {
        // Tested first: with recursive, a folder named "old.db" is walked, not reported as a
        // table.
        if (recursive && isRealFolder(folder.fd(), entry)) {
            // O_NOFOLLOW: a folder swapped for a link since it was listed is not entered.
            const int sub = ::openat(folder.fd(), entry.name.c_str(),
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            walk(sub, joined(path, entry.name), recursive, visitor);
        } else if (hasTableExtension(entry.name) && isTableCandidate(folder.fd(), entry)) {
            visitor.table(joined(path, entry.name));
        }
    }
}

} // namespace

bool hasTableExtension(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    // A name whose only dot comes first, such as ".db", has no extension here.
    if (dot == std::string_view::npos || dot == 0)
        return false;
    std::string ext(name.substr(dot + 1));
    for (char& c : ext)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return ext == "DBF" || ext == "DB";
}

void walkTableFolder(const std::string& path, bool recursive, FolderVisitor& visitor)
{
    // Opened without O_NOFOLLOW, so the starting folder may be a link. A failed open is passed on
    // as a negative descriptor and reported by walk().
    walk(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), path, recursive, visitor);
}

} // namespace tabledoc::core

/*
 * Gives companion readers a case-blind view of a table's folder and bounded access to the bytes of
 * its files. A KeysFolder takes its listing once at construction, from the disk or from a map in
 * memory, and index() builds the lookup maps that the later searches use. find() turns a loosely
 * written name into the listed spelling, which open() then needs to produce a FileBytes. That
 * object loads the file's head once and further ranges on demand, and keeps them all so that the
 * views it hands out stay valid. Table outlines are cached by name until forget() is called.
 */
#include "KeysFolder.h"

#include "Ascii.h"
#include "FileStatus.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabledoc::data {

namespace {

// Entries of a folder that may be files: regular files, links to them, and entries whose type
// the file system does not say. Opening checks the type again.
std::vector<std::string> listFolder(const std::string& directory, bool wantFolders,
                                    int folderFd = -1, std::vector<std::string>* regular = nullptr,
                                    bool* listed = nullptr)
{
    std::vector<std::string> names;
    DIR* dir = nullptr;
    if (folderFd >= 0) {
        // The listing takes a descriptor of its own, closed with it.
        const int own = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
        // On success the DIR owns the duplicate and closedir releases it, so folderFd stays open
        // for later openat calls. If fdopendir fails, the duplicate still belongs to this function
        // and is closed below.
        dir = own >= 0 ? ::fdopendir(own) : nullptr;
        if (dir == nullptr && own >= 0)
            ::close(own);
    } else {
        dir = ::opendir(directory.empty() ? "." : directory.c_str());
    }
    if (dir == nullptr)
        return names;
    // readdir returns null both at the end and on an error; errno, cleared first, is what tells
    // the two apart for listed.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const bool folder = entry->d_type == DT_DIR;
        // A link or untyped entry may turn out to be a file or a folder, so it is listed whichever
        // of the two is wanted.
        const bool unknown = entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK;
        if (folder == wantFolders || unknown)
            names.push_back(name);
        if (regular != nullptr && entry->d_type == DT_REG)
            regular->push_back(name);
    }
    if (listed != nullptr)
        *listed = errno == 0;
    ::closedir(dir);
    // readdir promises no order. The binary searches in listsRegularFile need sorted names, and a
    // sorted list also makes the first case-blind match the same on every run.
    std::sort(names.begin(), names.end());
    if (regular != nullptr)
        std::sort(regular->begin(), regular->end());
    return names;
}

// An exact match ends the search even after a looser one was noted: looking for "a.dbf" in
// "A.DBF", "a.dbf" gives the second.
std::optional<std::string> pickName(const std::vector<std::string>& names, std::string_view name)
{
    std::optional<std::string> found;
    for (const std::string& candidate : names) {
        if (candidate == name)
            return candidate;
        if (!found && sameText(candidate, name))
            found = candidate;
    }
    return found;
}

std::vector<std::string_view> pathParts(std::string_view path)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The loop runs one step past the text so that its end closes the last part like a separator.
    // Empty parts are skipped: "sub//x.ndx" gives "sub" and "x.ndx", and a leading slash is lost.
    // The parts are views into path, which must outlive them.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/' || path[i] == '\\') {
            if (i > start)
                parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

} // namespace

std::string upperAsciiText(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        c = system::upperAscii(c);
    return upper;
}

bool sameText(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return system::upperAscii(x) == system::upperAscii(y);
           });
}

std::string_view stemOf(std::string_view name)
{
    // Only the last dot counts: "a.b.dbf" has the stem "a.b" and the extension "DBF". Without a
    // dot the whole name is the stem and the extension is empty.
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

std::string upperExtensionOf(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : upperAsciiText(name.substr(dot + 1));
}

// m_fd stays invalid here, which is how read() knows to serve from m_memory.
FileBytes::FileBytes(std::span<const std::uint8_t> memory) : m_memory(memory), m_size(memory.size())
{
}

std::unique_ptr<FileBytes> FileBytes::open(const std::string& path, std::string& why)
{
    return openAt(AT_FDCWD, path, why);
}

std::unique_ptr<FileBytes> FileBytes::openAt(int folder, const std::string& name, std::string& why)
{
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    system::UniqueFd fd(
        ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) {
        why = system::errnoText(errno);
        return nullptr;
    }
    // Nearly every companion file is shorter than its head: a read that ends before it gives
    // the file's size, and that it is a regular file, as nothing else can be read at an offset
    // and end early. A longer one is looked at.
    // The read lands in a buffer the thread keeps, so that no file pays for clearing or
    // allocating the whole head; the file keeps a copy of what it holds.
    thread_local const std::unique_ptr<std::uint8_t[]> scratch(new std::uint8_t[HeadBytes]);
    const ssize_t got = ::pread(fd.get(), scratch.get(), HeadBytes, 0);
    // A failed pread gives -1 and goes on to fstat, which lets a folder or pipe be reported by its
    // kind.
    if (got >= 0 && static_cast<std::size_t>(got) < HeadBytes) {
        std::unique_ptr<FileBytes> bytes(new FileBytes());
        bytes->m_fd = std::move(fd);
        bytes->m_head.assign(scratch.get(), scratch.get() + got);
        bytes->m_size = bytes->m_head.size();
        bytes->m_spent = bytes->m_head.size();
        // The head already holds the whole file, so read() must not load it again; a 500-byte file
        // has both its size and its spent count at 500.
        bytes->m_headRead = true;
        return bytes;
    }
    struct stat st
    {
    };
    if (::fstat(fd.get(), &st) != 0) {
        why = system::errnoText(errno);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        const char* kind = system::fileKindName(st.st_mode);
        why = std::string("it is ") + (kind != nullptr ? kind : "not a regular file");
        return nullptr;
    }
    std::unique_ptr<FileBytes> bytes(new FileBytes());
    bytes->m_fd = std::move(fd);
    bytes->m_size = static_cast<std::uint64_t>(st.st_size);
    return bytes;
}

bool FileBytes::preadAll(std::uint8_t* into, std::uint64_t offset, std::size_t count)
{
    return system::readFullyAt(m_fd.get(), offset, into, count) == count;
}

std::optional<ByteView> FileBytes::read(std::uint64_t offset, std::size_t count)
{
    // Testing offset first keeps the subtraction from wrapping, where offset + count could
    // overflow. For a size of 100, 20 bytes from 90 are refused as only 10 are left.
    if (offset > m_size || m_size - offset < count)
        return std::nullopt;
    if (!m_fd.valid()) {
        const auto at = static_cast<std::size_t>(offset);
        return ByteView(m_memory.subspan(at, count));
    }
    // Definitions sit near the start of a file: one read of its head serves most readers.
    if (!m_headRead) {
        // Set before the attempt, so a failed head read is not repeated; the cleared head then
        // sends later reads to the chunks below. As m_head is filled only once, views into it stay
        // valid.
        m_headRead = true;
        const std::size_t head = m_size < HeadBytes ? static_cast<std::size_t>(m_size) : HeadBytes;
        m_head.resize(head);
        m_spent += head;
        if (!preadAll(m_head.data(), 0, head))
            m_head.clear();
    }
    if (offset + count <= m_head.size())
        return ByteView(
            std::span<const std::uint8_t>(m_head).subspan(static_cast<std::size_t>(offset), count));
    // m_spent never exceeds ReadBudget, so this cannot wrap: after a full head of 16384 bytes,
    // 33538048 of the 33554432 remain.
    if (count > ReadBudget - m_spent)
        return std::nullopt;
    // Charged before reading, so failed reads count too, as does reading the same range twice.
    m_spent += count;
    std::vector<std::uint8_t> chunk(count);
    if (!preadAll(chunk.data(), offset, count))
        return std::nullopt;
    m_chunks.push_back(std::move(chunk));
    return ByteView(std::span<const std::uint8_t>(m_chunks.back()));
}

ByteView FileBytes::readUpTo(std::uint64_t offset, std::size_t count)
{
    // An empty view also results when read() fails, so callers cannot tell that from the end of
    // the file.
    if (offset >= m_size)
        return ByteView();
    const std::uint64_t left = m_size - offset;
    const std::size_t available = left < count ? static_cast<std::size_t>(left) : count;
    return read(offset, available).value_or(ByteView());
}

// m_folderFd is opened from m_directory, so m_directory must stay declared before it. An empty
// path means the current folder.
KeysFolder::KeysFolder(const std::string& directory)
    : m_directory(directory.empty() || directory.back() == '/' ? directory : directory + "/"),
      m_folderFd(::open(m_directory.empty() ? "." : m_directory.c_str(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK))
{
    m_names = listFolder(m_directory, false, m_folderFd.get(), &m_regularNames, &m_listed);
    index();
}

KeysFolder::KeysFolder(MemoryFiles files) : m_inMemory(true), m_ownFiles(std::move(files))
{
    // Pointing at the object's own map lets open() treat both memory constructors alike. The map
    // iterates in key order, so m_names comes out sorted.
    m_files = &m_ownFiles;
    for (const auto& [name, bytes] : *m_files)
        m_names.push_back(name);
    index();
}

KeysFolder::KeysFolder(const MemoryFiles* files) : m_inMemory(true), m_files(files)
{
    for (const auto& [name, bytes] : *m_files)
        m_names.push_back(name);
    index();
}

// The maps hold positions in m_names, which must not be reordered or shortened afterwards.
// Positions are added in rising order, so each list keeps the sorted order of the names.
void KeysFolder::index()
{
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        m_byUpperName[upperAsciiText(m_names[i])].push_back(i);
        m_byUpperStem[upperAsciiText(stemOf(m_names[i]))].push_back(i);
        m_byUpperExtension[upperExtensionOf(m_names[i])].push_back(i);
    }
}

std::vector<std::string> KeysFolder::withExtension(std::string_view upperExtension) const
{
    std::vector<std::string> names;
    const auto it = m_byUpperExtension.find(std::string(upperExtension));
    if (it != m_byUpperExtension.end())
        for (const std::size_t i : it->second)
            names.push_back(m_names[i]);
    return names;
}

bool KeysFolder::hasTable(std::string_view stem) const
{
    const auto it = m_byUpperStem.find(upperAsciiText(stem));
    if (it == m_byUpperStem.end())
        return false;
    for (const std::size_t i : it->second) {
        const std::string ext = upperExtensionOf(m_names[i]);
        if (ext == "DBF" || ext == "DB" || ext == "DBC")
            return true;
    }
    return false;
}

std::optional<std::string> KeysFolder::find(std::string_view name) const
{
    const std::vector<std::string_view> parts = pathParts(name);
    if (parts.empty())
        return std::nullopt;
    if (parts.size() > 1 && !m_inMemory) {
        std::string folder = m_directory;
        std::string found;
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            const auto sub = pickName(listFolder(folder, true), parts[i]);
            if (!sub)
                return std::nullopt;
            // The listed spelling is used, not the caller's, since the file system may tell case
            // apart. found stays relative to m_directory, as open() expects.
            folder += *sub + "/";
            found += *sub + "/";
        }
        const auto last = findIn(folder, parts.back());
        if (!last)
            return std::nullopt;
        return found + *last;
    }
    // In memory, subfolders are just part of the name, so "SUB\a.ndx" is looked up as "SUB/A.NDX"
    // after joining and folding.
    std::string joined;
    for (const std::string_view part : parts)
        joined += (joined.empty() ? "" : "/") + std::string(part);
    const auto it = m_byUpperName.find(upperAsciiText(joined));
    if (it == m_byUpperName.end())
        return std::nullopt;
    for (const std::size_t i : it->second)
        if (m_names[i] == joined)
            return m_names[i];
    return m_names[it->second.front()];
}

std::optional<std::string> KeysFolder::findIn(const std::string& directory,
                                              std::string_view name) const
{
    return pickName(listFolder(directory, false), name);
}

std::vector<std::string> KeysFolder::withStem(std::string_view stem) const
{
    std::vector<std::string> names;
    const auto it = m_byUpperStem.find(upperAsciiText(stem));
    if (it != m_byUpperStem.end())
        for (const std::size_t i : it->second)
            names.push_back(m_names[i]);
    return names;
}

std::optional<bool> KeysFolder::listsRegularFile(std::string_view name) const
{
    // Folders in memory never set m_listed, so they answer nothing here.
    if (!m_listed)
        return std::nullopt;
    if (std::binary_search(m_regularNames.begin(), m_regularNames.end(), name))
        return true;
    // A link or an entry of no recorded type is looked at by the caller.
    if (std::binary_search(m_names.begin(), m_names.end(), name))
        return std::nullopt;
    return false;
}

std::unique_ptr<FileBytes> KeysFolder::open(const std::string& name, std::string& why) const
{
    if (m_inMemory) {
        const auto it = m_files->find(name);
        if (it == m_files->end()) {
            why = "no such file";
            return nullptr;
        }
        return std::make_unique<FileBytes>(std::span<const std::uint8_t>(it->second));
    }
    // Without a folder descriptor the file is opened through its full path instead.
    if (m_folderFd.valid())
        return FileBytes::openAt(m_folderFd.get(), name, why);
    return FileBytes::open(m_directory + name, why);
}

const TableOutline* KeysFolder::outline(const std::string& name, unsigned codePage,
                                        std::string* why)
{
    // Failures are cached with their reason, so a bad file is not read again. The name alone is
    // the key: the first call's code page holds until forget(). Returned pointers survive later
    // insertions, as unordered_map does not move its elements, but not forget().
    auto it = m_outlines.find(name);
    if (it == m_outlines.end()) {
        Outline read;
        if (auto bytes = open(name, read.why)) {
            // The first 16 bytes decide how much of the header the outline needs.
            const ByteView head = bytes->readUpTo(0, outlineBytesNeeded(bytes->readUpTo(0, 16)));
            read.outline =
                outlineTableBytes(head, bytes->size(), codePage, read.why, tableFormatOfName(name));
        }
        it = m_outlines.emplace(name, std::move(read)).first;
    }
    if (!it->second.outline) {
        if (why != nullptr)
            *why = it->second.why;
        return nullptr;
    }
    return &*it->second.outline;
}

} // namespace tabledoc::data

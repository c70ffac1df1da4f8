/*
 * Writes files into a folder tree by walking down from one open root descriptor, so that every
 * step below the root is relative to a folder already held open. create splits the path, has
 * folderFd open or make the folders, lets replaceable judge what already has the name, and then
 * opens a temporary file beside the target. The File it returns takes bytes through write, and
 * commit renames the temporary over the target; a File destroyed before that removes its
 * temporary. folderFd keeps the last folder open between calls, and keep must come before the
 * creates it is to guard.
 */
#include "OutputTree.h"

#include "Descriptor.h"
#include "Paths.h"
#include "Reasons.h"
#include "SafeSave.h"
#include "TemporaryFiles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tabledoc::files {

namespace {

// How much of an existing file replaceable hands to the recognizer; a shorter file is handed over
// at its own length.
constexpr std::size_t RecognizedBytes = 4096;

// Splits at each slash and keeps empty parts: "a//b" gives "a", "", "b", and "a/" gives "a", "".
// folderFd relies on this to refuse such paths instead of quietly tidying them.
std::vector<std::string> partsOf(const std::string& relativePath)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // With <= a slash at the end still yields its empty last part; the loop ends because start
    // becomes size + 1 after the last part.
    while (start <= relativePath.size()) {
        std::size_t end = relativePath.find('/', start);
        if (end == std::string::npos)
            end = relativePath.size();
        parts.push_back(relativePath.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string randomLetters()
{
    static std::mt19937 random{std::random_device{}()};
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string letters;
    // The bounds are inclusive and sizeof counts the closing NUL: 36 characters make 37 bytes, so
    // the last index is 35.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof Letters - 2);
    for (int i = 0; i < 8; ++i)
        letters += Letters[pick(random)];
    return letters;
}

} // namespace

struct OutputTree::File::State
{
    std::string path;          // as messages show it
    system::UniqueFd folderFd; // a copy of the folder's, so that it outlives the tree's cache
    int folder = -1;
    std::string name; // the target's name in the folder
    std::string temporary;
    system::UniqueFd fd;
    bool replacing = false;
    mode_t mode = 0644;
    bool committed = false;
    detail::TemporaryRecord record; // so that a signal that stops the program removes it
};

OutputTree::OutputTree(const std::string& path, Recognizer ours, bool force)
    : m_path(path), m_ours(std::move(ours)), m_force(force)
{
    if (path.empty() || system::hasNul(path))
        throw cannotCreate(path, "no valid folder name was given");
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        throw cannotCreate(path, detail::errnoReason(errno));
    // No O_NOFOLLOW here, unlike below: the top folder itself may be reached through a symbolic
    // link.
    m_root = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_root < 0)
        throw cannotCreate(path, errno == ENOTDIR ? std::string("it is not a folder")
                                                  : detail::errnoReason(errno));
}

OutputTree::~OutputTree()
{
    if (m_lastFd >= 0 && m_lastFd != m_root)
        ::close(m_lastFd);
    if (m_root >= 0)
        ::close(m_root);
}

// The descriptor returned stays the tree's own: the caller must not close it, and it lasts only
// until a call for another folder replaces it. An empty folder means the root.
int OutputTree::folderFd(const std::string& folder)
{
    if (folder.empty())
        return m_root;
    if (m_lastFd >= 0 && folder == m_lastFolder)
        return m_lastFd;
    if (m_lastFd >= 0 && m_lastFd != m_root)
        ::close(m_lastFd);
    // Forgotten before the walk, so that a throw on the way down cannot leave a closed descriptor
    // in the cache to be used or closed again.
    m_lastFd = -1;
    m_lastFolder.clear();
    int fd = m_root;
    std::string walked;
    for (const std::string& part : partsOf(folder)) {
        walked = system::joinPath(walked, part);
        const std::string shown = system::joinPath(m_path, walked);
        if (part.empty() || part == "." || part == "..")
            throw cannotCreate(shown, "it is not a folder name the output may use");
        // EEXIST says only that something has the name; the open below decides whether it is a
        // real folder.
        if (::mkdirat(fd, part.c_str(), 0777) != 0 && errno != EEXIST)
            throw cannotCreate(shown, detail::errnoReason(errno));
        // Never through a link: the folder must be a real one inside the tree.
        const int next =
            ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Saved first, since the close may overwrite errno before it is tested.
        const int error = errno;
        if (fd != m_root)
            ::close(fd);
        if (next < 0)
            throw cannotCreate(shown, error == ELOOP || error == ENOTDIR
                                          ? std::string("it is not a folder, or a symbolic link")
                                          : detail::errnoReason(error));
        fd = next;
    }
    m_lastFd = fd;
    m_lastFolder = folder;
    return fd;
}

// The checks run from what force cannot override (links, other kinds, kept files) to what it can.
// False means that the name is free, and mode is then left as it was.
bool OutputTree::replaceable(int dir, const std::string& name, const std::string& shown,
                             mode_t& mode)
{
    struct stat st
    {
    };
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            throw cannotCreate(shown, detail::errnoReason(errno));
        return false;
    }
    if (S_ISLNK(st.st_mode))
        throw cannotCreate(shown, "it is a symbolic link, which the output never follows");
    if (!S_ISREG(st.st_mode))
        throw cannotCreate(shown, detail::kindReason(st.st_mode));
    // Compared by file identity rather than by name, so a kept file is found under another path
    // too.
    const system::FileIdentity identity = system::identityOf(st);
    for (const system::FileIdentity& kept : m_kept)
        if (kept.sameFile(identity))
            throw cannotCreate(shown, m_keptWhy);
    // An empty file has nothing to lose and is replaced without being recognized.
    if (st.st_size > 0 && !m_force) {
        // O_NONBLOCK keeps the open from hanging if a FIFO has taken the name since the stat.
        const system::UniqueFd old(
            ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        std::string start(RecognizedBytes, '\0');
        const std::optional<std::size_t> got =
            old.valid() ? system::readFully(old.get(), start.data(), start.size()) : std::nullopt;
        if (!got)
            throw cannotCreate(shown, detail::errnoReason(errno));
        // Cut to what was read, so that the recognizer sees no padding: a 100-byte file gives it
        // 100 bytes, not 4096.
        start.resize(*got);
        // Without a recognizer no file counts as ours, and only force replaces one that has
        // content.
        if (!m_ours || !m_ours(start))
            throw cannotCreate(shown, "it is not a file tabledoc wrote; --force replaces it");
    }
    // Drops the file type bits and keeps the ones fchmod can set.
    mode = st.st_mode & 07777;
    return true;
}

void OutputTree::check(const std::string& relativePath)
{
    const std::size_t slash = relativePath.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : relativePath.substr(0, slash);
    const std::string name =
        slash == std::string::npos ? relativePath : relativePath.substr(slash + 1);
    // Filled in by replaceable but not used: here only whether it throws matters.
    mode_t mode = 0;
    replaceable(folderFd(folder), name, system::joinPath(m_path, relativePath), mode);
}

std::unique_ptr<OutputTree::File> OutputTree::create(const std::string& relativePath)
{
    const std::size_t slash = relativePath.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : relativePath.substr(0, slash);
    const std::string name =
        slash == std::string::npos ? relativePath : relativePath.substr(slash + 1);
    const std::string shown = system::joinPath(m_path, relativePath);
    if (name.empty() || name == "." || name == ".." || system::hasNul(relativePath))
        throw cannotCreate(shown, "it is not a file name the output may use");
    const int dir = folderFd(folder);

    auto file = std::unique_ptr<File>(new File);
    auto state = std::make_unique<File::State>();
    state->path = shown;
    state->folderFd = system::UniqueFd(::fcntl(dir, F_DUPFD_CLOEXEC, 0));
    if (!state->folderFd.valid())
        throw cannotCreate(shown, detail::errnoReason(errno));
    state->folder = state->folderFd.get();
    state->name = name;

    // Asked before the temporary file is made, so a refusal leaves no file to clean up.
    state->replacing = replaceable(dir, name, shown, state->mode);

    for (int attempt = 0; attempt < 100; ++attempt) {
        // At most 1 + 200 + 1 + 8 = 210 bytes, within the usual limit of 255 for a name. It lies
        // in the target's folder because a rename cannot cross file systems.
        std::string temporary = "." + name.substr(0, 200) + "." + randomLetters();
        const int fd = ::openat(dir, temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            state->fd = system::UniqueFd(fd);
            state->temporary = std::move(temporary);
            state->record.record(state->folder, state->temporary);
            break;
        }
        // Only a name already taken is worth another try; other errors would come back with new
        // letters.
        if (errno != EEXIST)
            throw cannotCreate(shown, detail::errnoReason(errno));
    }
    if (!state->fd.valid())
        throw cannotCreate(shown, "no free name for a temporary file was found");
    // A new file keeps what the umask left of 0666; a replacement takes over the old file's mode.
    if (state->replacing && ::fchmod(state->fd.get(), state->mode) != 0)
        throw cannotCreate(shown, detail::errnoReason(errno));
    file->m_state = std::move(state);
    return file;
}

OutputTree::File::~File()
{
    if (m_state && !m_state->committed && !m_state->temporary.empty()) {
        m_state->fd.reset();
        ::unlinkat(m_state->folder, m_state->temporary.c_str(), 0);
        // Forgotten only after the unlink, so that a signal in between still finds the record.
        m_state->record.forget();
    }
}

// Must come before commit, which closes the descriptor.
void OutputTree::File::write(std::string_view bytes)
{
    if (const int error = system::writeFully(m_state->fd.get(), bytes))
        throw cannotCreate(m_state->path, detail::errnoReason(error));
}

void OutputTree::File::commit()
{
    State& state = *m_state;
    // The content must be on disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (::fsync(state.fd.get()) != 0)
        throw cannotCreate(state.path, detail::errnoReason(errno));
    // Some file systems report a failed write only at close, so this is checked while the old
    // target is still in place.
    if (!state.fd.close())
        throw cannotCreate(state.path, detail::errnoReason(errno));
    if (::renameat(state.folder, state.temporary.c_str(), state.folder, state.name.c_str()) != 0)
        throw cannotCreate(state.path, detail::errnoReason(errno));
    // From here the temporary name no longer exists, and the destructor must not try to unlink it.
    state.committed = true;
    state.record.forget();
    ::fsync(state.folder);
}

} // namespace tabledoc::files

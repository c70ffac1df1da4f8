#include "SafeSave.h"

#include "Companions.h"
#include "Descriptor.h"
#include "Engine.h"
#include "FileStatus.h"
#include "Paths.h"
#include "Reasons.h"
#include "TableFile.h"
#include "TemporaryFiles.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <pthread.h>
#include <random>
#include <span>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace tabledoc::files {

namespace {

using namespace detail;

// The engine reads no more than this of a header, so no more is needed to know a table.
constexpr std::size_t TableHeaderBytes = 64 * 1024;

// The longest name Linux file systems take.
constexpr long DefaultNameMax = 255;

std::optional<std::string> companionReason(const std::string& ext)
{
    const auto kind = data::companionKind(ext);
    if (!kind)
        return std::nullopt;
    return data::isMemoKind(*kind) ? "it is a memo file of a table" : "it is an index of a table";
}

// What the engine makes of the file's first bytes: a table, a Paradox index, or neither.
std::optional<std::string> contentReason(int fd, const struct stat& st, const std::string& file)
{
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);
    std::vector<std::uint8_t> header(
        static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, TableHeaderBytes)));
    const std::optional<std::size_t> got = system::readFully(fd, header.data(), header.size());
    if (!got)
        return "it cannot be read to make sure it is not a table: " + errnoReason(errno);
    const std::span<const std::uint8_t> bytes(header.data(), *got);
    for (const data::FormatHint hint : {data::FormatHint::Dbase, data::FormatHint::Paradox}) {
        try {
            data::describeTableBytes(bytes, fileSize, file, hint);
            return "it is a table";
        } catch (const data::EngineError& error) {
            if (hint == data::FormatHint::Paradox && error.status() == data::Status::NotATable)
                return "it is an index of a table";
        }
    }
    switch (data::formatHintFor(file)) {
    case data::FormatHint::Dbase:
        return "it is named as a dBase table (.DBF)";
    case data::FormatHint::Paradox:
        return "it is named as a Paradox table (.DB)";
    case data::FormatHint::None:
        break;
    }
    return std::nullopt;
}

// The target of a save and the folder its temporary file goes into.
struct Resolved
{
    TargetInfo info;
    std::string folder;
    std::string name;
    /// A symbolic link that is replaced itself, never followed (a save into an OutputFolder).
    bool link = false;
};

// The checks of a regular file that a save would replace, on the file opened without
// following a link: the descriptor must still show the file st describes.
void inspectOpened(Resolved& r, const system::UniqueFd& fd, const struct stat& st,
                   const std::string& file)
{
    const auto refuse = [&r](std::string reason) {
        r.info.kind = Target::Refused;
        r.info.reason = std::move(reason);
    };
    if (!fd.valid())
        return refuse("it cannot be read to make sure it is not a table: " + errnoReason(errno));
    struct stat opened
    {
    };
    if (::fstat(fd.get(), &opened) != 0)
        return refuse("it cannot be read to make sure it is not a table: " + errnoReason(errno));
    if (!S_ISREG(opened.st_mode) || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)
        return refuse("it changed while it was looked at");
    if (auto table = contentReason(fd.get(), opened, file))
        return refuse(std::move(*table));
    // The write bits themselves, not access(): the superuser may write anything.
    if ((opened.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return refuse("it is read-only");
    r.info.kind = Target::RegularFile;
    r.info.id = system::identityOf(opened);
    r.info.mode = opened.st_mode;
    r.info.owner = opened.st_uid;
    r.info.group = opened.st_gid;
}

Resolved resolve(const std::string& path)
{
    Resolved r;
    const auto refuse = [&r](std::string reason) {
        r.info.kind = Target::Refused;
        r.info.reason = std::move(reason);
        return r;
    };
    if (path.empty())
        return refuse("no file name was given");
    if (system::hasNul(path))
        return refuse("the name holds a NUL byte");

    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return refuse(errnoReason(errno));
        system::PathParts parts = system::splitPath(path);
        if (parts.name.empty() || parts.name == "." || parts.name == "..")
            return refuse("no file name was given");
        r.info.kind = Target::Missing;
        r.info.file = path;
        r.folder = std::move(parts.folder);
        r.name = std::move(parts.name);
        return r;
    }

    std::string file = path;
    if (S_ISLNK(st.st_mode)) {
        const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                               &std::free);
        if (!real) {
            if (errno == ELOOP)
                return refuse("it is a symbolic link that loops");
            if (errno == ENOENT)
                return refuse("it is a symbolic link that leads nowhere");
            return refuse(errnoReason(errno));
        }
        file = real.get();
        if (::lstat(file.c_str(), &st) != 0)
            return refuse(errnoReason(errno));
    }
    r.info.file = file;
    if (!S_ISREG(st.st_mode))
        return refuse(kindReason(st.st_mode));
    if (auto companion = companionReason(system::upperExtension(file)))
        return refuse(std::move(*companion));

    // Opened without blocking and without following a link swapped in meanwhile.
    const system::UniqueFd fd(
        ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW));
    inspectOpened(r, fd, st, file);
    if (r.info.kind == Target::Refused)
        return r;
    system::PathParts parts = system::splitPath(file);
    r.folder = std::move(parts.folder);
    r.name = std::move(parts.name);
    return r;
}

bool isPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           !system::hasNul(name);
}

// The target of a save by name into a folder held open: a symbolic link there is what the
// save replaces, never where it leads.
Resolved resolveIn(int dir, const std::string& folder, const std::string& name)
{
    Resolved r;
    r.folder = folder;
    r.name = name;
    r.info.file = system::joinPath(folder, name);
    const auto refuse = [&r](std::string reason) {
        r.info.kind = Target::Refused;
        r.info.reason = std::move(reason);
        return r;
    };
    if (!isPlainName(name))
        return refuse("it is not a name in the folder");
    struct stat st
    {
    };
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return refuse(errnoReason(errno));
        r.info.kind = Target::Missing;
        return r;
    }
    if (S_ISLNK(st.st_mode)) {
        r.link = true;
        r.info.kind = Target::RegularFile;
        r.info.id = system::identityOf(st);
        r.info.mode = st.st_mode;
        return r;
    }
    if (!S_ISREG(st.st_mode))
        return refuse(kindReason(st.st_mode));
    if (auto companion = companionReason(system::upperExtension(name)))
        return refuse(std::move(*companion));
    const system::UniqueFd fd(
        ::openat(dir, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW));
    inspectOpened(r, fd, st, r.info.file);
    return r;
}

std::string folderReason(int error)
{
    if (error == ENOENT)
        return "its folder does not exist";
    return errnoReason(error);
}

// The folder a file is written into, held open so that the temporary file, the rename and
// the sync all act on the same folder.
class Folder
{
public:
    /// Throws FileError for path when the folder cannot be opened.
    Folder(const std::string& folder, const std::string& path)
    {
        m_fd = system::UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!m_fd.valid() && errno == EACCES) {
            // A folder that may be written but not listed: it can still take the file, but
            // cannot be synced.
            m_fd = system::UniqueFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            m_canSync = false;
        }
        if (!m_fd.valid())
            throw cannotCreate(path, folderReason(errno));
    }

    /// The folder another descriptor holds open, with a descriptor of its own.
    Folder(int fd, const std::string& path) : m_fd(::fcntl(fd, F_DUPFD_CLOEXEC, 0))
    {
        if (!m_fd.valid())
            throw cannotCreate(path, errnoReason(errno));
    }

    int get() const { return m_fd.get(); }

    /// Some file systems count their limit in bytes of UTF-8 while they hold 255 characters
    /// of another encoding: 255 bytes fit them all.
    long nameMax() const
    {
        const long max = ::fpathconf(m_fd.get(), _PC_NAME_MAX);
        return max > 0 ? std::min(max, DefaultNameMax) : DefaultNameMax;
    }

    /// Makes the new name durable; a file system that cannot sync folders is no failure.
    void sync(const std::string& path) const
    {
        if (m_canSync && ::fsync(m_fd.get()) != 0 && errno == EIO)
            throw cannotCreate(path, "its folder could not be synced: " + errnoReason(EIO));
    }

private:
    system::UniqueFd m_fd;
    bool m_canSync = true;
};

constexpr std::size_t RandomChars = 8;

// "." + the target's name, cut to fit, + "." + random letters: hidden, recognisable, and
// never longer than the longest name the folder takes.
std::string temporaryName(const std::string& target, long nameMax)
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char Letters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    const auto limit = static_cast<std::size_t>(std::max(nameMax, 2L + long{RandomChars}));
    const std::size_t room = limit - 2 - RandomChars;
    std::size_t keep = std::min(room, target.size());
    if (keep < target.size()) {
        // Never cut a UTF-8 character in two, in case the file system checks names.
        std::size_t back = 0;
        while (keep > 0 && back < 4 &&
               (static_cast<unsigned char>(target[keep]) & 0xC0U) == 0x80U) {
            --keep;
            ++back;
        }
    }
    std::string name = "." + target.substr(0, keep) + ".";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof Letters - 2);
    for (std::size_t i = 0; i < RandomChars; ++i)
        name += Letters[pick(random)];
    return name;
}

// Signals wait while a temporary file is created and recorded: one that stopped the program
// in between would leave a file that its handler does not know of.
class SignalsHeld
{
public:
    SignalsHeld()
    {
        sigset_t all;
        sigfillset(&all);
        m_held = ::pthread_sigmask(SIG_BLOCK, &all, &m_before) == 0;
    }
    ~SignalsHeld()
    {
        if (m_held)
            ::pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t m_before{};
    bool m_held = false;
};

// A temporary file beside the target, removed again unless it was published.
class TemporaryFile
{
public:
    TemporaryFile(const Folder& folder, const std::string& target, const std::string& path)
        : m_folder(folder), m_path(path)
    {
        const long nameMax = folder.nameMax();
        for (int attempt = 0; attempt < 64; ++attempt) {
            std::string name = temporaryName(target, nameMax);
            int error = 0;
            {
                const SignalsHeld held;
                m_fd = system::UniqueFd(
                    ::openat(folder.get(), name.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
                if (m_fd.valid()) {
                    m_name = std::move(name);
                    m_record.record(folder.get(), m_name);
                } else {
                    error = errno;
                }
            }
            if (m_fd.valid())
                return;
            if (error != EEXIST)
                throw cannotCreate(path, folderReason(error));
        }
        throw cannotCreate(path, "no free name for a temporary file was found");
    }
    ~TemporaryFile()
    {
        m_fd.reset();
        if (!m_name.empty())
            ::unlinkat(m_folder.get(), m_name.c_str(), 0);
        m_record.forget();
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& name() const { return m_name; }

    void write(std::string_view data)
    {
        if (const int error = system::writeFully(m_fd.get(), data))
            throw cannotCreate(m_path, errnoReason(error));
    }

    /// Gives the new file the permission bits, owner and group of the one it replaces.
    void keepAttributesOf(const TargetInfo& old)
    {
        struct stat own
        {
        };
        if (::fstat(m_fd.get(), &own) != 0)
            throw cannotCreate(m_path, errnoReason(errno));
        bool ownerKept = own.st_uid == old.owner && own.st_gid == old.group;
        if (!ownerKept) {
            ownerKept = ::fchown(m_fd.get(), old.owner, old.group) == 0 ||
                        (own.st_uid == old.owner &&
                         ::fchown(m_fd.get(), static_cast<uid_t>(-1), old.group) == 0);
        }
        // Set-user and set-group bits belong to the old owner: never hand them to another.
        mode_t mode = old.mode & 07777;
        if (!ownerKept)
            mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
        // File systems without permission bits refuse; what they can keep, they keep.
        ::fchmod(m_fd.get(), mode);
    }

    /// The content reaches the disk before the name does.
    void sync()
    {
        if (::fsync(m_fd.get()) != 0 && errno != EINVAL)
            throw cannotCreate(m_path, errnoReason(errno));
    }

    void finish()
    {
        sync();
        if (!m_fd.close())
            throw cannotCreate(m_path, errnoReason(errno));
    }

    /// After the rename: fsync has reported every write error a close could.
    void closePublished() { m_fd.reset(); }

    /// The temporary file now has the target's name: it is no longer ours to remove.
    void published()
    {
        m_name.clear();
        m_record.forget();
    }

private:
    const Folder& m_folder;
    std::string m_path;
    system::UniqueFd m_fd;
    std::string m_name;
    // Where a signal that stops the program finds the file to remove it.
    TemporaryRecord m_record;
};

bool noReplaceUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

bool hardLinksUnsupported(int error)
{
    return error == EPERM || error == ENOTSUP || error == EMLINK;
}

bool sameFile(const struct stat& st, const Resolved& target)
{
    return (target.link ? S_ISLNK(st.st_mode) : S_ISREG(st.st_mode)) &&
           system::identityOf(st).sameFile(target.info.id);
}

enum class Published
{
    Done,
    Changed, ///< the target is no longer what was inspected: look again
};

Published publishReplacing(const Resolved& target, const Folder& folder, TemporaryFile& temporary,
                           const std::string& path)
{
    const int dir = folder.get();
    if (target.info.kind == Target::RegularFile) {
        struct stat now
        {
        };
        if (::fstatat(dir, target.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            !sameFile(now, target))
            return Published::Changed;
        if (::renameat(dir, temporary.name().c_str(), dir, target.name.c_str()) != 0)
            throw cannotCreate(path, errnoReason(errno));
        temporary.published();
        return Published::Done;
    }
    // Nothing had the name: whatever took it meanwhile must be looked at first.
    if (::renameat2(dir, temporary.name().c_str(), dir, target.name.c_str(), RENAME_NOREPLACE) ==
        0) {
        temporary.published();
        return Published::Done;
    }
    if (errno == EEXIST)
        return Published::Changed;
    if (!noReplaceUnsupported(errno))
        throw cannotCreate(path, errnoReason(errno));
    // The link takes the name; the temporary name goes with the temporary file.
    if (::linkat(dir, temporary.name().c_str(), dir, target.name.c_str(), 0) == 0)
        return Published::Done;
    if (errno == EEXIST)
        return Published::Changed;
    if (!hardLinksUnsupported(errno))
        throw cannotCreate(path, errnoReason(errno));
    // Neither an exclusive rename nor hard links: a plain rename, as exclusive as it gets.
    if (::renameat(dir, temporary.name().c_str(), dir, target.name.c_str()) != 0)
        throw cannotCreate(path, errnoReason(errno));
    temporary.published();
    return Published::Done;
}

// The last way to a new file where neither an exclusive rename nor a hard link exist: the
// file itself, created exclusively, written, and removed again on any failure.
NewFile writeExclusively(const Folder& folder, const std::string& name, std::string_view data,
                         const std::string& path)
{
    system::UniqueFd fd(::openat(folder.get(), name.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!fd.valid()) {
        if (errno == EEXIST)
            return NewFile::Exists;
        throw cannotCreate(path, folderReason(errno));
    }
    int error = system::writeFully(fd.get(), data);
    if (error == 0 && ::fsync(fd.get()) != 0 && errno != EINVAL)
        error = errno;
    if (!fd.close() && error == 0)
        error = errno;
    if (error != 0) {
        ::unlinkat(folder.get(), name.c_str(), 0);
        throw cannotCreate(path, errnoReason(error));
    }
    folder.sync(path);
    return NewFile::Written;
}

} // namespace

FileError cannotCreate(const std::string& path, const std::string& reason)
{
    std::string message = "Cannot create file " + shownPath(path);
    if (!reason.empty())
        message += ": " + reason;
    return FileError(message);
}

TargetInfo inspectTarget(const std::string& path)
{
    return resolve(path).info;
}

namespace {

Resolved refusedThrown(Resolved target, const std::string& path)
{
    if (target.info.kind == Target::Refused)
        throw cannotCreate(path, target.info.reason);
    return target;
}

Resolved resolveForWriting(const std::string& path)
{
    return refusedThrown(resolve(path), path);
}

// Output is gathered into pieces of this size before it goes to the file.
constexpr std::size_t WriteBufferBytes = 64 * 1024;

} // namespace

struct ReplacingFile::State
{
    State(const std::string& path_, Resolved target_)
        : path(path_), target(std::move(target_)), folder(target.folder, path),
          temporary(folder, target.name, path)
    {
    }
    // A save by name into a folder another descriptor holds open.
    State(int folderFd, const std::string& folderPath, const std::string& name)
        : path(system::joinPath(folderPath, name)),
          target(refusedThrown(resolveIn(folderFd, folderPath, name), path)),
          folder(folderFd, path), temporary(folder, name, path), inFolder(true)
    {
    }

    /// What has the target's name now.
    Resolved lookAgain() const
    {
        if (inFolder)
            return refusedThrown(resolveIn(folder.get(), target.folder, target.name), path);
        return resolveForWriting(path);
    }

    void flush()
    {
        temporary.write(buffer);
        buffer.clear();
    }

    // Any failure sticks: what is in the temporary file is no longer the whole output.
    template <typename Step>
    void guarded(Step step)
    {
        if (!failure.empty())
            throw FileError(failure);
        try {
            step();
        } catch (const FileError& error) {
            failure = error.what();
            throw;
        }
    }

    std::string path;
    Resolved target;
    Folder folder;
    TemporaryFile temporary;
    bool inFolder = false;
    std::string buffer;
    std::string failure;
    bool committed = false;
};

ReplacingFile::ReplacingFile(const std::string& path)
    : m_state(std::make_unique<State>(path, resolveForWriting(path)))
{
    m_state->buffer.reserve(WriteBufferBytes);
}

ReplacingFile::ReplacingFile(const OutputFolder& folder, const std::string& name)
    : m_state(std::make_unique<State>(folder.m_fd, folder.path(), name))
{
    m_state->buffer.reserve(WriteBufferBytes);
}

ReplacingFile::~ReplacingFile() = default;
ReplacingFile::ReplacingFile(ReplacingFile&&) noexcept = default;
ReplacingFile& ReplacingFile::operator=(ReplacingFile&&) noexcept = default;

void ReplacingFile::write(std::string_view data)
{
    State& s = *m_state;
    if (s.committed)
        throw std::logic_error("ReplacingFile::write after commit");
    s.guarded([&s, data] {
        if (s.buffer.size() + data.size() > WriteBufferBytes)
            s.flush();
        if (data.size() >= WriteBufferBytes)
            s.temporary.write(data);
        else
            s.buffer.append(data);
    });
}

void ReplacingFile::commit()
{
    State& s = *m_state;
    if (s.committed)
        throw std::logic_error("ReplacingFile::commit called twice");
    s.guarded([&s] {
        s.flush();
        // Looked at again: what has the name now is what the rename replaces.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const Resolved now = s.lookAgain();
            if (now.folder != s.target.folder)
                throw cannotCreate(s.path, "it changed while it was written");
            // A link that is replaced has no permissions to hand on.
            if (now.info.kind == Target::RegularFile && !now.link)
                s.temporary.keepAttributesOf(now.info);
            s.temporary.sync();
            if (publishReplacing(now, s.folder, s.temporary, s.path) == Published::Done) {
                s.temporary.closePublished();
                s.committed = true;
                s.folder.sync(s.path);
                return;
            }
        }
        throw cannotCreate(s.path, "it kept changing while it was written");
    });
}

OutputFolder::OutputFolder(const std::string& path) : m_path(path)
{
    if (system::hasNul(path))
        throw cannotCreate(path, "the name holds a NUL byte");
    m_fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        throw cannotCreate(path, errno == ENOTDIR ? "it is not a folder" : folderReason(errno));
}

OutputFolder::~OutputFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string OutputFolder::pathOf(const std::string& name) const
{
    return system::joinPath(m_path, name);
}

FolderEntry OutputFolder::look(const std::string& name, std::size_t limit) const
{
    FolderEntry entry;
    const auto other = [&entry](std::string reason) {
        entry.kind = FolderEntry::Kind::Other;
        entry.reason = std::move(reason);
        return entry;
    };
    if (!isPlainName(name))
        return other("it is not a name in the folder");
    struct stat st
    {
    };
    if (::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? entry : other(errnoReason(errno));
    if (S_ISLNK(st.st_mode)) {
        entry.kind = FolderEntry::Kind::SymbolicLink;
        return entry;
    }
    if (!S_ISREG(st.st_mode))
        return other(kindReason(st.st_mode));
    const system::UniqueFd fd(
        ::openat(m_fd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW));
    struct stat opened
    {
    };
    if (!fd.valid() || ::fstat(fd.get(), &opened) != 0)
        return other("it cannot be read: " + errnoReason(errno));
    if (!S_ISREG(opened.st_mode))
        return other(kindReason(opened.st_mode));
    entry.kind = FolderEntry::Kind::RegularFile;
    entry.size = static_cast<std::uint64_t>(opened.st_size);
    if (entry.size > limit)
        return entry;
    entry.bytes.resize(static_cast<std::size_t>(entry.size));
    const std::optional<std::size_t> got =
        system::readFully(fd.get(), entry.bytes.data(), entry.bytes.size());
    if (!got)
        return other("it cannot be read: " + errnoReason(errno));
    entry.bytes.resize(*got);
    return entry;
}

ReplacingFile OutputFolder::replace(const std::string& name) const
{
    return ReplacingFile(*this, name);
}

std::unique_ptr<OutputFolder> OutputFolder::subfolder(const std::string& name) const
{
    const std::string path = pathOf(name);
    if (!isPlainName(name))
        throw cannotCreate(path, "it is not a folder name the output may use");
    if (::mkdirat(m_fd, name.c_str(), 0777) != 0 && errno != EEXIST)
        throw cannotCreate(path, folderReason(errno));
    const int fd = ::openat(m_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw cannotCreate(path, errno == ELOOP || errno == ENOTDIR
                                     ? std::string("it is a symbolic link or no folder, which "
                                                   "tabledoc never writes into")
                                     : folderReason(errno));
    return std::unique_ptr<OutputFolder>(new OutputFolder(path, fd));
}

void writeReplacing(const std::string& path, std::string_view data)
{
    ReplacingFile file(path);
    file.write(data);
    file.commit();
}

NewFile writeNew(const std::string& path, std::string_view data)
{
    if (path.empty())
        throw cannotCreate(path, "no file name was given");
    if (system::hasNul(path))
        throw cannotCreate(path, "the name holds a NUL byte");
    struct stat st
    {
    };
    // lstat: a dangling symbolic link is a name in use too.
    if (::lstat(path.c_str(), &st) == 0)
        return NewFile::Exists;
    if (errno != ENOENT)
        throw cannotCreate(path, errnoReason(errno));
    const system::PathParts parts = system::splitPath(path);
    if (parts.name.empty() || parts.name == "." || parts.name == "..")
        throw cannotCreate(path, "no file name was given");

    const Folder folder(parts.folder, path);
    const int dir = folder.get();
    TemporaryFile temporary(folder, parts.name, path);
    temporary.write(data);
    temporary.finish();

    // Publishing must fail, not overwrite, when the name was taken meanwhile.
    if (::renameat2(dir, temporary.name().c_str(), dir, parts.name.c_str(), RENAME_NOREPLACE) ==
        0) {
        temporary.published();
        folder.sync(path);
        return NewFile::Written;
    }
    if (errno == EEXIST)
        return NewFile::Exists;
    if (!noReplaceUnsupported(errno))
        throw cannotCreate(path, errnoReason(errno));

    // A file system without the no-replace rename: a hard link is just as exclusive.
    if (::linkat(dir, temporary.name().c_str(), dir, parts.name.c_str(), 0) == 0) {
        folder.sync(path);
        return NewFile::Written;
    }
    if (errno == EEXIST)
        return NewFile::Exists;
    if (!hardLinksUnsupported(errno))
        throw cannotCreate(path, errnoReason(errno));
    return writeExclusively(folder, parts.name, data, path);
}

} // namespace tabledoc::files

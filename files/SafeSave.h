// Writing whole files so that no save leaves a half-written or lost file behind, and never
// over a table, one of its companion files, or anything that is not a regular file.
#pragma once

#include "FileError.h"
#include "FileStatus.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tabledoc::files {

/// What a save to a path would meet. Paths are the system's bytes and are never re-encoded.
enum class Target
{
    Missing,     ///< nothing has that name: a save creates the file
    RegularFile, ///< a regular file (links followed) that a save may replace
    Refused,     ///< something no save may replace; TargetInfo::reason says why
};

struct TargetInfo
{
    Target kind = Target::Missing;
    /// Refused: why, in plain words ("it is a table", "it is a FIFO (named pipe)").
    std::string reason;
    /// The file a save writes: the path itself, or where its symbolic links lead.
    std::string file;
    /// RegularFile: the file a save would replace, as it was when looked at.
    system::FileIdentity id;
    /// RegularFile: its type and permission bits, owner and group, which a save keeps.
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

/// Looks at what a save to path would replace, without changing anything. Refused are: a
/// folder, FIFO, socket or device; a symbolic link that loops or leads nowhere; a file
/// without any write permission bit (read-only, also for the superuser); a table the engine
/// recognises by its content, a file named as a table (.DBF, .DB), and a companion file of a
/// table named as one (memo .DBT .FPT .SMT .MB; index .MDX .CDX .NDX .NTX .PX .Xnn .Ynn .XGn
/// .YGn). Never throws for what it finds; throws std::bad_alloc at most.
TargetInfo inspectTarget(const std::string& path);

/// "Cannot create file <path>", then ": <reason>" when there is one.
FileError cannotCreate(const std::string& path, const std::string& reason = {});

/// Writes data as the whole new content of the file at path, creating it or replacing it in
/// one step: a temporary file beside the target, written, synced and renamed over it, then
/// the folder synced. A symbolic link to a regular file is followed and the file it leads to
/// is replaced; the link stays. The replaced file keeps its permission bits, and its owner
/// and group where this process may set them. What inspectTarget refuses is refused. On any
/// failure an existing file stays as it was and no temporary file is left. Throws FileError
/// "Cannot create file <path>: <reason>".
void writeReplacing(const std::string& path, std::string_view data);

/// A file written in pieces and put in place whole, as writeReplacing puts one piece: for
/// output that is made as it goes, so that it is never held whole in memory nor seen half
/// written. The target is looked at when the object is made and again by commit(), which
/// applies every rule of writeReplacing. Until commit() the old file does not change; an
/// object that goes without a commit, or after a failure, leaves the old file as it was and
/// no temporary file.
class OutputFolder;

class ReplacingFile
{
public:
    /// Throws FileError "Cannot create file <path>: <reason>" for a target that
    /// inspectTarget refuses and when no temporary file can be made beside it.
    explicit ReplacingFile(const std::string& path);
    ~ReplacingFile();
    ReplacingFile(ReplacingFile&&) noexcept;
    ReplacingFile& operator=(ReplacingFile&&) noexcept;

    /// Appends data. Throws FileError; after a failure nothing can be committed.
    void write(std::string_view data);

    /// Syncs the written file and renames it over the target, then syncs the folder. Throws
    /// FileError, and then the old file stays as it was; std::logic_error when called twice.
    void commit();

private:
    friend class OutputFolder;
    ReplacingFile(const OutputFolder& folder, const std::string& name);

    struct State;
    std::unique_ptr<State> m_state;
};

/// What has a name in an OutputFolder, looked at without following a link.
struct FolderEntry
{
    enum class Kind
    {
        Missing,
        RegularFile,
        SymbolicLink,
        Other, ///< a folder, a FIFO, ...; or something that cannot be looked at: reason says
    };
    Kind kind = Kind::Missing;
    std::string reason;     ///< Other: why it is not a regular file, in plain words
    std::uint64_t size = 0; ///< RegularFile: its size
    std::string bytes;      ///< RegularFile: its bytes, unless it has more than asked for
};

/// A folder that files are written into by name, held open from the start: no symbolic link
/// in it is ever followed, so that nothing written into it lands outside it, and a folder
/// swapped for another meanwhile is not written into.
class OutputFolder
{
public:
    /// Opens the folder at path. Throws FileError "Cannot create file <path>: <reason>".
    explicit OutputFolder(const std::string& path);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    const std::string& path() const { return m_path; }
    /// The path of a name in the folder, as messages show it.
    std::string pathOf(const std::string& name) const;

    /// What has the name now, with the content of a regular file of at most limit bytes.
    /// Never throws but std::bad_alloc.
    FolderEntry look(const std::string& name, std::size_t limit) const;

    /// A file written under name and put in place whole, as ReplacingFile(path) does, with
    /// every rule of writeReplacing but one: a symbolic link with the name is replaced itself,
    /// never followed. Throws FileError "Cannot create file <folder>/<name>: <reason>".
    ReplacingFile replace(const std::string& name) const;

    /// The folder name inside this one, made when it is missing and held open as this one is;
    /// a symbolic link with the name is never followed. Throws FileError "Cannot create file
    /// <folder>/<name>: <reason>".
    std::unique_ptr<OutputFolder> subfolder(const std::string& name) const;

private:
    friend class ReplacingFile;
    OutputFolder(std::string path, int fd) : m_path(std::move(path)), m_fd(fd) {}

    std::string m_path;
    int m_fd = -1;
};

enum class NewFile
{
    Written,
    Exists, ///< something already has that name; nothing was written
};

/// Writes data to a new file at path, never over anything that has the name, even something
/// that appears while the data is written; a dangling symbolic link counts as taken. Throws
/// FileError "Cannot create file <path>: <reason>".
NewFile writeNew(const std::string& path, std::string_view data);

} // namespace tabledoc::files

// Reading the work-area file and writing whole files so that no save leaves a half-written
// or lost file behind, nor replaces a table or anything but a regular file. Paths are the
// system's bytes and are never re-encoded.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::ui {

/// A file that could not be read or written; the text names the file as it was given and,
/// where known, says why.
class FileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// What a save to a path would meet.
enum class Target
{
    Missing,     ///< nothing has that name: a save creates the file
    RegularFile, ///< a regular file (links followed) that a save may replace
    Refused,     ///< something no save may replace; TargetInfo::reason says why
};

/// Which file a path leads to, so that two paths can be told to name the same file.
struct FileId
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};

struct TargetInfo
{
    Target kind = Target::Missing;
    std::string reason; ///< Refused: why, in plain words ("it is a table")
    FileId id;          ///< RegularFile: the file a save would replace
};

/// Looks at what a save to path would replace, without changing anything. Refused are a
/// folder, FIFO, socket or device, a link that leads nowhere or loops, a file without any
/// write permission bit, and a file named as a table or one of its companion files.
TargetInfo inspectTarget(const std::string& path);

/// Writes data as the whole new content of the file at path, creating it or replacing it in
/// one step; a link is followed and the file it leads to replaced, keeping its permission
/// bits. What inspectTarget refuses is refused. Throws FileError "Cannot create file <path>",
/// followed by ": <reason>" where there is one.
void writeReplacing(const std::string& path, std::string_view data);

enum class NewFile
{
    Written,
    Exists, ///< something already has that name; nothing was written
};

/// Writes data to a new file at path, never over an existing one, even one that appears
/// while the data is written. Throws FileError as writeReplacing does.
NewFile writeNew(const std::string& path, std::string_view data);

/// The lines of the text: a line ends at CR, LF or CR LF; a final line end starts no further
/// line; a leading UTF-8 byte-order mark is dropped. Each line is kept as its bytes.
std::vector<std::string> splitLines(std::string_view text);

/// The lines of the work-area file at path as UTF-8 (text that is not UTF-8 is read as
/// Windows-1252); nothing when nothing has that name. Only a regular file is read, opened
/// without blocking. Throws FileError "Cannot read file <path>: <reason>".
std::optional<std::vector<std::string>> readWorkArea(const std::string& path);
inline constexpr std::size_t MaxWorkAreaBytes = 64 * 1024;

/// Stores line and CR LF as the whole work-area file, as writeReplacing does.
void writeWorkArea(const std::string& path, std::string_view line);

} // namespace tabledoc::ui

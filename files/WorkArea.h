// The work-area file, "InitDir.INI": the folder the Open dialog starts in, on its first line.
#pragma once

#include "FileError.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::files {

/// The bare name: the file is read from and written to the current folder of the moment.
inline constexpr const char* WorkAreaFileName = "InitDir.INI";

/// Only the first line counts; a huge file is not read whole for it.
inline constexpr std::size_t MaxWorkAreaBytes = 64 * 1024;

/// The lines of text: a line ends at CR, LF or CR LF; a final line end starts no further
/// line. A leading UTF-8 byte-order mark, which some editors write, is dropped. The bytes of
/// each line are kept as they are.
std::vector<std::string> splitLines(std::string_view text);

/// The lines of the work-area file at path, as UTF-8 text: a file that is not valid UTF-8
/// was written on the old single-byte platform and is read as Windows-1252. At most its first
/// MaxWorkAreaBytes are read. std::nullopt when nothing has that name (the file is absent,
/// which is no error; a symbolic link that leads nowhere counts as absent too). Only a
/// regular file is read: it is opened without blocking and checked before any byte is read,
/// so a FIFO or a device never stops the program. Throws FileError "Cannot read file
/// <path>: <reason>" for a folder, FIFO, socket or device, a file that cannot be opened or
/// read, and a file with NUL bytes (not text).
std::optional<std::vector<std::string>> readWorkArea(const std::string& path);

/// Stores line as the whole work-area file: the line and CR LF, as UTF-8, replaced in one
/// step as writeReplacing does. A line with a CR or LF in it is refused, since it would come
/// back as two. Throws FileError "Cannot create file <path>: <reason>".
void writeWorkArea(const std::string& path, std::string_view line);

} // namespace tabledoc::files

// Reading the work-area file and writing whole files so that no save leaves a half-written
// or lost file behind.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <string>

namespace tabledoc::ui {

/// A file that could not be read or written; the text names the file as it was given.
class FileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The lines of text: a line ends at CR, LF or CR LF; a final line end starts no further line.
/// The text is UTF-8; a leading byte-order mark, which some editors write, is dropped.
QStringList splitLines(const QByteArray& text);

/// The lines of the file at path (at most its first MaxLineFileBytes). Throws FileError.
QStringList readLines(const QString& path);
inline constexpr qint64 MaxLineFileBytes = 64 * 1024;

/// Writes data as the whole new content of the file at path, creating it or replacing it
/// in one step; on any failure an existing file stays as it was. A file without any write
/// permission counts as read-only, also for the superuser. Throws FileError
/// "Cannot create file <path>".
void writeReplacing(const QString& path, const QByteArray& data);

enum class NewFile
{
    Written,
    Exists, ///< something already has that name; nothing was written
};

/// Writes data to a new file at path, never over an existing one, even one that appears
/// while the data is written. Throws FileError "Cannot create file <path>".
NewFile writeNew(const QString& path, const QByteArray& data);

} // namespace tabledoc::ui

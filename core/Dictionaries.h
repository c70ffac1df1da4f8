// The one road from a dictionary file to its update and its check, which the window and the
// command line both take: the file read safely, the tables of its pages read through the
// engine with the caller's passwords.
#pragma once

#include "Dictionary.h"
#include "DictionaryUpdate.h"
#include "Passwords.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace tabledoc::core {

/// The largest dictionary read: a thousand pages of 255 fields are 65 MB.
inline constexpr std::size_t MaxDictionaryBytes = std::size_t{1} << 30;

/// A dictionary file that cannot be read; what() is the reason in plain words, without the
/// path: "no such file or directory", "it is a folder".
class DictionaryFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// Which file, and which version of it: what tells that a file changed since it was read.
struct FileStamp
{
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

/// The file at path as it stands now; nothing when it cannot be looked at.
std::optional<FileStamp> stampOf(const std::string& path);

/// The bytes of the dictionary file at path: a regular file (a FIFO or a device is never
/// opened), at most MaxDictionaryBytes. stamp, when given, is set to the file read. Throws
/// DictionaryFileError.
std::string readDictionaryBytes(const std::string& path, FileStamp* stamp = nullptr);

/// The dictionary file at path, read. Throws DictionaryFileError.
doc::Dictionary readDictionaryFile(const std::string& path, FileStamp* stamp = nullptr);

/// Reads the table a page names through the engine, asking passwords through passwords, which
/// must outlive the reader. The path is the page's, as it shows it: a relative one is taken
/// from the current folder, as the command that documented it took it.
doc::TableReader engineTableReader(data::PasswordKeeper& passwords);

} // namespace tabledoc::core

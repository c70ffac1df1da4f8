// A saved dictionary as a file: read safely, whatever the name turns out to be, and written
// back by an update only while no one else has written it since.
#pragma once

#include "Descriptor.h"
#include "Dictionary.h"
#include "FileStatus.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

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

/// A dictionary file opened for reading, and what it was when it was opened.
struct OpenedDictionary
{
    system::UniqueFd fd;
    struct stat status
    {
    };
};

/// The dictionary file at path opened for reading: a regular file, looked at before it is
/// opened (a FIFO or a device is never opened) and again once it is. Throws
/// DictionaryFileError.
OpenedDictionary openDictionaryFile(const std::string& path);

/// The bytes of the dictionary file at path: a regular file (a FIFO or a device is never
/// opened), at most MaxDictionaryBytes. identity, when given, is set to the file read. Throws
/// DictionaryFileError.
std::string readDictionaryBytes(const std::string& path, system::FileIdentity* identity = nullptr);

/// A dictionary file as it was read.
struct DictionaryFile
{
    std::string path; ///< as named, its bytes unchanged
    doc::Dictionary dictionary;
    system::FileIdentity identity; ///< the version of the file that was read
};

/// The dictionary file at path, read. Throws DictionaryFileError.
DictionaryFile readDictionaryFile(const std::string& path);

enum class Saved
{
    Written,
    ChangedMeanwhile, ///< someone wrote the file after it was read: nothing was written
};

/// Replaces the dictionary file with text in one step, unless the file changed since it was
/// read: the text someone saved meanwhile wins. Throws files::FileError.
Saved saveDictionary(const DictionaryFile& file, const std::string& text);

} // namespace tabledoc::core

#include "DictionaryFile.h"

#include "Descriptor.h"
#include "FileStatus.h"
#include "SafeSave.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabledoc::core {

namespace {

// The file's kind, for a dictionary named where a regular file should be.
std::string kindOf(mode_t mode)
{
    if (const char* kind = system::fileKindName(mode))
        return std::string("it is ") + kind + ", not a dictionary file";
    return "it is not a regular file";
}

} // namespace

OpenedDictionary openDictionaryFile(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        throw DictionaryFileError("no valid file name was given");
    // Looked at before it is opened: opening a device can act on it.
    OpenedDictionary opened;
    struct stat& st = opened.status;
    if (::stat(path.c_str(), &st) != 0)
        throw DictionaryFileError(system::errnoText(errno));
    if (!S_ISREG(st.st_mode))
        throw DictionaryFileError(kindOf(st.st_mode));
    // Without blocking, in case a FIFO took the name since.
    opened.fd =
        system::UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!opened.fd.valid())
        throw DictionaryFileError(system::errnoText(errno));
    if (::fstat(opened.fd.get(), &st) != 0)
        throw DictionaryFileError(system::errnoText(errno));
    if (!S_ISREG(st.st_mode))
        throw DictionaryFileError(kindOf(st.st_mode));
    return opened;
}

std::string readDictionaryBytes(const std::string& path, system::FileIdentity* identity)
{
    OpenedDictionary opened = openDictionaryFile(path);
    const system::UniqueFd& fd = opened.fd;
    struct stat& st = opened.status;
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > MaxDictionaryBytes)
        throw DictionaryFileError("it is larger than the 1 GiB a dictionary may be");

    // Sized by the file as it stood, with a byte to spare that tells whether it grew since;
    // then read to its end, up to the limit.
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t got = 0;
    while (true) {
        const std::optional<std::size_t> n =
            system::readFully(fd.get(), bytes.data() + got, bytes.size() - got);
        if (!n)
            throw DictionaryFileError(system::errnoText(errno));
        got += *n;
        if (got < bytes.size())
            break;
        if (bytes.size() > MaxDictionaryBytes)
            throw DictionaryFileError("it is larger than the 1 GiB a dictionary may be");
        bytes.resize(std::min(MaxDictionaryBytes + 1, 2 * bytes.size()));
    }
    bytes.resize(got);
    if (identity) {
        if (::fstat(fd.get(), &st) != 0)
            throw DictionaryFileError(system::errnoText(errno));
        *identity = system::identityOf(st);
    }
    return bytes;
}

DictionaryFile readDictionaryFile(const std::string& path)
{
    DictionaryFile file;
    file.path = path;
    file.dictionary = doc::readDictionary(readDictionaryBytes(path, &file.identity));
    return file;
}

Saved saveDictionary(const DictionaryFile& file, const std::string& text)
{
    if (system::identityOf(file.path) != file.identity)
        return Saved::ChangedMeanwhile;
    files::writeReplacing(file.path, text);
    return Saved::Written;
}

} // namespace tabledoc::core

/*
 * Reads a dictionary file into memory, within a size limit, and makes the reader that fetches
 * tables through the engine. The path is checked first by name and then again through the open
 * descriptor, and the size, bytes and stamp are taken from that descriptor. Failures of the system
 * calls become DictionaryFileError with a reason in words; stampOf gives nothing instead.
 */
#include "Dictionaries.h"

#include "Documenting.h"
#include "TTable.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tabledoc::core {

namespace {

// Lowers the first letter, so that the reason can stand after other words: "Permission denied"
// becomes "permission denied".
std::string reasonOf(int error)
{
    std::string text = std::strerror(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

std::string kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "it is a folder, not a dictionary file";
    if (S_ISFIFO(mode))
        return "it is a FIFO (named pipe), not a dictionary file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a dictionary file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a dictionary file";
    return "it is not a regular file";
}

// Closes the file on every way out of the reading, the throws included; not copyable, since two
// owners would close the same number twice.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

FileStamp stampFrom(const struct stat& st)
{
    FileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.modifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return stamp;
}

} // namespace

// Follows symbolic links, as the open in readDictionaryBytes does, so that the stamps of both are
// of the link's target and can be compared.
std::optional<FileStamp> stampOf(const std::string& path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return stampFrom(st);
}

std::string readDictionaryBytes(const std::string& path, FileStamp* stamp)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        throw DictionaryFileError("no valid file name was given");
    // Looked at before it is opened: opening a device can act on it.
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        throw DictionaryFileError(reasonOf(errno));
    if (!S_ISREG(st.st_mode))
        throw DictionaryFileError(kindOf(st.st_mode));
    // Without blocking, in case a FIFO took the name since.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        throw DictionaryFileError(reasonOf(errno));
    // Fills st anew from the open file: the name may have come to mean another file since the
    // first look, and the size below must be that of the file being read.
    if (::fstat(fd.get(), &st) != 0)
        throw DictionaryFileError(reasonOf(errno));
    if (!S_ISREG(st.st_mode))
        throw DictionaryFileError(kindOf(st.st_mode));
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > MaxDictionaryBytes)
        throw DictionaryFileError("it is larger than the 1 GiB a dictionary may be");

    // Sized by the file as it stood, with a byte to spare that tells whether it grew since;
    // then read to its end, up to the limit.
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t got = 0;
    while (true) {
        // Room is made before reading: a read of zero bytes would return 0 and pass for the end of
        // the file. A full buffer of more than MaxDictionaryBytes proves the file too large.
        if (got == bytes.size()) {
            if (bytes.size() > MaxDictionaryBytes)
                throw DictionaryFileError("it is larger than the 1 GiB a dictionary may be");
            // A file seen with 10 bytes that has grown to 30 gets buffers of 11, 22 and 44 bytes;
            // the read after the 30th byte returns 0. The cap of one byte over the limit is enough
            // to tell a file that exceeds it.
            bytes.resize(std::min(MaxDictionaryBytes + 1, 2 * bytes.size()));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw DictionaryFileError(reasonOf(errno));
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    // Taken from the descriptor, not the path, so that a file put in its place under the same name
    // is not stamped by mistake.
    if (stamp) {
        if (::fstat(fd.get(), &st) != 0)
            throw DictionaryFileError(reasonOf(errno));
        *stamp = stampFrom(st);
    }
    return bytes;
}

doc::Dictionary readDictionaryFile(const std::string& path, FileStamp* stamp)
{
    return doc::readDictionary(readDictionaryBytes(path, stamp));
}

doc::TableReader engineTableReader(data::PasswordKeeper& passwords)
{
    // One table component for every page, as a run of the document command has.
    auto table = std::make_shared<data::TTable>();
    table->setPasswords(&passwords);
    // The lambda shares ownership of the component, which therefore lives as long as the reader or
    // a copy of it; the passwords are only pointed to.
    return [table](const std::string& path) {
        Documented documented = documentTableFile(*table, path);
        return doc::TableRead{std::move(documented.page), std::move(documented.error)};
    };
}

} // namespace tabledoc::core

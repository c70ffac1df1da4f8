#include "FileReading.h"

#include "Messages.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabledoc::data {

namespace {

std::string fileKindText(mode_t mode)
{
    if (const char* kind = system::fileKindName(mode))
        return std::string("is ") + kind + ", not a table file";
    return "is not a regular file";
}

} // namespace

// Opening without blocking and looking before reading refuses a FIFO or a device as safely
// as a stat first would: the FIFO's open does not wait, and the device is never read.
ReadOnlyFile::ReadOnlyFile(const std::string& path)
    : m_path(path), m_fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))
{
    if (!m_fd.valid()) {
        if (errno == ENOENT || errno == ENOTDIR)
            fail(Status::FileNotFound, path, "no such file");
        fail(Status::ReadFailed, path, std::string("cannot be opened: ") + std::strerror(errno));
    }
    struct stat st
    {
    };
    if (::fstat(m_fd.get(), &st) != 0)
        fail(Status::ReadFailed, path, std::string("cannot be examined: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        fail(Status::NotARegularFile, path, fileKindText(st.st_mode));
    if (st.st_size == 0)
        fail(Status::FileTooShort, path, "is empty");
    m_size = static_cast<std::uint64_t>(st.st_size);
    m_identity = system::identityOf(st);
}

std::size_t ReadOnlyFile::readAt(std::uint64_t offset, std::span<std::uint8_t> into) const
{
    const std::optional<std::size_t> done =
        system::readFullyAt(m_fd.get(), offset, into.data(), into.size());
    if (!done)
        fail(Status::ReadFailed, m_path, std::string("cannot be read: ") + std::strerror(errno));
    return *done;
}

} // namespace tabledoc::data

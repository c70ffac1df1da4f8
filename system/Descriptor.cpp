#include "Descriptor.h"

#include <cerrno>
#include <unistd.h>

namespace tabledoc::system {

namespace {

// The loop of the whole reads and writes: step(done) moves the bytes from done on, and is made
// again when a signal interrupts it, until count are done or a step moves none (the end of a
// file). The bytes done; nothing, with errno set, when a step fails.
template <class Step>
std::optional<std::size_t> untilDone(std::size_t count, Step step)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = step(done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

} // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other) {
        reset();
        m_fd = other.release();
    }
    return *this;
}

int UniqueFd::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void UniqueFd::reset()
{
    if (m_fd >= 0) {
        const int saved = errno;
        ::close(m_fd);
        errno = saved;
        m_fd = -1;
    }
}

bool UniqueFd::close()
{
    if (m_fd < 0)
        return true;
    // Linux releases the descriptor even when close reports an error: never retry it.
    return ::close(release()) == 0;
}

std::optional<std::size_t> readFully(int fd, void* into, std::size_t count)
{
    char* bytes = static_cast<char*>(into);
    return untilDone(count,
                     [&](std::size_t done) { return ::read(fd, bytes + done, count - done); });
}

std::optional<std::size_t> readFullyAt(int fd, std::uint64_t offset, void* into, std::size_t count)
{
    char* bytes = static_cast<char*>(into);
    return untilDone(count, [&](std::size_t done) {
        return ::pread(fd, bytes + done, count - done, static_cast<off_t>(offset + done));
    });
}

ssize_t readOnce(int fd, void* into, std::size_t count)
{
    ssize_t n = 0;
    do
        n = ::read(fd, into, count);
    while (n < 0 && errno == EINTR);
    return n;
}

int writeFully(int fd, std::string_view bytes)
{
    const std::optional<std::size_t> written = untilDone(bytes.size(), [&](std::size_t done) {
        return ::write(fd, bytes.data() + done, bytes.size() - done);
    });
    if (!written)
        return errno;
    return *written < bytes.size() ? ENOSPC : 0;
}

} // namespace tabledoc::system

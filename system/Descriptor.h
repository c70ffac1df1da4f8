// A file descriptor that closes itself, and the reads and writes every library makes through
// one: whole, and made again when a signal interrupts them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <sys/types.h>

namespace tabledoc::system {

class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();
    /// Closes, keeping errno as it was.
    void reset();
    /// Closes now and says whether the close succeeded; errno tells why not.
    bool close();

private:
    int m_fd = -1;
};

/// Reads count bytes into into, fewer only where the file ends. The bytes read; nothing, with
/// errno set, when a read fails.
std::optional<std::size_t> readFully(int fd, void* into, std::size_t count);

/// The same from offset on, the descriptor's position left as it is.
std::optional<std::size_t> readFullyAt(int fd, std::uint64_t offset, void* into, std::size_t count);

/// One read of at most count bytes: what read returns.
ssize_t readOnce(int fd, void* into, std::size_t count);

/// Writes all of bytes. 0, or the errno value of the write that failed (ENOSPC for one that
/// wrote nothing).
int writeFully(int fd, std::string_view bytes);

} // namespace tabledoc::system

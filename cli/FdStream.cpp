#include "FdStream.h"

#include "Descriptor.h"
#include "PasswordFile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tabledoc::cli {

FdOutBuf::FdOutBuf(int fd) : m_fd(fd), m_buffer(new char[BufferSize])
{
    setp(m_buffer.get(), m_buffer.get() + BufferSize);
}

FdOutBuf::~FdOutBuf()
{
    // A failure here can no longer be reported, so a caller who needs to know flushes first and
    // then asks error().
    if (m_fd >= 0)
        flushBuffer();
}

void FdOutBuf::detach()
{
    setp(m_buffer.get(), m_buffer.get() + BufferSize);
    m_fd = -1;
}

bool FdOutBuf::writeAll(const char* text, std::size_t count)
{
    if (m_error != 0)
        return false;
    if (m_fd < 0 && count > 0) {
        m_error = EBADF;
        return false;
    }
    m_error = system::writeFully(m_fd, std::string_view(text, count));
    return m_error == 0;
}

bool FdOutBuf::flushBuffer()
{
    const auto pending = static_cast<std::size_t>(pptr() - pbase());
    // Emptied before the write, so bytes of a failed write are dropped and never sent twice.
    setp(m_buffer.get(), m_buffer.get() + BufferSize);
    return writeAll(m_buffer.get(), pending);
}

FdOutBuf::int_type FdOutBuf::overflow(int_type c)
{
    if (!flushBuffer())
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize FdOutBuf::xsputn(const char* text, std::streamsize count)
{
    const auto size = static_cast<std::size_t>(count);
    const auto room = static_cast<std::size_t>(epptr() - pptr());
    if (size <= room) {
        std::memcpy(pptr(), text, size);
        pbump(static_cast<int>(size));
        return count;
    }
    // A large piece goes straight out rather than through the buffer.
    if (!flushBuffer() || !writeAll(text, size))
        return 0;
    return count;
}

int FdOutBuf::sync()
{
    return flushBuffer() ? 0 : -1;
}

FdInBuf::FdInBuf(int fd) : m_fd(fd), m_buffer(new char[BufferSize])
{
    setg(m_buffer.get(), m_buffer.get(), m_buffer.get());
}

FdInBuf::~FdInBuf()
{
    wipeBytes(m_buffer.get(), BufferSize);
}

FdInBuf::int_type FdInBuf::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    wipeBytes(m_buffer.get(), BufferSize);
    const ssize_t got = system::readOnce(m_fd, m_buffer.get(), BufferSize);
    if (got <= 0) {
        if (got < 0)
            m_error = errno;
        return traits_type::eof();
    }
    setg(m_buffer.get(), m_buffer.get(), m_buffer.get() + got);
    return traits_type::to_int_type(*gptr());
}

} // namespace tabledoc::cli

// Stream buffers over file descriptors, so that a write error is seen with its reason and
// nothing passes through a buffer the program does not own.
#pragma once

#include <memory>
#include <streambuf>

namespace tabledoc::cli {

/// Writes to fd in blocks of BufferSize; the descriptor stays the caller's.
class FdOutBuf : public std::streambuf
{
public:
    static constexpr std::size_t BufferSize = 64 * 1024;

    explicit FdOutBuf(int fd);
    ~FdOutBuf() override;
    FdOutBuf(const FdOutBuf&) = delete;
    FdOutBuf& operator=(const FdOutBuf&) = delete;

    /// The errno of the first failed write; 0 while every write succeeded.
    int error() const { return m_error; }
    /// Drops what is buffered and writes nothing more, for a descriptor about to be closed.
    void detach();

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    bool flushBuffer();
    bool writeAll(const char* text, std::size_t count);

    int m_fd;
    int m_error = 0;
    std::unique_ptr<char[]> m_buffer;
};

/// Reads from fd; what passed through the buffer is overwritten when it goes, since it may
/// have held passwords.
class FdInBuf : public std::streambuf
{
public:
    static constexpr std::size_t BufferSize = 4096;

    explicit FdInBuf(int fd);
    ~FdInBuf() override;
    FdInBuf(const FdInBuf&) = delete;
    FdInBuf& operator=(const FdInBuf&) = delete;

    int error() const { return m_error; }

protected:
    int_type underflow() override;

private:
    int m_fd;
    int m_error = 0;
    std::unique_ptr<char[]> m_buffer;
};

} // namespace tabledoc::cli

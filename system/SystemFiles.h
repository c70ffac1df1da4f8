// What the engine, the file library and the command line all need of the system's files: a
// descriptor that closes itself, a name's extension, and plain words for a kind of file.
#pragma once

#include <string>
#include <sys/stat.h>

namespace tabledoc::data {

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

/// A byte of a file name in upper or lower case: ASCII letters only, so that no locale
/// changes which names go together.
inline char upperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// The extension after the last dot of the last name, in upper case (ASCII letters only);
/// empty when there is none.
std::string upperExtension(const std::string& path);

/// What a file of this kind is, for messages: "a folder", "a FIFO (named pipe)", "a socket",
/// "a device", "a symbolic link"; nothing for a regular file or a kind without a name.
const char* fileKindName(mode_t mode);

/// The C library's words for an errno value, starting in lower case to follow a colon.
std::string errnoText(int error);

} // namespace tabledoc::data

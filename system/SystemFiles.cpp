/*
 * Owns file descriptors and puts names and system codes into plain form. A UniqueFd holds a
 * descriptor or -1; move assignment and close both take the descriptor out through release, so the
 * old holder can't close it a second time. The other functions keep no state.
 */
#include "SystemFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tabledoc::data {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    // Without this check, moving an object onto itself would close the descriptor it should keep.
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
        // The destructor may run this while an error is being returned, and close could overwrite
        // the errno the caller still has to read.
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

std::string upperExtension(const std::string& path)
{
    // Looked for from the end: the extension follows the last dot after the last slash.
    std::size_t dot = std::string::npos;
    // The walk ends at a slash, so "a.b/c" has no extension, while "x.tar.gz" gives "GZ".
    for (std::size_t i = path.size(); i-- > 0 && path[i] != '/';) {
        if (path[i] == '.') {
            dot = i;
            break;
        }
    }
    if (dot == std::string::npos)
        return {};
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), upperAscii);
    return ext;
}

const char* fileKindName(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO (named pipe)";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISLNK(mode))
        return "a symbolic link";
    return nullptr;
}

std::string errnoText(int error)
{
    std::string text = std::strerror(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

} // namespace tabledoc::data

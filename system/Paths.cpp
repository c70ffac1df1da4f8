#include "Paths.h"

#include "Ascii.h"

#include <algorithm>
#include <climits>
#include <unistd.h>

namespace tabledoc::system {

PathParts splitPath(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {".", path};
    if (slash == 0)
        return {"/", path.substr(1)};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + '/' + name;
}

std::string lastName(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string upperExtension(const std::string& path)
{
    // Looked for from the end: the extension follows the last dot after the last slash.
    std::size_t dot = std::string::npos;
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

bool hasNul(std::string_view path)
{
    return path.find('\0') != std::string_view::npos;
}

std::string currentFolder()
{
    // A path longer than PATH_MAX is not one the rest of the program could hand on either.
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr)
        return "/";
    return buffer;
}

} // namespace tabledoc::system

// Letter case of ASCII letters only, for file names, extensions and command names: no locale
// changes which names go together, and no byte beyond ASCII changes.
#pragma once

#include <string>
#include <string_view>

namespace tabledoc::system {

inline char upperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string lowerAsciiText(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = lowerAscii(c);
    return lower;
}

} // namespace tabledoc::system

// Text whose encoding is not known: UTF-8 where it is valid, else the Windows code page that
// files and names carried over from the old single-byte platform were written in.
#pragma once

#include <string>
#include <string_view>

namespace tabledoc::files {

/// Whether bytes are valid UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

/// Decodes Windows-1252 into UTF-8. The five bytes the code page leaves undefined (0x81,
/// 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same number, so no byte is
/// lost.
std::string windows1252ToUtf8(std::string_view bytes);

/// bytes as UTF-8 text: unchanged when they are valid UTF-8, else read as Windows-1252.
std::string utf8Text(std::string_view bytes);

} // namespace tabledoc::files

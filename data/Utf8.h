// UTF-8 checks and the one single-byte fallback the program reads old text in.
#pragma once

#include <string>
#include <string_view>

namespace tabledoc::data {

/// Whether text is well-formed UTF-8: no stray continuation bytes, no overlong forms, no
/// surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

/// Windows-1252 text in UTF-8. The five bytes the code page leaves undefined (0x81, 0x8D,
/// 0x8F, 0x90, 0x9D) become the control characters of the same number, so no byte is lost.
std::string windows1252ToUtf8(std::string_view text);

/// Text for the user from bytes of unknown encoding, such as a file name from old media:
/// UTF-8 as it is, anything else read as Windows-1252.
std::string displayText(std::string_view bytes);

} // namespace tabledoc::data

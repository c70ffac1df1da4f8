// UTF-8 checks and the one single-byte fallback the program reads old text in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tabledoc::system {

/// Writes the UTF-8 form of a code point (at most U+10FFFF) into out; returns its length.
std::size_t encodeUtf8(char32_t point, char (&out)[4]);

/// Appends the UTF-8 form of a code point (at most U+10FFFF) to out.
void appendUtf8(std::string& out, char32_t point);

/// Whether text is well-formed UTF-8: no stray continuation bytes, no overlong forms, no
/// surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

/// Windows-1252 text in UTF-8. The five bytes the code page leaves undefined (0x81, 0x8D,
/// 0x8F, 0x90, 0x9D) become the control characters of the same number, so no byte is lost.
std::string windows1252ToUtf8(std::string_view text);

/// Text for the user from bytes of unknown encoding, such as a file name from old media:
/// UTF-8 as it is, anything else read as Windows-1252.
std::string displayText(std::string_view bytes);

} // namespace tabledoc::system

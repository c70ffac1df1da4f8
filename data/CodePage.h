// Text in a table's code page, turned into UTF-8 and back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tabledoc::data {

/// Decodes bytes in a Windows or DOS code page (437, 850, 1252, 936, ...) to UTF-8. Bytes the
/// code page does not define become U+FFFD; an unknown code page is read as 437.
std::string decodeCodePage(std::span<const std::uint8_t> bytes, unsigned codePage);

/// Decodes a field name into a NUL-terminated slot of capacity bytes, cut at a whole UTF-8
/// character when it does not fit.
void decodeNameInto(std::span<const std::uint8_t> bytes, unsigned codePage, char* into,
                    std::size_t capacity);

/// Encodes UTF-8 text in a code page; nothing when a character has no byte form there.
std::optional<std::string> encodeCodePage(std::string_view utf8, unsigned codePage);

/// Whether the C library can convert from this code page.
bool codePageKnown(unsigned codePage);

} // namespace tabledoc::data

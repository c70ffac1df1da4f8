// Text in a table's code page, turned into UTF-8 and back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tabledoc::data {

/// The code page of a table that says nothing of its own, or names one the engine cannot
/// decode: the IBM PC's.
inline constexpr unsigned DefaultCodePage = 437;

/// Decodes bytes in a Windows, DOS or Macintosh code page (437, 850, 1252, 936, 65001, ...)
/// to valid UTF-8. Bytes the code page does not define become U+FFFD; an unknown code page
/// is read as the default one.
std::string decodeCodePage(std::span<const std::uint8_t> bytes, unsigned codePage);

/// Decodes a field name into a NUL-terminated slot of capacity bytes, cut at a whole UTF-8
/// character when it does not fit; returns the bytes written before the NUL.
std::size_t decodeNameInto(std::span<const std::uint8_t> bytes, unsigned codePage, char* into,
                           std::size_t capacity);

/// The two functions above for one code page, looked up once for all the names of a table.
class NameDecoder
{
public:
    explicit NameDecoder(unsigned codePage);
    std::size_t decodeInto(std::span<const std::uint8_t> bytes, char* into,
                           std::size_t capacity) const;
    std::string decode(std::span<const std::uint8_t> bytes) const;

private:
    template <typename Sink>
    void decode(std::span<const std::uint8_t> bytes, Sink& sink) const;

    std::uint8_t m_method = 0;
    std::uint8_t m_index = 0;
    mutable const void* m_table = nullptr; ///< a double-byte page's table, once needed
};

/// Encodes UTF-8 text in a code page; nothing when a character has no byte form there or the
/// text is no valid UTF-8.
std::optional<std::string> encodeCodePage(std::string_view utf8, unsigned codePage);

/// Whether the engine can decode this code page.
bool codePageKnown(unsigned codePage);

/// Every code page the engine decodes, in ascending order.
std::span<const unsigned> knownCodePages();

/// "cp1252, Windows Western"; "cp620" for a page the engine does not know.
std::string codePageName(unsigned codePage);

} // namespace tabledoc::data

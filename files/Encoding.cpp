/*
 * Brings text of unknown encoding to UTF-8. utf8Text checks the whole input with isValidUtf8 and
 * copies it if it passes; otherwise windows1252ToUtf8 decodes it from the first byte. One bad
 * sequence therefore switches the entire text, and the two readings are not mixed within a string.
 */
#include "Encoding.h"

#include <array>
#include <cstdint>

namespace tabledoc::files {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F.
constexpr std::array<char16_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Writes at most three bytes, enough up to U+FFFF; the largest value passed here is 0x2122. 0x20AC
// becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0U | (c >> 6U));
        out += static_cast<char>(0x80U | (c & 0x3FU));
    } else {
        out += static_cast<char>(0xE0U | (c >> 12U));
        out += static_cast<char>(0x80U | ((c >> 6U) & 0x3FU));
        out += static_cast<char>(0x80U | (c & 0x3FU));
    }
}

} // namespace

bool isValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    const std::size_t size = bytes.size();
    const auto at = [&bytes](std::size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
    // The bound is tested first, so a sequence cut off by the end of the input fails without
    // reading past it.
    const auto continuation = [&](std::size_t k) { return k < size && (at(k) & 0xC0U) == 0x80U; };
    while (i < size) {
        const std::uint8_t lead = at(i);
        if (lead < 0x80U) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t c = 0;
        // The smallest value that needs this length: C0 80 decodes to 0, below 0x80, and is
        // refused as overlong.
        char32_t minimum = 0;
        if ((lead & 0xE0U) == 0xC0U) {
            length = 2;
            c = lead & 0x1FU;
            minimum = 0x80;
        } else if ((lead & 0xF0U) == 0xE0U) {
            length = 3;
            c = lead & 0x0FU;
            minimum = 0x800;
        } else if ((lead & 0xF8U) == 0xF0U) {
            length = 4;
            c = lead & 0x07U;
            minimum = 0x10000;
        } else {
            // A continuation byte with no lead, or a byte from F8 up.
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if (!continuation(i + k))
                return false;
            c = (c << 6U) | (at(i + k) & 0x3FU);
        }
        // ED A0 80 decodes to 0xD800, a surrogate, and fails here.
        if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (const char byte : bytes) {
        const auto b = static_cast<std::uint8_t>(byte);
        // Outside this range the byte is its own code point: E9 becomes U+00E9, while 80 takes
        // entry 0, U+20AC.
        if (b >= 0x80U && b < 0xA0U)
            appendUtf8(out, HighControls[b - 0x80U]);
        else
            appendUtf8(out, b);
    }
    return out;
}

std::string utf8Text(std::string_view bytes)
{
    if (isValidUtf8(bytes))
        return std::string(bytes);
    return windows1252ToUtf8(bytes);
}

} // namespace tabledoc::files

/*
 * Encodes code points as UTF-8, checks bytes for well-formed UTF-8 and converts Windows-1252 to
 * it. displayText ties these together: text that passes the check is returned unchanged, and
 * anything else goes byte by byte through the Windows-1252 conversion, which builds its output
 * with appendUtf8. The decision is made once for the whole text, so a single bad byte has all of
 * it read as Windows-1252.
 */
#include "Utf8.h"

#include <array>
#include <cstdint>

namespace tabledoc::system {

namespace {

// What Windows-1252 puts at 0x80..0x9F; 0 marks the five bytes it leaves undefined.
constexpr std::array<char16_t, 32> Windows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

std::size_t encodeUtf8(char32_t point, char (&out)[4])
{
    if (point < 0x80) {
        out[0] = static_cast<char>(point);
        return 1;
    }
    if (point < 0x800) {
        out[0] = static_cast<char>(0xC0U | (point >> 6U));
        out[1] = static_cast<char>(0x80U | (point & 0x3FU));
        return 2;
    }
    if (point < 0x10000) {
        // Four bits go in the lead byte and six in each of the others: U+20AC gives E2 82 AC.
        out[0] = static_cast<char>(0xE0U | (point >> 12U));
        out[1] = static_cast<char>(0x80U | ((point >> 6U) & 0x3FU));
        out[2] = static_cast<char>(0x80U | (point & 0x3FU));
        return 3;
    }
    out[0] = static_cast<char>(0xF0U | (point >> 18U));
    out[1] = static_cast<char>(0x80U | ((point >> 12U) & 0x3FU));
    out[2] = static_cast<char>(0x80U | ((point >> 6U) & 0x3FU));
    out[3] = static_cast<char>(0x80U | (point & 0x3FU));
    return 4;
}

void appendUtf8(std::string& out, char32_t point)
{
    char bytes[4];
    // The call that fills bytes is itself an argument, so it has finished before append reads
    // them.
    out.append(bytes, encodeUtf8(point, bytes));
}

bool isValidUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        std::size_t length = 0;
        // Only the second byte's range depends on the lead byte; these bounds are the usual ones,
        // narrowed below for four lead bytes.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0 and C1 are left out because they could only start overlong forms of ASCII.
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0)
                low = 0xA0; // no overlong forms
            if (b == 0xED)
                high = 0x9F; // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            // F0 followed by less than 90 would encode a point below U+10000, which fits in three
            // bytes.
            if (b == 0xF0)
                low = 0x90;
            if (b == 0xF4)
                high = 0x8F; // nothing above U+10FFFF
        } else {
            return false;
        }
        // Must come before p[1] and later bytes are read: a sequence cut off by the end of the
        // text is malformed.
        if (static_cast<std::size_t>(end - p) < length)
            return false;
        if (p[1] < low || p[1] > high)
            return false;
        for (std::size_t i = 2; i < length; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += length;
    }
    return true;
}

std::string windows1252ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (const char ch : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for ASCII in the
        // comparison below.
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out += ch;
        else if (b < 0xA0)
            // An undefined byte becomes the control character of its number, so none is lost.
            appendUtf8(out, Windows1252High[b - 0x80] != 0 ? Windows1252High[b - 0x80] : b);
        else
            appendUtf8(out, b);
    }
    return out;
}

std::string displayText(std::string_view bytes)
{
    if (isValidUtf8(bytes))
        return std::string(bytes);
    return windows1252ToUtf8(bytes);
}

} // namespace tabledoc::system

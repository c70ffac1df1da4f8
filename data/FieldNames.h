// What both table readers do with a field's name and type code: a name decoded to UTF-8 as
// a descriptor holds it, and a type code written as a user reads it.
#pragma once

#include "CodePage.h"
#include "Engine.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tabledoc::data {

/// The first control character (below 0x20) in a name, which no writer puts there.
std::optional<std::uint8_t> controlCharacterIn(std::span<const std::uint8_t> name);

/// A name as a header stores it in its slot, looked at once.
struct StoredName
{
    std::span<const std::uint8_t> bytes; ///< up to the first NUL, trailing blanks cut if asked
    bool ended = false;                  ///< a NUL ends it inside the slot
    bool control = false; ///< it holds a control character, which no writer puts there
    bool ascii = true;    ///< every byte is below 0x80
};

/// The name in slot: its bytes up to the first NUL, without trailing blanks when asked.
inline StoredName storedNameIn(std::span<const std::uint8_t> slot, bool trimBlanks)
{
    const std::uint8_t* const bytes = slot.data();
    const std::size_t size = slot.size();
    // Up to the first byte below 0x20: the NUL that ends the name, or a control character.
    std::size_t end = 0;
    unsigned any = 0; // from 0x80: not ASCII
    while (end < size && bytes[end] >= 0x20)
        any |= bytes[end++];
    const bool control = end < size && bytes[end] != 0;
    if (control)
        while (end < size && bytes[end] != 0)
            any |= bytes[end++];
    const bool ended = end < size;
    while (trimBlanks && end > 0 && bytes[end - 1] == ' ')
        --end;
    return {slot.first(end), ended, control, any < 0x80};
}

/// A name that needs decoding, decoded from the table's code page and cut at a whole
/// character to what a descriptor holds, into a field's name, empty so far.
void writeDecodedFieldName(std::string& name, std::span<const std::uint8_t> bytes,
                           const NameDecoder& decoder);

/// A field name as the engine reports it, into a field's name, empty so far: plain ASCII as
/// it is stored, any other decoded.
inline void writeFieldName(std::string& name, const StoredName& stored, const NameDecoder& decoder)
{
    if (stored.ascii && stored.bytes.size() < FieldNameCapacity)
        name.append(reinterpret_cast<const char*>(stored.bytes.data()), stored.bytes.size());
    else
        writeDecodedFieldName(name, stored.bytes, decoder);
}

namespace detail {
// Every byte as a one-letter text, and every byte as "0xNN".
inline constexpr auto Letters = [] {
    std::array<char, 256> letters{};
    for (std::size_t i = 0; i < letters.size(); ++i)
        letters[i] = static_cast<char>(i);
    return letters;
}();

inline constexpr auto HexCodes = [] {
    constexpr char Digits[] = "0123456789ABCDEF";
    std::array<char, 4 * 256> texts{};
    for (std::size_t i = 0; i < 256; ++i) {
        texts[4 * i] = '0';
        texts[4 * i + 1] = 'x';
        texts[4 * i + 2] = Digits[i >> 4U];
        texts[4 * i + 3] = Digits[i & 0xFU];
    }
    return texts;
}();
} // namespace detail

/// A type code as a user writes it: its letter where it has one, else "0xNN"; a text of the
/// engine's own, valid for the whole run.
constexpr std::string_view typeCodeText(std::uint8_t code, char letter)
{
    if (letter != 0)
        return {&detail::Letters[static_cast<unsigned char>(letter)], 1};
    return {&detail::HexCodes[4 * std::size_t{code}], 4};
}

} // namespace tabledoc::data

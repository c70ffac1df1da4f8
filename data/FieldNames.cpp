#include "FieldNames.h"

#include "Engine.h"
#include "Messages.h"

#include <algorithm>

namespace tabledoc::data {

std::optional<std::uint8_t> controlCharacterIn(std::span<const std::uint8_t> name)
{
    const auto control =
        std::find_if(name.begin(), name.end(), [](std::uint8_t b) { return b < 0x20; });
    if (control == name.end())
        return std::nullopt;
    return *control;
}

std::string fieldName(std::span<const std::uint8_t> stored, const NameDecoder& decoder)
{
    if (std::all_of(stored.begin(), stored.end(), [](std::uint8_t b) { return b < 0x80; }) &&
        stored.size() < FieldNameCapacity)
        return std::string(stored.begin(), stored.end());
    char decoded[FieldNameCapacity];
    const std::size_t length = decoder.decodeInto(stored, decoded, sizeof decoded);
    return std::string(decoded, length);
}

std::string typeCodeText(std::uint8_t code, char letter)
{
    if (letter != 0)
        return std::string(1, letter);
    return hexByte(code);
}

} // namespace tabledoc::data

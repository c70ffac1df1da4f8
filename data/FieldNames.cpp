/*
 * Looks for control characters in stored field names, and decodes the names that writeFieldName
 * cannot copy as they stand.
 */
#include "FieldNames.h"

#include "Engine.h"

#include <algorithm>

namespace tabledoc::data {

std::optional<std::uint8_t> controlCharacterIn(std::span<const std::uint8_t> name)
{
    const auto control =
        std::find_if(name.begin(), name.end(), [](std::uint8_t b) { return b < 0x20; });
    if (control == name.end())
        return std::nullopt;
    // A NUL counts as well: a found 0 is a value, distinct from nullopt.
    return *control;
}

void writeDecodedFieldName(std::string& name, std::span<const std::uint8_t> bytes,
                           const NameDecoder& decoder)
{
    char decoded[FieldNameCapacity];
    // The buffer's size limits the decoded name, and the returned count says how much to append.
    name.append(decoded, decoder.decodeInto(bytes, decoded, sizeof decoded));
}

} // namespace tabledoc::data

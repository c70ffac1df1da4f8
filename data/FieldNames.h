// What both table readers do with a field's name and type code: a name decoded to UTF-8 as
// a descriptor holds it, and a type code written as a user reads it.
#pragma once

#include "CodePage.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tabledoc::data {

/// The first control character (below 0x20) in a name, which no writer puts there.
std::optional<std::uint8_t> controlCharacterIn(std::span<const std::uint8_t> name);

/// A field name as the engine reports it: plain ASCII as it is stored, any other decoded
/// from the table's code page, cut at a whole character to what a descriptor holds.
std::string fieldName(std::span<const std::uint8_t> stored, const NameDecoder& decoder);

/// A type code as a user writes it: its letter where it has one, else "0xNN".
std::string typeCodeText(std::uint8_t code, char letter);

} // namespace tabledoc::data

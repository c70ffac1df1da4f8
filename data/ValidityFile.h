// The Paradox validity file (.VAL): the checks on a table's fields (required, minimum,
// maximum, default, picture, table lookup) and its referential integrity, on the child side
// from its own definitions and on the parent side from its dependents.
#pragma once

#include "KeyFiles.h"

#include <cstdint>
#include <span>
#include <string>

namespace tabledoc::data {

KeyFileBid bidValidity(ByteView head, std::string_view extension);
void readValidity(KeyFileInput& input, TableKeys& keys);

/// A value as a Paradox record stores it (big-endian, sign bit flipped), as text: "12",
/// "2024-01-31", "True", "12:30:00"; empty for a blank value; nothing for a type whose
/// form is not shown (BCD, BLOBs).
std::optional<std::string> paradoxValueText(std::uint8_t type, std::span<const std::uint8_t> bytes,
                                            unsigned codePage);

} // namespace tabledoc::data

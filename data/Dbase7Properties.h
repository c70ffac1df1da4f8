// The field properties a dBase 7 table keeps in its header after the field descriptors:
// standard ones (required, minimum, maximum, default, constraint), custom ones (such as the
// status message that holds a field's description), and referential-integrity descriptors.
#pragma once

#include "KeyFiles.h"

#include <span>

namespace tabledoc::data {

/// Reads table.properties, the bytes after the descriptors' terminator; tableName names the
/// table's file in notes.
void readDbase7Properties(const TableOutline& table, const std::string& tableName, TableKeys& keys);

/// A value as a dBase 7 record stores it, for a field of this type letter, as text: "12",
/// "2024-01-31", "True"; nothing for a type whose form is not shown.
std::optional<std::string> dbase7ValueText(std::uint8_t type, std::span<const std::uint8_t> bytes,
                                           unsigned codePage);

} // namespace tabledoc::data

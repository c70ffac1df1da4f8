// One table's keys, rules, relations and descriptions, read from the companion files in its
// folder and from its own header. A companion that is missing, damaged or of an unknown kind
// leaves a note; it never fails the table.
#pragma once

#include "KeysFolder.h"
#include "TableKeys.h"
#include "TableOutline.h"

#include <string>

namespace tabledoc::data {

/// Reads the companions of the table at tablePath, whose outline is table.
TableKeys readTableKeys(const TableOutline& table, const std::string& tablePath);

/// The same for the table named tableName in folder: a caller documenting many tables of one
/// folder lists it once and shares what was read of its other tables.
TableKeys readTableKeys(const TableOutline& table, const std::string& tableName,
                        KeysFolder& folder);

/// Reads the table's outline first, its names decoded from codePage; a table whose header
/// cannot be read gives a record with only a note.
TableKeys readTableKeys(const std::string& tablePath, unsigned codePage);

} // namespace tabledoc::data

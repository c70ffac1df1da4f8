// The Visual FoxPro database container (.DBC, a table of objects, with its memo .DCT): the
// descriptions, rules, primary key and persistent relations of the tables it holds. Its index
// (.DCX) is not needed.
#pragma once

#include "KeyFiles.h"

namespace tabledoc::data {

KeyFileBid bidContainer(ByteView head, std::string_view extension);
/// Reads what the container says of input.table. Reads the table's structural index first
/// (keys.indexes): the primary key and the relations are named through its tags.
void readContainer(KeyFileInput& input, TableKeys& keys);

} // namespace tabledoc::data

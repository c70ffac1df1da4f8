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
/// As readContainer, where an earlier table of the folder had the container read (under the
/// same name and code page): what it holds is known, so input.bytes is not read. False, and
/// nothing done, where none was.
bool readKeptContainer(KeyFileInput& input, TableKeys& keys);

} // namespace tabledoc::data

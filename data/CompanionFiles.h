// Finding the files that belong beside a table, and the refusal of one named in place of a
// table.
#pragma once

#include "EngineError.h"
#include "TableFacts.h"

#include <string>
#include <string_view>

namespace tabledoc::data {

enum class CompanionKind;
class KeysFolder;

/// The status and the words of the refusal: "is a Paradox primary index (.PX), not a table".
Status companionStatus(CompanionKind kind);
std::string companionRefusal(CompanionKind kind, std::string_view extension);

/// The companion file with the given extension (upper case, no dot) of the table at
/// tablePath: its name in the table's own case, and whether a regular file of that name is
/// there in the table's case, in upper or in lower case. A few stat calls, no folder scan;
/// where listing (the folder's listing the run keeps) says a name is there or not, no call.
CompanionFile findCompanion(const std::string& tablePath, std::string_view extension,
                            const KeysFolder* listing = nullptr);

} // namespace tabledoc::data

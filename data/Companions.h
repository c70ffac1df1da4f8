// The files that belong beside a table: what they are called when one is opened in place of
// a table, and whether the ones a table needs are there.
#pragma once

#include "Engine.h"

#include <optional>
#include <string>
#include <string_view>

namespace tabledoc::data {

enum class CompanionKind
{
    DbaseMemo,      ///< .DBT
    FoxProMemo,     ///< .FPT
    SixMemo,        ///< .SMT
    ParadoxBlob,    ///< .MB
    PrimaryIndex,   ///< .PX
    SecondaryIndex, ///< .Xnn, .Ynn
    CompositeIndex, ///< .XGn, .YGn
    DbaseIndex,     ///< .MDX, .CDX, .NDX, .NTX
};

/// The companion file an extension (upper case, no dot) names, if it names one.
std::optional<CompanionKind> companionKind(std::string_view extension);

/// Whether the kind holds a table's memo or BLOB data rather than an index of it.
bool isMemoKind(CompanionKind kind);

/// The status and the words of the refusal: "is a Paradox primary index (.PX), not a table".
Status companionStatus(CompanionKind kind);
std::string companionRefusal(CompanionKind kind, std::string_view extension);

/// The companion file with the given extension (upper case, no dot) of the table at
/// tablePath: its name in the table's own case, and whether a regular file of that name is
/// there in the table's case, in upper or in lower case. A few stat calls, no folder scan.
CompanionFile findCompanion(const std::string& tablePath, std::string_view extension);

} // namespace tabledoc::data

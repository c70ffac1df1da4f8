// The files that belong beside a table, by the extension of their names: what they are
// called when one is named in place of a table.
#pragma once

#include <optional>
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

} // namespace tabledoc::data

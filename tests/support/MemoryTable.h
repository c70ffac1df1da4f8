// A table held in memory: exact descriptors and chosen failures, for tests and benchmarks.
#pragma once

#include "Cursor.h"
#include "TTable.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::data {

struct MemoryTable
{
    /// The fields DbiGetFieldDescs describes, as their descriptors.
    std::vector<FLDDesc> fields;
    /// What DbiGetTableFacts gives beside the fields, which fields makes.
    TableFacts facts;
    std::optional<Status> openFailure; ///< open throws with this status
    DBIResult cursorPropsStatus = 0;   ///< what DbiGetCursorProps returns
    DBIResult fieldDescsStatus = 0;    ///< what DbiGetFieldDescs returns
};

/// A descriptor with the given members; the name is cut to fit.
FLDDesc makeField(std::uint16_t number, const std::string& name, std::uint16_t type,
                  std::int16_t units1, std::int16_t units2 = 0);

/// A factory for TTable that opens table whatever the name; it counts the opens in opens.
CursorFactory memoryTableFactory(MemoryTable table, int* opens = nullptr);

/// Whether keeper, asked as for a protected table at path whose password is password, is
/// given it before asking stops: what a factory of protected tables in memory asks.
bool unlockedWith(PasswordKeeper* keeper, const std::string& path, std::string_view password);

} // namespace tabledoc::data

#pragma once

#include <utility>
#include <vector>

namespace tabledoc::data {

/// A record made from its members where the vector keeps it, none made aside and moved in.
/// A compiler without parenthesised aggregate initialisation makes it aside and moves it.
template <typename Record, typename... Members>
Record& emplaceRecord(std::vector<Record>& records, Members&&... members)
{
#if defined(__cpp_aggregate_paren_init)
    return records.emplace_back(std::forward<Members>(members)...);
#else
    return records.emplace_back(Record{std::forward<Members>(members)...});
#endif
}

} // namespace tabledoc::data

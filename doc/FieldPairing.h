// Which row of a page stands for which field: by name, exactly, else ignoring the letter case
// of A to Z where that pairs one field with one row; and which of them kept their place.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tabledoc::doc {

inline constexpr std::size_t NoRow = static_cast<std::size_t>(-1);

/// The name with a to z as A to Z.
std::string foldCase(std::string_view name);

/// For each field of the table (anything with a name), the row (the same) that stands for it,
/// or NoRow. Exact names pair first, in order, so that a table with two fields of one name
/// keeps both rows; then names that differ only in case, where one field and one row are left
/// with that name.
template <class Row, class Field>
std::vector<std::size_t> pairByName(const std::vector<Row>& rows, const std::vector<Field>& table)
{
    const std::size_t fields = table.size();
    std::vector<std::size_t> rowOf(fields, NoRow);
    // Mostly the rows are the table's fields in its order.
    std::size_t same = 0;
    while (same < fields && same < rows.size() && rows[same].name == table[same].name) {
        rowOf[same] = same;
        ++same;
    }
    if (same == fields && same == rows.size())
        return rowOf;
    std::fill(rowOf.begin(), rowOf.end(), NoRow);
    std::vector<bool> rowTaken(rows.size(), false);

    std::unordered_map<std::string_view, std::vector<std::size_t>> rowsByName;
    for (std::size_t row = rows.size(); row-- > 0;)
        rowsByName[rows[row].name].push_back(row);
    for (std::size_t field = 0; field < fields; ++field) {
        const auto found = rowsByName.find(table[field].name);
        if (found == rowsByName.end() || found->second.empty())
            continue;
        rowOf[field] = found->second.back();
        rowTaken[rowOf[field]] = true;
        found->second.pop_back();
    }

    struct Candidates
    {
        std::size_t fields = 0, rows = 0;
        std::size_t field = NoRow, row = NoRow;
    };
    std::unordered_map<std::string, Candidates> byFoldedName;
    for (std::size_t field = 0; field < fields; ++field) {
        if (rowOf[field] != NoRow)
            continue;
        Candidates& c = byFoldedName[foldCase(table[field].name)];
        ++c.fields;
        c.field = field;
    }
    if (byFoldedName.empty())
        return rowOf;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rowTaken[row])
            continue;
        const auto found = byFoldedName.find(foldCase(rows[row].name));
        if (found == byFoldedName.end())
            continue;
        ++found->second.rows;
        found->second.row = row;
    }
    for (const auto& [name, c] : byFoldedName) {
        if (c.fields == 1 && c.rows == 1)
            rowOf[c.field] = c.row;
    }
    return rowOf;
}

/// Which paired fields keep their place: the longest run of them whose rows stand in the
/// table's order. The others moved.
std::vector<bool> keptInPlace(const std::vector<std::size_t>& rowOf);

} // namespace tabledoc::doc

#include "FieldPairing.h"

namespace tabledoc::doc {

std::string foldCase(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return folded;
}

std::vector<bool> keptInPlace(const std::vector<std::size_t>& rowOf)
{
    // Mostly every field is paired and the rows stand in the table's order: all kept.
    if (std::is_sorted(rowOf.begin(), rowOf.end()) &&
        std::find(rowOf.begin(), rowOf.end(), NoRow) == rowOf.end())
        return std::vector<bool>(rowOf.size(), true);
    std::vector<std::size_t> fields; // the paired fields, in table order
    for (std::size_t field = 0; field < rowOf.size(); ++field) {
        if (rowOf[field] != NoRow)
            fields.push_back(field);
    }
    // Longest increasing run of rows, patience style: tails[k] ends the best run of k + 1.
    std::vector<std::size_t> tails;
    std::vector<std::size_t> previous(fields.size(), NoRow);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t row = rowOf[fields[i]];
        const auto at = std::lower_bound(
            tails.begin(), tails.end(), row,
            [&](std::size_t tail, std::size_t value) { return rowOf[fields[tail]] < value; });
        if (at != tails.begin())
            previous[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<bool> kept(rowOf.size(), false);
    for (std::size_t i = tails.empty() ? NoRow : tails.back(); i != NoRow; i = previous[i])
        kept[fields[i]] = true;
    return kept;
}

} // namespace tabledoc::doc

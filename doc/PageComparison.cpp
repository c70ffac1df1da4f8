#include "PageComparison.h"

#include "FieldPairing.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace tabledoc::doc {

namespace {

// The one of items whose name is name, exactly, else the one that differs only in letter case;
// NoRow when there is none or no one.
template <class Item>
std::size_t oneNamed(const std::vector<Item>& items, std::string_view name)
{
    std::size_t found = NoRow;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name)
            return i;
    const std::string folded = foldCase(name);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (foldCase(items[i].name) != folded)
            continue;
        if (found != NoRow)
            return NoRow;
        found = i;
    }
    return found;
}

// A number's cell as ZeroPad writes it (the zeros before a minus sign), in a buffer of its
// own.
class PaddedCell
{
public:
    std::string_view of(std::int32_t value, int width)
    {
        char digits[12];
        const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
        (void)error;
        const auto length = static_cast<std::size_t>(end - digits);
        const std::size_t zeros = width > 0 && static_cast<std::size_t>(width) > length
                                      ? static_cast<std::size_t>(width) - length
                                      : 0;
        // The widths the page uses leave room to spare.
        const std::size_t fill = std::min(zeros, sizeof m_text - length);
        std::fill_n(m_text, fill, '0');
        std::copy_n(digits, length, m_text + fill);
        return std::string_view(m_text, fill + length);
    }

private:
    char m_text[32];
};

// Whether two short texts are the same, byte by byte: names and cells are a few bytes, too
// few for a call to pay.
bool sameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Whether a cell shows value as ZeroPad(value, width) writes it.
bool cellShows(std::string_view cell, std::int32_t value, int width)
{
    if (value < 0) {
        PaddedCell padded;
        return cell == padded.of(value, width);
    }
    // The digits of value, at least width of them: those of the cell, each a digit.
    std::size_t digits = 1;
    for (std::int32_t rest = value / 10; rest != 0; rest /= 10)
        ++digits;
    if (cell.size() != std::max(digits, static_cast<std::size_t>(width)))
        return false;
    std::int64_t read = 0;
    for (const char c : cell) {
        if (c < '0' || c > '9')
            return false;
        read = read * 10 + (c - '0');
    }
    return read == value;
}

std::string recordSizeCell(const Page& table)
{
    // As the closing line states it.
    PaddedCell cell;
    return std::string(cell.of(static_cast<std::int32_t>(recordSize(table)), 10));
}

} // namespace

std::vector<std::size_t> pairFields(const ReadPage& page, const Page& table,
                                    const std::vector<FieldRename>& renames,
                                    std::vector<FieldRename>* applied)
{
    std::vector<std::size_t> rowOf = pairByName(page.fields, table.fields);
    // A row or a field an earlier rename paired is not paired again: the first rename counts,
    // a later one pairs nothing.
    std::vector<bool> rowRenamed(page.fields.size(), false);
    std::vector<bool> fieldRenamed(table.fields.size(), false);
    for (const FieldRename& rename : renames) {
        if (!rename.isFor(page.path))
            continue;
        const std::size_t row = oneNamed(page.fields, rename.from);
        const std::size_t field = oneNamed(table.fields, rename.to);
        if (row == NoRow || field == NoRow || rowRenamed[row] || fieldRenamed[field])
            continue;
        rowRenamed[row] = true;
        fieldRenamed[field] = true;
        for (std::size_t& paired : rowOf)
            if (paired == row)
                paired = NoRow;
        rowOf[field] = row;
        if (applied)
            applied->push_back(rename);
    }
    return rowOf;
}

bool FieldChange::onlyMoved() const
{
    return oldName == name && oldType == newType && oldSize == newSize &&
           oldDecimals == newDecimals;
}

bool PageComparison::matches() const
{
    return added.empty() && removed.empty() && changed.empty() && oldRecordSize == newRecordSize;
}

std::size_t PageComparison::removedDescriptions() const
{
    return static_cast<std::size_t>(
        std::count_if(removed.begin(), removed.end(),
                      [](const RemovedField& field) { return !isBlankCell(field.description); }));
}

PageComparison compareRows(const ReadPage& page, const Page& table,
                           const std::vector<FieldRename>& renames, std::vector<std::size_t>& rowOf)
{
    PageComparison comparison;
    rowOf = pairFields(page, table, renames, &comparison.renamed);
    const std::vector<bool> kept = keptInPlace(rowOf);
    std::vector<bool> rowPaired(page.fields.size(), false);
    for (std::size_t field = 0; field < table.fields.size(); ++field) {
        const PageField& now = table.fields[field];
        if (rowOf[field] == NoRow) {
            comparison.added.push_back(now.name);
            continue;
        }
        rowPaired[rowOf[field]] = true;
        const ReadField& was = page.fields[rowOf[field]];
        // The cells against what the row would show, without a string made for each: most
        // match.
        const std::string_view type = typeLabel(now.type);
        if (kept[field] && sameText(was.name, now.name) && cellShows(was.order, now.number, 4) &&
            sameText(was.type, type) && cellShows(was.size, shownSize(now), 4) &&
            cellShows(was.decimals, now.decimals, 3))
            continue;
        comparison.changed.push_back({now.name, was.name, was.order, orderCell(now), was.type,
                                      std::string(type), was.size, sizeCell(now), was.decimals,
                                      decimalsCell(now), !kept[field]});
    }
    for (std::size_t row = 0; row < page.fields.size(); ++row) {
        if (rowPaired[row])
            continue;
        const ReadField& was = page.fields[row];
        comparison.removed.push_back({was.name, was.order, was.description});
        if (isBlankCell(was.description))
            continue;
        // The new field in its place, of its type and size, once: most likely the same renamed.
        std::size_t standIn = NoRow;
        std::size_t count = 0;
        for (std::size_t field = 0; field < table.fields.size(); ++field) {
            const PageField& now = table.fields[field];
            if (rowOf[field] == NoRow && orderCell(now) == was.order &&
                typeLabel(now.type) == was.type && sizeCell(now) == was.size) {
                standIn = field;
                ++count;
            }
        }
        if (count == 1)
            comparison.suggestions.push_back({was.name, table.fields[standIn].name, {}});
    }
    comparison.oldRecordSize = page.recordSize;
    comparison.newRecordSize = recordSizeCell(table);
    return comparison;
}

PageComparison comparePage(const ReadPage& page, const Page& table,
                           const std::vector<FieldRename>& renames)
{
    std::vector<std::size_t> rowOf;
    return compareRows(page, table, renames, rowOf);
}

bool sameFields(const ReadPage& page, const Page& table)
{
    if (page.fields.size() != table.fields.size())
        return false;
    for (std::size_t i = 0; i < page.fields.size(); ++i)
        if (page.fields[i].name != table.fields[i].name ||
            page.fields[i].type != typeLabel(table.fields[i].type))
            return false;
    return true;
}

bool FieldRename::isFor(std::string_view path) const
{
    if (path == table)
        return true;
    if (table.find_first_of("/\\") != std::string::npos)
        return false;
    const std::size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return foldCase(name) == foldCase(table);
}

std::optional<FieldRename> fieldRenameOf(std::string_view text)
{
    const std::size_t equals = text.rfind('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    const std::size_t colon = text.substr(0, equals).rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == equals ||
        equals + 1 == text.size())
        return std::nullopt;
    return FieldRename{std::string(text.substr(0, colon)),
                       std::string(text.substr(colon + 1, equals - colon - 1)),
                       std::string(text.substr(equals + 1))};
}

std::string renameOption(const RenameSuggestion& suggestion)
{
    std::string quoted = "'";
    for (const char c : suggestion.table + ":" + suggestion.from + "=" + suggestion.to)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return "--rename " + quoted + "'";
}

} // namespace tabledoc::doc

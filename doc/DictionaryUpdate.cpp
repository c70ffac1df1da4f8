#include "DictionaryUpdate.h"

#include "FieldPairing.h"
#include "JsonOutput.h"
#include "OutputText.h"
#include "TextHelpers.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <unordered_map>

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

// For each field of the table, the row of the page that describes it, or NoRow: the renames
// for the page first, then by name. applied gets the renames that paired a row and a field.
std::vector<std::size_t> pairFields(const ReadPage& page, const Page& table,
                                    const std::vector<FieldRename>& renames = {},
                                    std::vector<FieldRename>* applied = nullptr)
{
    std::vector<std::size_t> rowOf = pairByName(page.fields, table.fields);
    for (const FieldRename& rename : renames) {
        if (!rename.isFor(page.path))
            continue;
        const std::size_t row = oneNamed(page.fields, rename.from);
        const std::size_t field = oneNamed(table.fields, rename.to);
        if (row == NoRow || field == NoRow)
            continue;
        for (std::size_t& paired : rowOf)
            if (paired == row)
                paired = NoRow;
        rowOf[field] = row;
        if (applied)
            applied->push_back(rename);
    }
    return rowOf;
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

// Why a page's path is not handed to the table reader: it holds a control character, which no
// one types into a cell and which the file system would read otherwise (a NUL ends the path
// there). Empty when the path may be looked up.
std::string refusedPath(std::string_view path)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        std::string which;
        if (c < 0x20 || c == 0x7F) {
            which = std::string("0x") + Hex[c >> 4] + Hex[c & 0xF];
        } else if (c == 0xC2 && i + 1 < path.size() &&
                   static_cast<unsigned char>(path[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(path[i + 1]) <= 0x9F) {
            const auto next = static_cast<unsigned char>(path[i + 1]);
            which = std::string("U+00") + Hex[next >> 4] + Hex[next & 0xF];
        } else {
            continue;
        }
        return "the path on the page holds a control character (" + which + " at byte " +
               std::to_string(i + 1) + "); no table is looked up by it";
    }
    return {};
}

TableRead readSafely(const TableReader& readTable, const std::string& path)
{
    if (std::string refused = refusedPath(path); !refused.empty())
        return {std::nullopt, std::move(refused)};
    try {
        TableRead read = readTable(path);
        if (!read.page && read.error.empty())
            read.error = path + ": the table cannot be read";
        return read;
    } catch (const std::exception& failure) {
        return {std::nullopt, failure.what()};
    } catch (...) {
        return {std::nullopt, path + ": the table cannot be read for an unknown reason"};
    }
}

// Text for a terminal or a message box: control characters, which could steer a terminal,
// as \xHH; line ends and tabs as they are.
std::string shown(std::string_view text)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool lineEnd = c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
        // U+0080..U+009F, the C1 controls, are C2 80..C2 9F in UTF-8.
        const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if ((c < 0x20 && c != '\t' && !lineEnd) || c == 0x7F) {
            out += "\\x";
            out += Hex[c >> 4];
            out += Hex[c & 0xF];
        } else if (c1) {
            const auto next = static_cast<unsigned char>(text[++i]);
            out += "\\u00";
            out += Hex[next >> 4];
            out += Hex[next & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string joined(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& name : names) {
        if (!out.empty())
            out += ", ";
        out += shown(name);
    }
    return out;
}

std::string changeWords(const FieldChange& change)
{
    std::string out = shown(change.name);
    if (change.oldName != change.name)
        out += " (" + shown(change.oldName) + " on the page)";
    out += ":";
    const auto part = [&](std::string_view what, const std::string& before,
                          const std::string& after) {
        if (before == after)
            return;
        out += ' ';
        out += what;
        out += ' ' + shown(before) + " → " + shown(after) + ';';
    };
    part("type", change.oldType, change.newType);
    part("size", change.oldSize, change.newSize);
    part("decimals", change.oldDecimals, change.newDecimals);
    part("order", change.oldOrder, change.newOrder);
    if (change.moved && change.oldOrder == change.newOrder)
        out += " moved among the rows;";
    out.pop_back();
    return out;
}

std::string plural(std::size_t count, std::string_view one, std::string_view many)
{
    return std::to_string(count) + ' ' + std::string(count == 1 ? one : many);
}

void appendComparison(std::string& out, const PageComparison& comparison)
{
    for (const std::string& name : comparison.added)
        out += "  added: " + shown(name) + "\n";
    for (const RemovedField& removed : comparison.removed) {
        if (isBlankCell(removed.description)) {
            out += "  removed: " + shown(removed.name) + "\n";
            continue;
        }
        // In full and unindented, so that it can be copied back as it was.
        out += "  removed: " + shown(removed.name) + ", whose description was:\n";
        out += "-----\n";
        out += shown(removed.description);
        out += "\n-----\n";
    }
    for (const RenameSuggestion& suggestion : comparison.suggestions)
        out += "  suggestion: " + shown(renameOption(suggestion)) + " carries the description of " +
               shown(suggestion.from) + " over to " + shown(suggestion.to) +
               ", which stands in its place with the same type and size\n";
    for (const FieldRename& rename : comparison.renamed)
        out += "  renamed: " + shown(rename.from) + " → " + shown(rename.to) +
               ", its description carried over (--rename)\n";
    std::string moved;
    for (const FieldChange& change : comparison.changed) {
        if (!change.onlyMoved()) {
            out += "  changed: " + changeWords(change) + "\n";
            continue;
        }
        moved += moved.empty() ? "  moved or renumbered: " : ", ";
        moved += shown(change.name);
        if (change.oldOrder != change.newOrder)
            moved += " (" + shown(change.oldOrder) + " → " + change.newOrder + ")";
    }
    if (!moved.empty())
        out += moved + "\n";
    if (comparison.oldRecordSize != comparison.newRecordSize)
        out += "  size of the registration: " + shown(comparison.oldRecordSize) + " → " +
               comparison.newRecordSize + "\n";
}

void appendNotes(std::string& out, const std::vector<TextNote>& notes, std::size_t brokenPages,
                 std::size_t notUtf8Lines, const std::string& file = {})
{
    const std::string in = file.empty() ? std::string() : shown(file) + ": ";
    std::size_t namedBroken = 0;
    std::size_t namedNotUtf8 = 0;
    for (const TextNote& note : notes) {
        out += (note.file.empty() ? in : shown(note.file) + ": ") + "line " +
               std::to_string(note.line) + ": " + shown(note.note) + "\n";
        namedBroken += note.kind == TextNote::Kind::BrokenPage ? 1 : 0;
        namedNotUtf8 += note.kind == TextNote::Kind::NotUtf8 ? 1 : 0;
    }
    if (brokenPages > namedBroken)
        out += in + "... and " + plural(brokenPages - namedBroken, "more page", "more pages") +
               " that tabledoc cannot read, kept as text\n";
    if (notUtf8Lines > namedNotUtf8)
        out += in + "... and " + plural(notUtf8Lines - namedNotUtf8, "more line", "more lines") +
               " with bytes that are not UTF-8, read as Windows-1252\n";
}

// The key by which two pages name the same table: the path without "." steps and doubled
// slashes, as "./CUSTOMER.DBF" and "CUSTOMER.DBF" name one file.
std::string tableKey(std::string_view path)
{
    std::string key;
    std::size_t at = 0;
    if (path.starts_with('/'))
        key = "/";
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view step = path.substr(at, end - at);
        if (!step.empty() && step != ".") {
            if (!key.empty() && key.back() != '/')
                key += '/';
            key += step;
        }
        at = end + 1;
    }
    return key;
}

// The last name of a page's path, whatever its separators.
std::string fileNameOf(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The folder of a plain path.
std::string folderOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

// Line ends in LF where the page's own text has CR LF, for a page rebuilt from one whose lines
// ended so; the cells typed into it keep their bytes.
std::string withLfLineEnds(const std::string& page)
{
    const Dictionary own = readDictionary(page);
    if (own.pieces.size() != 1 || own.pieces[0].kind != DictionaryPiece::Kind::Page)
        return page;
    const ReadPage& read = own.pieces[0].page;
    std::vector<std::pair<std::size_t, std::size_t>> cells = {
        {read.aliasAt, read.alias.size()}, {read.descriptionAt, read.description.size()}};
    for (const ReadField& field : read.fields)
        cells.emplace_back(field.descriptionAt, field.description.size());
    std::string out;
    out.reserve(page.size());
    std::size_t at = 0;
    const auto convert = [&](std::size_t end) {
        for (; at < end; ++at) {
            if (page[at] != '\r' || at + 1 >= end || page[at + 1] != '\n')
                out += page[at];
        }
    };
    for (const auto& [start, length] : cells) {
        convert(start);
        out.append(page, start, length);
        at = start + length;
    }
    convert(page.size());
    return out;
}

// What the update does with the bytes that are not UTF-8 each note names: a rebuilt page holds
// them as the characters they were read as, in UTF-8; anywhere else they stay.
void sayWhereBytesGo(std::vector<TextNote>& notes, const std::vector<PageUpdate>& pages)
{
    std::size_t page = 0;
    for (TextNote& note : notes) {
        if (note.kind != TextNote::Kind::NotUtf8)
            continue;
        while (page < pages.size() && pages[page].offset + pages[page].length <= note.offset)
            ++page;
        const bool inPage = page < pages.size() && pages[page].offset <= note.offset;
        if (inPage && pages[page].state == PageUpdate::State::Rebuilt)
            note.note += "; written in UTF-8 in the rebuilt page";
        else if (inPage && pages[page].state == PageUpdate::State::Dropped)
            note.note += "; taken out with its page";
        else
            note.note += "; kept byte for byte";
    }
}

} // namespace

std::string shownText(std::string_view text)
{
    return shown(text);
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

namespace {

// The comparison, and for each field of the table the row that stands for it.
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

} // namespace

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

Page rebuildPage(const ReadPage& page, const Page& table, const std::vector<FieldRename>& renames)
{
    const std::vector<std::size_t> rowOf = pairFields(page, table, renames);
    Page rebuilt;
    rebuilt.path = page.path;
    rebuilt.indexLink = page.indexLink;
    rebuilt.alias = page.alias;
    rebuilt.description = page.description;
    rebuilt.fields = table.fields;
    for (std::size_t field = 0; field < rebuilt.fields.size(); ++field) {
        rebuilt.fields[field].description =
            rowOf[field] == NoRow ? std::string() : page.fields[rowOf[field]].description;
    }
    return rebuilt;
}

bool UpdatePlan::changes() const
{
    return count(PageUpdate::State::Rebuilt) != 0 || count(PageUpdate::State::Added) != 0 ||
           count(PageUpdate::State::Dropped) != 0 || !imported.empty();
}

std::size_t UpdatePlan::droppedPageDescriptions() const
{
    std::size_t dropped = 0;
    for (const PageUpdate& page : pages)
        dropped += page.droppedCells.size();
    return dropped;
}

std::string renameOption(const RenameSuggestion& suggestion)
{
    std::string quoted = "'";
    for (const char c : suggestion.table + ":" + suggestion.from + "=" + suggestion.to)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return "--rename " + quoted + "'";
}

std::size_t UpdatePlan::droppedDescriptions() const
{
    std::size_t dropped = 0;
    for (const PageUpdate& page : pages) {
        if (page.state == PageUpdate::State::Rebuilt)
            dropped += page.comparison.removedDescriptions();
    }
    return dropped;
}

std::size_t UpdatePlan::count(PageUpdate::State state) const
{
    return static_cast<std::size_t>(
        std::count_if(pages.begin(), pages.end(),
                      [state](const PageUpdate& page) { return page.state == state; }));
}

UpdatePlan planUpdate(const Dictionary& dictionary, const TableReader& readTable,
                      const UpdateOptions& options)
{
    UpdatePlan plan;
    plan.notes = dictionary.notes;
    plan.brokenPages = dictionary.brokenPages;
    plan.notUtf8Lines = dictionary.notUtf8Lines;

    // Each page against its table. Only the text of a rebuilt page is kept, not the table's.
    std::vector<const DictionaryPiece*> pieces;
    std::vector<std::string> rebuiltText;
    std::vector<bool> renameUsed(options.renames.size(), false);
    const auto rebuild = [&](PageUpdate& update, const DictionaryPiece& piece, const Page& table,
                             std::string path) {
        update.comparison = comparePage(piece.page, table, options.renames);
        for (const FieldRename& applied : update.comparison.renamed)
            for (std::size_t i = 0; i < options.renames.size(); ++i)
                renameUsed[i] = renameUsed[i] || options.renames[i] == applied;
        if (path == piece.page.path && update.comparison.matches()) {
            update.state = PageUpdate::State::Unchanged;
            return std::string();
        }
        update.state = PageUpdate::State::Rebuilt;
        Page page = rebuildPage(piece.page, table, options.renames);
        page.path = std::move(path);
        std::string text = renderPage(page);
        if (!piece.page.finalLineEnd)
            text.resize(text.size() - 2);
        if (piece.page.lfLineEnds)
            text = withLfLineEnds(text);
        return text;
    };
    for (const DictionaryPiece& piece : dictionary.pieces) {
        if (piece.kind != DictionaryPiece::Kind::Page)
            continue;
        const ReadPage& page = piece.page;
        pieces.push_back(&piece);
        PageUpdate& update = plan.pages.emplace_back();
        update.path = page.path;
        update.line = piece.line;
        update.offset = piece.offset;
        update.length = piece.length;
        update.titleDiffers = page.titlePath != page.path;
        TableRead table = readSafely(readTable, page.path);
        update.location = std::move(table.location);
        update.foundNote = std::move(table.foundNote);
        if (!table.page) {
            update.state = PageUpdate::State::Unreadable;
            update.error = std::move(table.error);
            update.missing = table.missing;
            rebuiltText.emplace_back();
            continue;
        }
        rebuiltText.push_back(rebuild(update, piece, *table.page, page.path));
    }

    // A missing table whose file name, in any letter case, and fields turn up once among the
    // tables without a page moved there: its page follows it.
    std::vector<bool> taken(options.uncovered.size(), false);
    std::unordered_map<std::string, std::vector<std::size_t>> byName;
    for (std::size_t i = 0; i < options.uncovered.size(); ++i)
        if (options.uncovered[i].read.page)
            byName[foldCase(fileNameOf(options.uncovered[i].path))].push_back(i);
    std::unordered_map<std::string, std::size_t> missingByName;
    for (const PageUpdate& update : plan.pages)
        if (update.missing)
            ++missingByName[foldCase(fileNameOf(update.path))];
    for (std::size_t p = 0; p < plan.pages.size(); ++p) {
        PageUpdate& update = plan.pages[p];
        if (!update.missing)
            continue;
        const std::string name = foldCase(fileNameOf(update.path));
        const auto found = byName.find(name);
        if (found == byName.end() || found->second.size() != 1 || missingByName[name] != 1)
            continue;
        const UncoveredTable& there = options.uncovered[found->second.front()];
        if (!sameFields(pieces[p]->page, *there.read.page))
            continue;
        taken[found->second.front()] = true;
        update.movedFrom = update.path;
        update.path = there.path;
        update.missing = false;
        update.error.clear();
        update.location = there.read.location;
        update.foundNote = there.read.foundNote;
        rebuiltText[p] = rebuild(update, *pieces[p], *there.read.page, there.path);
    }

    // Pages of tables that are gone, taken out when asked.
    for (std::size_t p = 0; p < plan.pages.size(); ++p) {
        PageUpdate& update = plan.pages[p];
        if (!update.missing || !options.dropMissing)
            continue;
        update.state = PageUpdate::State::Dropped;
        const ReadPage& page = pieces[p]->page;
        if (!isBlankCell(page.alias))
            update.droppedCells.emplace_back("Alias", page.alias);
        if (!isBlankCell(page.description))
            update.droppedCells.emplace_back("Description", page.description);
        for (const ReadField& row : page.fields)
            if (!isBlankCell(row.description))
                update.droppedCells.emplace_back(row.name, row.description);
    }
    for (std::size_t i = 0; i < options.renames.size(); ++i)
        if (!renameUsed[i])
            plan.unusedRenames.push_back(options.renames[i]);

    // The tables left without a page get one after the last page of their folder, else at
    // the end: for each page, the new pages that follow it.
    std::vector<std::vector<std::size_t>> after(plan.pages.size() + 1);
    for (std::size_t i = 0; i < options.uncovered.size(); ++i) {
        if (taken[i])
            continue;
        const UncoveredTable& table = options.uncovered[i];
        if (!table.read.page) {
            plan.unreadableUncovered.push_back(table);
            continue;
        }
        const std::string folder = folderOf(table.read.location);
        std::size_t last = plan.pages.size();
        for (std::size_t p = 0; p < plan.pages.size(); ++p)
            if (plan.pages[p].state != PageUpdate::State::Dropped &&
                !plan.pages[p].location.empty() && folderOf(plan.pages[p].location) == folder)
                last = p;
        after[last].push_back(i);
    }

    // The text: each piece as it was, but for the pages rebuilt, taken out and added.
    std::vector<PageUpdate> ordered;
    ordered.reserve(plan.pages.size() + options.uncovered.size());
    plan.text.reserve(dictionary.text.size() + dictionary.text.size() / 8);
    bool lf = false;
    for (const DictionaryPiece* piece : pieces)
        lf = piece->page.lfLineEnds;
    const auto addPages = [&](const std::vector<std::size_t>& tables, std::size_t at, bool lfEnds) {
        for (const std::size_t i : tables) {
            const UncoveredTable& table = options.uncovered[i];
            // The line end the text before lacks belongs to the page put in after it.
            const std::size_t start = plan.text.size();
            if (!plan.text.empty() && plan.text.back() != '\n')
                plan.text += lfEnds ? "\n" : "\r\n";
            Page page = *table.read.page;
            page.path = table.path;
            for (PageField& field : page.fields)
                field.description.clear();
            page.alias.clear();
            page.description.clear();
            std::string text = renderPage(page);
            if (lfEnds)
                text = withLfLineEnds(text);
            PageUpdate& added = ordered.emplace_back();
            added.state = PageUpdate::State::Added;
            added.path = table.path;
            added.line = 0;
            added.offset = at;
            added.length = 0;
            added.newOffset = start;
            added.newLength = plan.text.size() - start + text.size();
            added.location = table.read.location;
            added.foundNote = table.read.foundNote;
            added.fields = page.fields.size();
            plan.text += text;
        }
    };
    std::size_t next = 0;
    for (const DictionaryPiece& piece : dictionary.pieces) {
        if (piece.kind == DictionaryPiece::Kind::Text) {
            plan.text += dictionary.textOf(piece);
            continue;
        }
        PageUpdate& update = plan.pages[next];
        update.newOffset = plan.text.size();
        switch (update.state) {
        case PageUpdate::State::Rebuilt:
            plan.text += rebuiltText[next];
            break;
        case PageUpdate::State::Dropped:
            break;
        default:
            plan.text += dictionary.textOf(piece);
            break;
        }
        update.newLength = plan.text.size() - update.newOffset;
        ordered.push_back(std::move(update));
        addPages(after[next], piece.offset + piece.length, piece.page.lfLineEnds);
        ++next;
    }
    addPages(after[plan.pages.size()], dictionary.text.size(), lf);
    plan.pages = std::move(ordered);

    // Pages of the same table: by where the reader found it, else by their paths.
    std::unordered_map<std::string, std::size_t> firstLine;
    for (PageUpdate& update : plan.pages) {
        if (update.state == PageUpdate::State::Added)
            continue;
        const std::string key = update.location.empty() ? tableKey(update.path) : update.location;
        const auto [found, first] = firstLine.try_emplace(key, update.line);
        update.sameTableAs = first ? 0 : found->second;
    }
    // One's first page is a suggestion's TABLE where no other page has its file name.
    std::unordered_map<std::string, std::size_t> names;
    for (const PageUpdate& update : plan.pages)
        ++names[foldCase(fileNameOf(update.path))];
    for (PageUpdate& update : plan.pages)
        for (RenameSuggestion& suggestion : update.comparison.suggestions)
            suggestion.table = names[foldCase(fileNameOf(update.path))] == 1
                                   ? fileNameOf(update.path)
                                   : update.path;
    sayWhereBytesGo(plan.notes, plan.pages);
    return plan;
}

std::string updateSummary(const UpdatePlan& plan)
{
    return updateSummary(std::vector<const UpdatePlan*>{&plan});
}

std::string updateSummary(const std::vector<const UpdatePlan*>& plans)
{
    std::string out;
    std::size_t counts[5] = {};
    std::size_t pageCount = 0, otherText = 0, brokenPages = 0, dropped = 0, droppedPages = 0;
    std::size_t imported = 0;
    bool changes = false;
    for (const UpdatePlan* plan : plans) {
        for (const PageUpdate& page : plan->pages) {
            const std::string path = shown(page.path);
            switch (page.state) {
            case PageUpdate::State::Unchanged:
                out += path + ": up to date\n";
                break;
            case PageUpdate::State::Unreadable:
                if (page.missing)
                    out += path + ": table missing, its page stays as it is: " +
                           shown(reasonOf(page.error, page.path)) +
                           " (--drop-missing takes it out)\n";
                else
                    out += path + ": cannot be read, its page stays as it is: " +
                           shown(reasonOf(page.error, page.path)) + "\n";
                break;
            case PageUpdate::State::Rebuilt:
                if (page.movedFrom.empty())
                    out += path + ": rebuilt from its table\n";
                else
                    out += path + ": its table moved here from " + shown(page.movedFrom) +
                           "; the page follows it, every description kept\n";
                appendComparison(out, page.comparison);
                break;
            case PageUpdate::State::Added:
                out += "no page: " + path + "; a page of its " +
                       plural(page.fields, "field", "fields") + " is added";
                // Of several files, the one that takes it.
                if (!plan->file.empty())
                    out += " in " + shown(plan->file);
                out += "\n";
                break;
            case PageUpdate::State::Dropped:
                out += path + ": table missing, its page is taken out (--drop-missing)";
                if (page.droppedCells.empty()) {
                    out += "; it held no description\n";
                    break;
                }
                out += "; what it said:\n";
                for (const auto& [cell, text] : page.droppedCells) {
                    out += "  " + shown(cell) + ":\n";
                    out += "-----\n";
                    out += shown(text);
                    out += "\n-----\n";
                }
                break;
            }
            if (!page.foundNote.empty())
                out += "  note: " + shown(page.foundNote) + "\n";
            if (page.titleDiffers && page.state != PageUpdate::State::Unreadable &&
                page.state != PageUpdate::State::Dropped)
                out += "  note: its title names another table; the \"Name of the table\" cell "
                       "counts\n";
            if (page.sameTableAs != 0)
                out += "  warning: the same table as the page at line " +
                       std::to_string(page.sameTableAs) + "; each page is updated on its own\n";
            ++counts[static_cast<std::size_t>(page.state)];
        }
        for (const UncoveredTable& table : plan->unreadableUncovered)
            out += "no page: " + shown(table.path) + "; it cannot be read, so none is added: " +
                   shown(reasonOf(table.read.error, table.path)) + "\n";
        out += importSummary(plan->imported);
        imported += plan->imported.size();
        appendNotes(out, plan->notes, plan->brokenPages, plan->notUtf8Lines, plan->file);
        pageCount += plan->pages.size();
        otherText += static_cast<std::size_t>(
            std::count_if(plan->notes.begin(), plan->notes.end(),
                          [](const TextNote& note) { return note.kind == TextNote::Kind::Text; }));
        brokenPages += plan->brokenPages;
        dropped += plan->droppedDescriptions();
        droppedPages += plan->droppedPageDescriptions();
        changes = changes || plan->changes();
    }
    // A rename names one table: it paired nothing when it paired nothing in any file.
    if (!plans.empty())
        for (const FieldRename& rename : plans.front()->unusedRenames) {
            if (!std::all_of(plans.begin(), plans.end(), [&](const UpdatePlan* plan) {
                    return std::find(plan->unusedRenames.begin(), plan->unusedRenames.end(),
                                     rename) != plan->unusedRenames.end();
                }))
                continue;
            out += renameOption({rename.from, rename.to, rename.table}) +
                   " pairs nothing: no page of " + shown(rename.table) + " has a row " +
                   shown(rename.from) + " whose table has a field " + shown(rename.to) + "\n";
        }

    using State = PageUpdate::State;
    const auto count = [&counts](State state) { return counts[static_cast<std::size_t>(state)]; };
    const std::size_t added = count(State::Added);
    out += plural(pageCount - added, "page", "pages") + ": " +
           std::to_string(count(State::Rebuilt)) + " rebuilt, " +
           std::to_string(count(State::Unchanged)) + " up to date, " +
           std::to_string(count(State::Unreadable)) + " cannot be read";
    if (count(State::Dropped) != 0)
        out += ", " + std::to_string(count(State::Dropped)) + " taken out";
    if (added != 0)
        out += "; " + plural(added, "page", "pages") + " added";
    if (otherText != 0)
        out += "; " + plural(otherText, "piece", "pieces") + " of other text kept unchanged";
    if (brokenPages != 0)
        out +=
            "; " + plural(brokenPages, "page", "pages") + " that tabledoc cannot read kept as text";
    if (imported != 0)
        out += "; " + plural(imported, "empty cell", "empty cells") +
               " filled from the tables' own descriptions";
    out += ".\n";
    if (dropped != 0)
        out += "The update drops " + plural(dropped, "description", "descriptions") +
               " of removed fields, shown above.\n";
    if (droppedPages != 0)
        out += "The update drops " + plural(droppedPages, "description", "descriptions") +
               " of missing tables' pages, shown above.\n";
    if (!changes)
        out += "Nothing changes.\n";
    return out;
}

bool CheckReport::matches() const
{
    return std::all_of(
               pages.begin(), pages.end(),
               [](const PageCheck& page) { return page.state == PageCheck::State::Matches; }) &&
           brokenPages == 0 && uncovered.empty();
}

bool CheckReport::complete() const
{
    return std::all_of(pages.begin(), pages.end(),
                       [](const PageCheck& page) { return page.complete(); });
}

CheckReport checkDictionary(const Dictionary& dictionary, const TableReader& readTable,
                            const std::vector<UncoveredTable>& uncovered)
{
    CheckReport report;
    report.notes = dictionary.notes;
    report.brokenPages = dictionary.brokenPages;
    report.notUtf8Lines = dictionary.notUtf8Lines;
    report.uncovered = uncovered;
    report.pages.reserve(dictionary.pageCount());
    std::vector<const ReadPage*> pages;
    pages.reserve(dictionary.pageCount());
    for (const DictionaryPiece& piece : dictionary.pieces) {
        if (piece.kind != DictionaryPiece::Kind::Page)
            continue;
        const ReadPage& page = piece.page;
        pages.push_back(&page);
        PageCheck& check = report.pages.emplace_back();
        check.path = page.path;
        check.line = piece.line;
        check.aliasEmpty = !isDescribed(page.alias);
        check.descriptionEmpty = !isDescribed(page.description);
        TableRead table = readSafely(readTable, page.path);
        check.location = std::move(table.location);
        check.foundNote = std::move(table.foundNote);
        if (!table.page) {
            check.state = PageCheck::State::TableMissing;
            check.error = std::move(table.error);
            check.missing = table.missing;
            check.fields = page.fields.size();
            for (const ReadField& row : page.fields) {
                if (!isDescribed(row.description))
                    check.undescribed.push_back(row.name);
            }
            check.described = check.fields - check.undescribed.size();
            continue;
        }
        std::vector<std::size_t> rowOf;
        check.comparison = compareRows(page, *table.page, {}, rowOf);
        check.state =
            check.comparison.matches() ? PageCheck::State::Matches : PageCheck::State::Differs;
        check.fields = table.page->fields.size();
        for (std::size_t field = 0; field < check.fields; ++field) {
            if (rowOf[field] == NoRow || !isDescribed(page.fields[rowOf[field]].description))
                check.undescribed.push_back(table.page->fields[field].name);
        }
        check.described = check.fields - check.undescribed.size();
    }

    // Pages of the same table: by where the reader found it, else by their paths.
    std::vector<std::string> keys(report.pages.size());
    std::unordered_map<std::string_view, std::size_t> firstLine;
    firstLine.reserve(report.pages.size());
    bool missing = false;
    bool suggestions = false;
    for (std::size_t p = 0; p < report.pages.size(); ++p) {
        PageCheck& check = report.pages[p];
        if (check.location.empty())
            keys[p] = tableKey(check.path);
        const std::string_view key = check.location.empty() ? keys[p] : check.location;
        const auto [found, first] = firstLine.try_emplace(key, check.line);
        check.sameTableAs = first ? 0 : found->second;
        missing = missing || check.missing;
        suggestions = suggestions || !check.comparison.suggestions.empty();
    }
    // Where the update would point a missing table's page, as it finds moves.
    if (missing && !uncovered.empty()) {
        std::unordered_map<std::string, std::vector<std::size_t>> byName;
        for (std::size_t i = 0; i < uncovered.size(); ++i)
            if (uncovered[i].read.page)
                byName[foldCase(fileNameOf(uncovered[i].path))].push_back(i);
        std::unordered_map<std::string, std::size_t> missingByName;
        for (const PageCheck& check : report.pages)
            if (check.missing)
                ++missingByName[foldCase(fileNameOf(check.path))];
        for (std::size_t p = 0; p < report.pages.size(); ++p) {
            PageCheck& check = report.pages[p];
            if (!check.missing)
                continue;
            const std::string name = foldCase(fileNameOf(check.path));
            const auto found = byName.find(name);
            if (found != byName.end() && found->second.size() == 1 && missingByName[name] == 1 &&
                sameFields(*pages[p], *uncovered[found->second.front()].read.page))
                check.movedTo = uncovered[found->second.front()].path;
        }
    }
    // A suggestion's TABLE is the file name where no other page has it.
    if (suggestions) {
        std::unordered_map<std::string, std::size_t> names;
        for (const PageCheck& check : report.pages)
            ++names[foldCase(fileNameOf(check.path))];
        for (PageCheck& check : report.pages)
            for (RenameSuggestion& suggestion : check.comparison.suggestions)
                suggestion.table = names[foldCase(fileNameOf(check.path))] == 1
                                       ? fileNameOf(check.path)
                                       : check.path;
    }
    return report;
}

CheckReport mergedReport(std::vector<CheckReport> reports, const std::vector<std::string>& files,
                         std::vector<UncoveredTable> uncovered)
{
    CheckReport merged;
    if (reports.size() == 1 && (files.empty() || files.front().empty())) {
        merged = std::move(reports.front());
        merged.uncovered = std::move(uncovered);
        return merged;
    }
    std::size_t pages = 0;
    for (const CheckReport& report : reports)
        pages += report.pages.size();
    merged.pages.reserve(pages);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        CheckReport& report = reports[i];
        const std::string& file = i < files.size() ? files[i] : std::string();
        for (PageCheck& page : report.pages) {
            page.file = file;
            merged.pages.push_back(std::move(page));
        }
        for (TextNote& note : report.notes) {
            note.file = file;
            merged.notes.push_back(std::move(note));
        }
        merged.brokenPages += report.brokenPages;
        merged.notUtf8Lines += report.notUtf8Lines;
    }
    merged.uncovered = std::move(uncovered);
    return merged;
}

std::string checkSummary(const CheckReport& report)
{
    std::string out;
    std::size_t differ = 0;
    std::size_t missing = 0;
    std::size_t incomplete = 0;
    for (const PageCheck& page : report.pages) {
        out += shown(page.path) + ": ";
        if (page.state == PageCheck::State::TableMissing) {
            ++missing;
            out += "table missing (" + shown(reasonOf(page.error, page.path)) + "); ";
            if (!page.movedTo.empty())
                out += "it moved to " + shown(page.movedTo) +
                       ", as its name and fields tell: tabledoc update follows it; ";
        } else if (page.state == PageCheck::State::Differs) {
            ++differ;
            const PageComparison& c = page.comparison;
            std::vector<std::string> parts;
            if (!c.added.empty())
                parts.push_back(plural(c.added.size(), "field", "fields") + " added (" +
                                joined(c.added) + ")");
            if (!c.removed.empty()) {
                std::vector<std::string> names;
                for (const RemovedField& field : c.removed)
                    names.push_back(field.name);
                parts.push_back(plural(names.size(), "field", "fields") + " removed (" +
                                joined(names) + ")");
            }
            std::vector<std::string> changed;
            std::vector<std::string> moved;
            for (const FieldChange& field : c.changed)
                (field.onlyMoved() ? moved : changed).push_back(field.name);
            if (!changed.empty())
                parts.push_back(plural(changed.size(), "field", "fields") + " changed (" +
                                joined(changed) + ")");
            if (!moved.empty())
                parts.push_back(plural(moved.size(), "field", "fields") + " moved or renumbered (" +
                                joined(moved) + ")");
            if (c.oldRecordSize != c.newRecordSize)
                parts.push_back("size of the registration " + shown(c.oldRecordSize) + " → " +
                                c.newRecordSize);
            for (const RenameSuggestion& suggestion : c.suggestions)
                parts.push_back(shown(renameOption(suggestion)) +
                                " would carry the description of " + shown(suggestion.from) +
                                " over to " + shown(suggestion.to));
            out += "does not match its table: ";
            for (std::size_t i = 0; i < parts.size(); ++i)
                out += (i == 0 ? "" : ", ") + parts[i];
            out += "; ";
        }
        out += std::to_string(page.described) + " of " + plural(page.fields, "field", "fields") +
               " described";
        if (page.aliasEmpty)
            out += "; Alias empty";
        if (page.descriptionEmpty)
            out += "; Description empty";
        if (page.sameTableAs != 0)
            out += "; warning: the same table as the page at line " +
                   std::to_string(page.sameTableAs) + (page.file.empty() ? "" : " of its file");
        if (!page.foundNote.empty())
            out += "; " + shown(page.foundNote);
        out += "\n";
        for (const PageCheck::ParentWithoutPage& parent : page.parentsWithoutPage)
            out += "  relation: " + shown(parent.relation) + "; " + shown(parent.parentTable) +
                   " has no page\n";
        if (!page.complete())
            ++incomplete;
    }
    for (const UncoveredTable& table : report.uncovered) {
        out += "no page: " + shown(table.path);
        if (!table.read.page)
            out += " (it cannot be read: " + shown(reasonOf(table.read.error, table.path)) + ")";
        out += "\n";
    }
    appendNotes(out, report.notes, report.brokenPages, report.notUtf8Lines);
    const std::size_t matching = report.pages.size() - differ - missing;
    out += plural(report.pages.size(), "page", "pages") + ": " +
           plural(matching, "matches its table", "match their tables") + ", " +
           std::to_string(differ) + (differ == 1 ? " does not" : " do not") + ", " +
           plural(missing, "table", "tables") + " missing; " + std::to_string(incomplete) +
           " with empty cells";
    if (report.brokenPages != 0)
        out += "; " + plural(report.brokenPages, "page", "pages") + " that tabledoc cannot read";
    if (!report.uncovered.empty())
        out += "; " + plural(report.uncovered.size(), "table", "tables") + " without a page";
    out += ".\n";
    return out;
}

namespace {

std::string jsonList(const std::vector<std::string>& items)
{
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : ", ") + jsonString(items[i]);
    return out + "]";
}

std::string jsonBool(bool value)
{
    return value ? "true" : "false";
}

// A cell that holds a number, as a JSON number without its padding; null when it holds none.
std::string jsonNumber(std::string_view cell)
{
    const std::size_t first = cell.find_first_not_of('0');
    const std::string_view digits = first == std::string_view::npos
                                        ? cell.substr(cell.empty() ? 0 : cell.size() - 1)
                                        : cell.substr(first);
    if (cell.empty() || digits.size() > 15 ||
        !std::all_of(cell.begin(), cell.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "null";
    return std::string(digits);
}

std::string_view stateName(PageCheck::State state)
{
    switch (state) {
    case PageCheck::State::Matches:
        return "matches";
    case PageCheck::State::Differs:
        return "differs";
    case PageCheck::State::TableMissing:
        break;
    }
    return "table_missing";
}

std::string jsonCells(std::string_view name, std::string_view order, std::string_view type,
                      std::string_view size, std::string_view decimals)
{
    return "{\"name\": " + jsonString(name) + ", \"order\": " + jsonString(order) +
           ", \"type\": " + jsonString(type) + ", \"size\": " + jsonString(size) +
           ", \"decimals\": " + jsonString(decimals) + "}";
}

void appendPageJson(std::string& out, const PageCheck& page)
{
    const PageComparison& c = page.comparison;
    const bool missing = page.state == PageCheck::State::TableMissing;
    out += "    {\n";
    out += "      \"path\": " + jsonString(page.path) + ",\n";
    out += "      \"file\": " + (page.file.empty() ? std::string("null") : jsonString(page.file)) +
           ",\n";
    out += "      \"line\": " + std::to_string(page.line) + ",\n";
    out += "      \"state\": \"" + std::string(stateName(page.state)) + "\",\n";
    out += "      \"error\": " +
           (missing ? jsonString(reasonOf(page.error, page.path)) : std::string("null")) + ",\n";
    out += "      \"fields\": " + std::to_string(page.fields) + ",\n";
    out += "      \"described\": " + std::to_string(page.described) + ",\n";
    out += "      \"undescribed\": " + jsonList(page.undescribed) + ",\n";
    out += "      \"alias_empty\": " + jsonBool(page.aliasEmpty) + ",\n";
    out += "      \"description_empty\": " + jsonBool(page.descriptionEmpty) + ",\n";
    out += "      \"added\": " + jsonList(c.added) + ",\n";
    out += "      \"removed\": [";
    for (std::size_t i = 0; i < c.removed.size(); ++i) {
        const RemovedField& field = c.removed[i];
        out += (i == 0 ? "\n" : ",\n");
        out += "        {\"name\": " + jsonString(field.name) +
               ", \"order\": " + jsonString(field.order) +
               ", \"description\": " + jsonString(field.description) + "}";
    }
    out += c.removed.empty() ? "],\n" : "\n      ],\n";
    out += "      \"changed\": [";
    for (std::size_t i = 0; i < c.changed.size(); ++i) {
        const FieldChange& field = c.changed[i];
        out += (i == 0 ? "\n" : ",\n");
        out += "        {\"name\": " + jsonString(field.name) +
               ", \"moved\": " + jsonBool(field.moved) + ",\n";
        out += "         \"page\": " +
               jsonCells(field.oldName, field.oldOrder, field.oldType, field.oldSize,
                         field.oldDecimals) +
               ",\n";
        out +=
            "         \"table\": " +
            jsonCells(field.name, field.newOrder, field.newType, field.newSize, field.newDecimals) +
            "}";
    }
    out += c.changed.empty() ? "],\n" : "\n      ],\n";
    out += "      \"record_size\": {\"page\": " + jsonNumber(c.oldRecordSize) +
           ", \"table\": " + (missing ? std::string("null") : jsonNumber(c.newRecordSize)) + "},\n";
    out += "      \"same_table_as\": " +
           (page.sameTableAs == 0 ? std::string("null") : std::to_string(page.sameTableAs)) + ",\n";
    out += "      \"found\": " +
           (page.foundNote.empty() ? std::string("null") : jsonString(page.foundNote)) + ",\n";
    out += "      \"moved_to\": " +
           (page.movedTo.empty() ? std::string("null") : jsonString(page.movedTo)) + ",\n";
    out += "      \"rename_suggestions\": [";
    for (std::size_t i = 0; i < c.suggestions.size(); ++i)
        out += (i == 0 ? "" : ", ") + std::string("{\"from\": ") +
               jsonString(c.suggestions[i].from) + ", \"to\": " + jsonString(c.suggestions[i].to) +
               ", \"option\": " + jsonString(renameOption(c.suggestions[i])) + "}";
    out += "],\n";
    out += "      \"parents_without_page\": [";
    for (std::size_t i = 0; i < page.parentsWithoutPage.size(); ++i)
        out += std::string(i == 0 ? "\n" : ",\n") +
               "        {\"parent_table\": " + jsonString(page.parentsWithoutPage[i].parentTable) +
               ", \"relation\": " + jsonString(page.parentsWithoutPage[i].relation) + "}";
    out += page.parentsWithoutPage.empty() ? "]\n" : "\n      ]\n";
    out += "    }";
}

} // namespace

std::string checkJson(const CheckReport& report)
{
    std::string out = "{\n";
    out += "  \"format_version\": " + std::to_string(CheckJsonVersion) + ",\n";
    out += "  \"matches\": " + jsonBool(report.matches()) + ",\n";
    out += "  \"complete\": " + jsonBool(report.complete()) + ",\n";
    out += "  \"pages\": [";
    for (std::size_t i = 0; i < report.pages.size(); ++i) {
        out += i == 0 ? "\n" : ",\n";
        appendPageJson(out, report.pages[i]);
    }
    out += report.pages.empty() ? "],\n" : "\n  ],\n";
    out += "  \"no_page\": [";
    for (std::size_t i = 0; i < report.uncovered.size(); ++i) {
        const UncoveredTable& table = report.uncovered[i];
        out += i == 0 ? "\n" : ",\n";
        out += "    {\"path\": " + jsonString(table.path) + ", \"error\": " +
               (table.read.page ? std::string("null")
                                : jsonString(reasonOf(table.read.error, table.path))) +
               "}";
    }
    out += report.uncovered.empty() ? "],\n" : "\n  ],\n";
    const auto list = [&](const char* key, bool notUtf8) {
        out += "  \"" + std::string(key) + "\": [";
        bool first = true;
        for (const TextNote& note : report.notes) {
            if ((note.kind == TextNote::Kind::NotUtf8) != notUtf8)
                continue;
            out += first ? "\n" : ",\n";
            first = false;
            out += "    {\"file\": " +
                   (note.file.empty() ? std::string("null") : jsonString(note.file)) +
                   ", \"line\": " + std::to_string(note.line) +
                   ", \"note\": " + jsonString(note.note);
            if (!notUtf8)
                out += ", \"broken_page\": " + jsonBool(note.brokenPage());
            out += "}";
        }
        out += first ? "],\n" : "\n  ],\n";
    };
    list("not_pages", false);
    out += "  \"broken_pages\": " + std::to_string(report.brokenPages) + ",\n";
    list("not_utf8", true);
    out += "  \"not_utf8_lines\": " + std::to_string(report.notUtf8Lines) + "\n";
    out += "}\n";
    return out;
}

} // namespace tabledoc::doc

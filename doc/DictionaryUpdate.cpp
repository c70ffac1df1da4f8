#include "DictionaryUpdate.h"

#include "FieldPairing.h"
#include "Outputs.h"
#include "TextHelpers.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <unordered_map>

namespace tabledoc::doc {

namespace {

// For each field of the table, the row of the page that describes it, or NoRow.
std::vector<std::size_t> pairFields(const ReadPage& page, const Page& table)
{
    return pairByName(page.fields, table.fields);
}

std::string recordSizeCell(const Page& table)
{
    // As the closing line states it.
    return ZeroPad(static_cast<std::int32_t>(recordSize(table)), 10);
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
                 std::size_t notUtf8Lines)
{
    std::size_t namedBroken = 0;
    std::size_t namedNotUtf8 = 0;
    for (const TextNote& note : notes) {
        out += "line " + std::to_string(note.line) + ": " + shown(note.note) + "\n";
        namedBroken += note.kind == TextNote::Kind::BrokenPage ? 1 : 0;
        namedNotUtf8 += note.kind == TextNote::Kind::NotUtf8 ? 1 : 0;
    }
    if (brokenPages > namedBroken)
        out += "... and " + plural(brokenPages - namedBroken, "more page", "more pages") +
               " that tabledoc cannot read, kept as text\n";
    if (notUtf8Lines > namedNotUtf8)
        out += "... and " + plural(notUtf8Lines - namedNotUtf8, "more line", "more lines") +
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

// For each page in order, the line of the first page before it of the same table, or 0.
std::vector<std::size_t> sameTables(const Dictionary& dictionary)
{
    std::vector<std::size_t> lines;
    std::unordered_map<std::string, std::size_t> firstLine;
    for (const DictionaryPiece& piece : dictionary.pieces) {
        if (piece.kind != DictionaryPiece::Kind::Page)
            continue;
        const auto [found, first] = firstLine.try_emplace(tableKey(piece.page.path), piece.line);
        lines.push_back(first ? 0 : found->second);
    }
    return lines;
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
        const bool rebuilt = page < pages.size() && pages[page].offset <= note.offset &&
                             pages[page].state == PageUpdate::State::Rebuilt;
        note.note += rebuilt ? "; written in UTF-8 in the rebuilt page" : "; kept byte for byte";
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

PageComparison comparePage(const ReadPage& page, const Page& table)
{
    PageComparison comparison;
    const std::vector<std::size_t> rowOf = pairFields(page, table);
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
        std::string order = orderCell(now);
        const std::string_view type = TypeLabel(now.type);
        std::string size = sizeCell(now);
        std::string decimals = decimalsCell(now);
        if (kept[field] && was.name == now.name && was.order == order && was.type == type &&
            was.size == size && was.decimals == decimals)
            continue;
        comparison.changed.push_back({now.name, was.name, was.order, std::move(order), was.type,
                                      std::string(type), was.size, std::move(size), was.decimals,
                                      std::move(decimals), !kept[field]});
    }
    for (std::size_t row = 0; row < page.fields.size(); ++row) {
        if (!rowPaired[row]) {
            const ReadField& was = page.fields[row];
            comparison.removed.push_back({was.name, was.order, was.description});
        }
    }
    comparison.oldRecordSize = page.recordSize;
    comparison.newRecordSize = recordSizeCell(table);
    return comparison;
}

Page rebuildPage(const ReadPage& page, const Page& table)
{
    const std::vector<std::size_t> rowOf = pairFields(page, table);
    Page rebuilt;
    rebuilt.path = page.path;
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
    return count(PageUpdate::State::Rebuilt) != 0;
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

UpdatePlan planUpdate(const Dictionary& dictionary, const TableReader& readTable)
{
    UpdatePlan plan;
    plan.notes = dictionary.notes;
    plan.brokenPages = dictionary.brokenPages;
    plan.notUtf8Lines = dictionary.notUtf8Lines;
    const std::vector<std::size_t> sameTableAs = sameTables(dictionary);
    // The text is made only once a page changes: up to then it is the dictionary's.
    bool rebuilt = false;
    const auto keep = [&](const DictionaryPiece& piece) {
        if (rebuilt)
            plan.text += dictionary.textOf(piece);
    };
    for (const DictionaryPiece& piece : dictionary.pieces) {
        if (piece.kind == DictionaryPiece::Kind::Text) {
            keep(piece);
            continue;
        }
        const ReadPage& page = piece.page;
        PageUpdate& update = plan.pages.emplace_back();
        update.path = page.path;
        update.line = piece.line;
        update.offset = piece.offset;
        update.length = piece.length;
        // Until a page changes, every piece stands where it stood.
        update.newOffset = rebuilt ? plan.text.size() : piece.offset;
        update.newLength = piece.length;
        update.titleDiffers = page.titlePath != page.path;
        update.sameTableAs = sameTableAs[plan.pages.size() - 1];
        TableRead table = readSafely(readTable, page.path);
        if (!table.page) {
            update.state = PageUpdate::State::Unreadable;
            update.error = std::move(table.error);
            keep(piece);
            continue;
        }
        update.comparison = comparePage(page, *table.page);
        if (update.comparison.matches()) {
            update.state = PageUpdate::State::Unchanged;
            keep(piece);
            continue;
        }
        update.state = PageUpdate::State::Rebuilt;
        if (!rebuilt) {
            rebuilt = true;
            plan.text.reserve(dictionary.text.size() + dictionary.text.size() / 8);
            plan.text.assign(dictionary.text, 0, piece.offset);
        }
        std::string text = renderPage(rebuildPage(page, *table.page));
        if (!page.finalLineEnd)
            text.resize(text.size() - 2);
        if (page.lfLineEnds)
            text = withLfLineEnds(text);
        update.newOffset = plan.text.size();
        update.newLength = text.size();
        plan.text += text;
    }
    if (!rebuilt)
        plan.text = dictionary.text;
    sayWhereBytesGo(plan.notes, plan.pages);
    return plan;
}

std::string updateSummary(const UpdatePlan& plan)
{
    std::string out;
    for (const PageUpdate& page : plan.pages) {
        const std::string path = shown(page.path);
        switch (page.state) {
        case PageUpdate::State::Unchanged:
            out += path + ": up to date\n";
            break;
        case PageUpdate::State::Unreadable:
            out += path + ": cannot be read, its page stays as it is: " +
                   shown(reasonOf(page.error, page.path)) + "\n";
            break;
        case PageUpdate::State::Rebuilt:
            out += path + ": rebuilt from its table\n";
            appendComparison(out, page.comparison);
            break;
        }
        if (page.titleDiffers && page.state != PageUpdate::State::Unreadable)
            out += "  note: its title names another table; the \"Name of the table\" cell counts\n";
        if (page.sameTableAs != 0)
            out += "  warning: the same table as the page at line " +
                   std::to_string(page.sameTableAs) + "; each page is updated on its own\n";
    }
    appendNotes(out, plan.notes, plan.brokenPages, plan.notUtf8Lines);

    out += plural(plan.pages.size(), "page", "pages") + ": " +
           std::to_string(plan.count(PageUpdate::State::Rebuilt)) + " rebuilt, " +
           std::to_string(plan.count(PageUpdate::State::Unchanged)) + " up to date, " +
           std::to_string(plan.count(PageUpdate::State::Unreadable)) + " cannot be read";
    const auto otherText = static_cast<std::size_t>(
        std::count_if(plan.notes.begin(), plan.notes.end(),
                      [](const TextNote& note) { return note.kind == TextNote::Kind::Text; }));
    if (otherText != 0)
        out += "; " + plural(otherText, "piece", "pieces") + " of other text kept unchanged";
    if (plan.brokenPages != 0)
        out += "; " + plural(plan.brokenPages, "page", "pages") +
               " that tabledoc cannot read kept as text";
    out += ".\n";
    if (const std::size_t dropped = plan.droppedDescriptions(); dropped != 0)
        out += "The update drops " + plural(dropped, "description", "descriptions") +
               " of removed fields, shown above.\n";
    if (!plan.changes())
        out += "Nothing changes.\n";
    return out;
}

bool CheckReport::matches() const
{
    return std::all_of(
               pages.begin(), pages.end(),
               [](const PageCheck& page) { return page.state == PageCheck::State::Matches; }) &&
           brokenPages == 0;
}

bool CheckReport::complete() const
{
    return std::all_of(pages.begin(), pages.end(),
                       [](const PageCheck& page) { return page.complete(); });
}

CheckReport checkDictionary(const Dictionary& dictionary, const TableReader& readTable)
{
    CheckReport report;
    report.notes = dictionary.notes;
    report.brokenPages = dictionary.brokenPages;
    report.notUtf8Lines = dictionary.notUtf8Lines;
    const std::vector<std::size_t> sameTableAs = sameTables(dictionary);
    for (const DictionaryPiece& piece : dictionary.pieces) {
        if (piece.kind != DictionaryPiece::Kind::Page)
            continue;
        const ReadPage& page = piece.page;
        PageCheck& check = report.pages.emplace_back();
        check.path = page.path;
        check.line = piece.line;
        check.aliasEmpty = !isDescribed(page.alias);
        check.descriptionEmpty = !isDescribed(page.description);
        check.sameTableAs = sameTableAs[report.pages.size() - 1];
        TableRead table = readSafely(readTable, page.path);
        if (!table.page) {
            check.state = PageCheck::State::TableMissing;
            check.error = std::move(table.error);
            check.fields = page.fields.size();
            for (const ReadField& row : page.fields) {
                if (!isDescribed(row.description))
                    check.undescribed.push_back(row.name);
            }
            check.described = check.fields - check.undescribed.size();
            continue;
        }
        check.comparison = comparePage(page, *table.page);
        check.state =
            check.comparison.matches() ? PageCheck::State::Matches : PageCheck::State::Differs;
        const std::vector<std::size_t> rowOf = pairFields(page, *table.page);
        check.fields = table.page->fields.size();
        for (std::size_t field = 0; field < check.fields; ++field) {
            if (rowOf[field] == NoRow || !isDescribed(page.fields[rowOf[field]].description))
                check.undescribed.push_back(table.page->fields[field].name);
        }
        check.described = check.fields - check.undescribed.size();
    }
    return report;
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
            out +=
                "; warning: the same table as the page at line " + std::to_string(page.sameTableAs);
        out += "\n";
        if (!page.complete())
            ++incomplete;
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
           (page.sameTableAs == 0 ? std::string("null") : std::to_string(page.sameTableAs)) + "\n";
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
    const auto list = [&](const char* key, bool notUtf8) {
        out += "  \"" + std::string(key) + "\": [";
        bool first = true;
        for (const TextNote& note : report.notes) {
            if ((note.kind == TextNote::Kind::NotUtf8) != notUtf8)
                continue;
            out += first ? "\n" : ",\n";
            first = false;
            out += "    {\"line\": " + std::to_string(note.line) +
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

/*
 * Pairs the table pages of two dictionaries, works out what changed in each pair and writes the
 * result as plain text, Markdown or JSON. diffDictionaries pairs in up to three passes, each
 * looking only at the pages the earlier ones left over: by the page's own key, by the key the
 * caller's resolve gives, and by bare file name. Pairs whose text is not plainly the same go
 * through comparePages and pages without a partner through wholePage, which gives one list in the
 * order of the new pages, with removed tables put in where they stood. The three writers only read
 * that list. Apart from this, dictionaryLines writes a single dictionary as plain lines.
 */
#include "DictionaryDiff.h"

#include "FieldPairing.h"
#include "JsonOutput.h"
#include "SafeMarkup.h"
#include "SummaryText.h"

#include <algorithm>
#include <unordered_map>

namespace tabledoc::doc {

namespace {

// Whether two cells hold the same bytes, a line end of CR LF and one of LF taken as one: a
// checkout or an editor may have changed every line end without anyone changing a word.
bool sameCell(std::string_view a, std::string_view b)
{
    // Equal bytes need no walk; the loop below is for texts that differ at least in their line
    // ends.
    if (a == b)
        return true;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        // A CR is skipped only when an LF follows it, so "a\r\nb" equals "a\nb", while a lone CR
        // still has to meet a CR. The size is tested first because the CR may be the last
        // character.
        if (a[i] == '\r' && i + 1 < a.size() && a[i + 1] == '\n')
            ++i;
        if (b[j] == '\r' && j + 1 < b.size() && b[j + 1] == '\n')
            ++j;
        if (a[i] != b[j])
            return false;
        ++i;
        ++j;
    }
    // Both sides must be used up: "a\n" against "a" leaves one character over and counts as a
    // difference.
    return i == a.size() && j == b.size();
}

// A cell's change, or nothing when a reader sees the same or nothing on both sides.
void compareCell(std::vector<CellChange>& into, std::string field, std::string cell,
                 const std::string& before, const std::string& after)
{
    if (sameCell(before, after))
        return;
    // The kind follows from which side is described, not from which is empty: only the new side
    // gives Added, only the old side Removed, both Changed.
    const bool was = isDescribed(before);
    const bool now = isDescribed(after);
    if (!was && !now)
        return;
    const CellChange::Kind kind = !was   ? CellChange::Kind::Added
                                  : !now ? CellChange::Kind::Removed
                                         : CellChange::Kind::Changed;
    // Both texts are kept as they were read, even the one that is not described, so a writer must
    // go by the kind and not by whether before or after is empty.
    into.push_back({kind, std::move(field), std::move(cell), before, after});
}

// The part of a path after its last slash or backslash, with the letter case folded:
// "data/CUSTOMER.DBF" and "old\customer.dbf" give the same key. A path without a separator is its
// own file name; one that ends in a separator gives an empty key, which pairKeys leaves unpaired.
std::string fileNameKey(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return foldCase(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Compares two pages already taken to be of one table. Both page pointers are followed without a
// test, so they must be set. Kind is not assigned, so the default of TableDiff stands, and alias
// and description stay unset because changes to those cells go into the cells list.
TableDiff comparePages(const DiffPage& was, const DiffPage& now)
{
    const ReadPage& before = *was.page;
    const ReadPage& after = *now.page;
    TableDiff diff;
    diff.path = after.path;
    diff.oldPath = before.path;
    diff.oldLine = was.line;
    diff.newLine = now.line;
    diff.oldFile = was.file;
    diff.newFile = now.file;
    diff.oldRecordSize = before.recordSize;
    diff.newRecordSize = after.recordSize;

    // Indexed by the new page's fields: each entry is the row of the same field on the old page,
    // or NoRow when there is none.
    const std::vector<std::size_t> rowOf = pairByName(before.fields, after.fields);
    const std::vector<bool> kept = keptInPlace(rowOf);
    // Marks the old rows that found a partner; what is still unmarked after the loop over the new
    // fields was removed.
    std::vector<bool> rowPaired(before.fields.size(), false);
    // An empty field name marks a cell of the page itself. The writers rely on it to tell the
    // page's Description from the description of a field.
    compareCell(diff.cells, {}, "Alias", before.alias, after.alias);
    compareCell(diff.cells, {}, "Description", before.description, after.description);
    for (std::size_t field = 0; field < after.fields.size(); ++field) {
        const ReadField& field2 = after.fields[field];
        // An added field carries its description in its own row, so it gets no entry in the cells
        // list.
        if (rowOf[field] == NoRow) {
            diff.addedFields.push_back(field2);
            continue;
        }
        rowPaired[rowOf[field]] = true;
        const ReadField& field1 = before.fields[rowOf[field]];
        // The names are compared as well, since a pair may be spelled differently on the two
        // sides. A field whose cells are all equal is still listed when it was not kept in place.
        if (!kept[field] || field1.name != field2.name || field1.order != field2.order ||
            field1.type != field2.type || field1.size != field2.size ||
            field1.decimals != field2.decimals)
            diff.changedFields.push_back({field2.name, field1.name, field1.order, field2.order,
                                          field1.type, field2.type, field1.size, field2.size,
                                          field1.decimals, field2.decimals, !kept[field]});
        // This stands outside the condition above: a new description alone is a change of a cell,
        // not of the field. It goes under the new spelling of the name.
        compareCell(diff.cells, field2.name, "description", field1.description, field2.description);
    }
    for (std::size_t row = 0; row < before.fields.size(); ++row) {
        if (!rowPaired[row])
            diff.removedFields.push_back(before.fields[row]);
    }
    return diff;
}

// Decides between the list of changed tables and the count of equal ones. It compares the two
// paths, so diffDictionaries must level them first for a pair that did not move.
bool differs(const TableDiff& diff)
{
    return !diff.addedFields.empty() || !diff.removedFields.empty() ||
           !diff.changedFields.empty() || !diff.cells.empty() ||
           diff.oldRecordSize != diff.newRecordSize || diff.oldPath != diff.path;
}

// Describes a table found on one side only. Its path is always in path, also for a removed table,
// so the writers have one place to take the heading from; the line, file, fields and size of the
// other side keep their defaults.
TableDiff wholePage(const DiffPage& side, TableDiff::Kind kind)
{
    TableDiff diff;
    diff.kind = kind;
    diff.path = side.page->path;
    diff.alias = side.page->alias;
    diff.description = side.page->description;
    if (kind == TableDiff::Kind::Added) {
        diff.newLine = side.line;
        diff.newFile = side.file;
        diff.addedFields = side.page->fields;
        diff.newRecordSize = side.page->recordSize;
    } else {
        diff.oldPath = side.page->path;
        diff.oldLine = side.line;
        diff.oldFile = side.file;
        diff.removedFields = side.page->fields;
        diff.oldRecordSize = side.page->recordSize;
    }
    return diff;
}

// Pairs the pages left without a partner whose keys are equal: the first of a key on one
// side with the first on the other, and so on; with onlyUnique, only a key found once on
// each side. An empty key pairs with nothing.
void pairKeys(const std::vector<std::string_view>& oldKeys,
              const std::vector<std::string_view>& newKeys, std::vector<std::size_t>& partnerOfNew,
              std::vector<bool>& oldPaired, bool onlyUnique)
{
    // Mostly both sides hold the same tables in the same order.
    std::size_t same = 0;
    // Walks the common start of both lists, pairing index with index, and stops at the first
    // empty, different or already paired entry. It is left out for onlyUnique, because it would
    // pair a key before knowing whether it comes again.
    if (!onlyUnique) {
        while (same < oldKeys.size() && same < newKeys.size() && !oldKeys[same].empty() &&
               oldKeys[same] == newKeys[same] && partnerOfNew[same] == NoRow && !oldPaired[same]) {
            partnerOfNew[same] = same;
            oldPaired[same] = true;
            ++same;
        }
        // One side is used up, so nothing on the other can still find a partner.
        if (same == oldKeys.size() || same == newKeys.size())
            return;
    }
    // Each key's unpaired new pages, in order: the first, and the next after each.
    std::unordered_map<std::string_view, std::size_t> first;
    std::unordered_map<std::string_view, std::size_t> newCount;
    std::vector<std::size_t> next(newKeys.size(), NoRow);
    // Going backwards puts the lowest index at the head of each chain. With new keys A, B, A the
    // chain of A begins at 2, then index 0 goes in front: first[A] is 0, next[0] is 2 and next[2]
    // is NoRow.
    for (std::size_t i = newKeys.size(); i-- > same;) {
        if (partnerOfNew[i] != NoRow || newKeys[i].empty())
            continue;
        const auto [found, inserted] = first.try_emplace(newKeys[i], i);
        if (!inserted) {
            next[i] = found->second;
            found->second = i;
        }
        // Only unpaired pages are counted, so a name is unique when it is found once among the
        // pages left over, even if a page paired earlier has it too.
        if (onlyUnique)
            ++newCount[newKeys[i]];
    }
    if (first.empty())
        return;
    std::unordered_map<std::string_view, std::size_t> oldCount;
    if (onlyUnique) {
        for (std::size_t i = 0; i < oldKeys.size(); ++i)
            if (!oldPaired[i] && !oldKeys[i].empty())
                ++oldCount[oldKeys[i]];
    }
    // Old pages before same were paired in the walk above. Going forward here gives the first old
    // page of a key the head of the chain, the second old page the next one, and so on.
    for (std::size_t i = same; i < oldKeys.size(); ++i) {
        if (oldPaired[i] || oldKeys[i].empty())
            continue;
        const auto found = first.find(oldKeys[i]);
        // NoRow here means that the key exists but earlier old pages have taken all its new pages.
        if (found == first.end() || found->second == NoRow)
            continue;
        // A key found twice on either side gives no hint which page belongs to which, so all its
        // pages stay unpaired.
        if (onlyUnique && (oldCount[oldKeys[i]] != 1 || newCount[oldKeys[i]] != 1))
            continue;
        partnerOfNew[found->second] = i;
        oldPaired[i] = true;
        // Takes the used page off the chain. The partner must be stored first, since this
        // overwrites the index it is stored under.
        found->second = next[found->second];
    }
}

// The table cells of a field on one line, without the description, which may run over several
// lines and is written by the caller.
std::string fieldWords(const ReadField& field)
{
    return shownText(field.order) + " " + shownText(field.name) + ": " + shownText(field.type) +
           ", size " + shownText(field.size) + ", decimals " + shownText(field.decimals);
}

// Sets a text of any number of lines between two rules, so that its lines cannot be taken for
// lines of the report.
void block(std::string& out, std::string_view text)
{
    out += "-----\n";
    out += shownText(text);
    out += "\n-----\n";
}

// One line with only the cells that differ, as in "NAME: size 20 → 30; order 2 → 3".
std::string changeWords(const FieldChange& change)
{
    std::string out = shownText(change.name);
    if (change.oldName != change.name)
        out += " (" + shownText(change.oldName) + " before)";
    out += ":";
    // Each part ends in a semicolon, and the last one is cut off at the end.
    const auto part = [&](std::string_view what, const std::string& before,
                          const std::string& after) {
        if (before == after)
            return;
        out += ' ';
        out += what;
        out += ' ' + shownText(before) + " → " + shownText(after) + ';';
    };
    part("type", change.oldType, change.newType);
    part("size", change.oldSize, change.newSize);
    part("decimals", change.oldDecimals, change.newDecimals);
    part("order", change.oldOrder, change.newOrder);
    // A changed order cell already tells of the move; these words are for a row that moved while
    // its order cell stayed the same.
    if (change.moved && change.oldOrder == change.newOrder)
        out += " moved among the rows;";
    // Removes the last semicolon. When only the spelling of the name changed there is no part, and
    // this takes the colon instead, leaving "NAME (Name before)".
    out.pop_back();
    return out;
}

std::string cellWords(const CellChange& change)
{
    return change.field.empty() ? change.cell : "the description of " + shownText(change.field);
}

void appendCells(std::string& out, const std::vector<CellChange>& cells)
{
    for (const CellChange& change : cells) {
        switch (change.kind) {
        case CellChange::Kind::Added:
            out += "  " + cellWords(change) + " written:\n";
            block(out, change.after);
            break;
        case CellChange::Kind::Removed:
            out += "  " + cellWords(change) + " taken out; it was:\n";
            block(out, change.before);
            break;
        case CellChange::Kind::Changed:
            out += "  " + cellWords(change) + " changed from:\n";
            block(out, change.before);
            out += "  to:\n";
            block(out, change.after);
            break;
        }
    }
}

// Writes a page that exists on one side only. The caller picks the rows, since they are in
// addedFields or removedFields depending on the kind; alias and description are those wholePage
// filled in.
void appendWholePage(std::string& out, const TableDiff& table, const std::vector<ReadField>& rows)
{
    for (const auto& [name, cell] :
         {std::pair{"Alias", &table.alias}, std::pair{"Description", &table.description}}) {
        if (isDescribed(*cell)) {
            out += std::string("  ") + name + ":\n";
            block(out, *cell);
        }
    }
    for (const ReadField& row : rows) {
        out += "  field " + fieldWords(row);
        if (isDescribed(row.description)) {
            out += "; its description:\n";
            block(out, row.description);
        } else {
            out += "\n";
        }
    }
}

struct Counts
{
    std::size_t added = 0, removed = 0, changed = 0;
};

Counts countsOf(const DictionaryDiff& diff)
{
    Counts counts;
    for (const TableDiff& table : diff.tables) {
        if (table.kind == TableDiff::Kind::Added)
            ++counts.added;
        else if (table.kind == TableDiff::Kind::Removed)
            ++counts.removed;
        else
            ++counts.changed;
    }
    return counts;
}

// Only the first count carries the noun: "2 tables added, 0 removed, 1 changed, 7 the same."
std::string countWords(const DictionaryDiff& diff)
{
    const Counts counts = countsOf(diff);
    return plural(counts.added, "table", "tables") + " added, " + std::to_string(counts.removed) +
           " removed, " + std::to_string(counts.changed) + " changed, " +
           std::to_string(diff.samePages) + " the same.";
}

// A fence for text in Markdown that no run of backticks inside it closes.
std::string fenceFor(std::string_view text)
{
    // A fence in Markdown is closed by a run at least as long as itself, so one backtick more than
    // the longest run inside is enough. A text with "```" gets four; a text without backticks gets
    // the minimum of three.
    std::size_t longest = 0;
    std::size_t run = 0;
    for (const char c : text) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return std::string(std::max<std::size_t>(3, longest + 1), '`');
}

// Writes a text as a fenced block inside a list item. Every line is indented by two spaces, the
// width of "- ", because a line further left would end the item. The blank line at the end is what
// diffMarkdown looks for before it writes a heading.
void markdownBlock(std::string& out, std::string_view text)
{
    const std::string fence = fenceFor(text);
    std::string body;
    // The bound is inclusive, so an empty text gives one empty line and "a\n" gives "a" and an
    // empty line. At the last line end is the size, and end + 1 ends the loop.
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        body += "  " + shownText(line) + "\n";
        at = end + 1;
    }
    out += "\n  " + fence + "\n" + body + "  " + fence + "\n\n";
}

std::string markdownField(const ReadField& field)
{
    return "**" + markdownText(field.name, MarkdownPlace::Inline) + "** (" +
           markdownText(field.type, MarkdownPlace::Inline) + ", size " +
           markdownText(field.size, MarkdownPlace::Inline) + ", decimals " +
           markdownText(field.decimals, MarkdownPlace::Inline) + ", order " +
           markdownText(field.order, MarkdownPlace::Inline) + ")";
}

std::string markdownCell(const CellChange& change)
{
    return change.field.empty()
               ? change.cell
               : "The description of **" + markdownText(change.field, MarkdownPlace::Inline) + "**";
}

// A cell that holds a number, as a JSON number without its padding; null when it holds none.
std::string jsonNumber(std::string_view cell)
{
    // JSON allows no leading zeros, so they are cut: "00120" becomes 120. A cell of zeros alone
    // keeps its last one, so "000" becomes 0.
    const std::size_t first = cell.find_first_not_of('0');
    const std::string_view digits = first == std::string_view::npos
                                        ? cell.substr(cell.empty() ? 0 : cell.size() - 1)
                                        : cell.substr(first);
    // Up to 15 digits fit exactly in the double many JSON readers use; longer values become null
    // instead of being rounded. The length is taken after the padding is cut, while the digit test
    // covers the whole cell, so a space or a sign also gives null.
    if (cell.empty() || digits.size() > 15 ||
        !std::all_of(cell.begin(), cell.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "null";
    return std::string(digits);
}

// Keeps a key in the output when it has no value: null says there is no such side or cell, while
// an empty string is a cell that is there and empty.
std::string jsonOrNull(const std::string& text, bool present)
{
    return present ? jsonString(text) : std::string("null");
}

std::string jsonRow(const ReadField& field)
{
    return "{\"name\": " + jsonString(field.name) + ", \"order\": " + jsonString(field.order) +
           ", \"type\": " + jsonString(field.type) + ", \"size\": " + jsonString(field.size) +
           ", \"decimals\": " + jsonString(field.decimals) +
           ", \"description\": " + jsonString(field.description) + "}";
}

// These names are part of the JSON layout, and diffMarkdown uses them in its headings too, so
// changing one changes both outputs.
std::string_view kindName(TableDiff::Kind kind)
{
    switch (kind) {
    case TableDiff::Kind::Added:
        return "added";
    case TableDiff::Kind::Removed:
        return "removed";
    case TableDiff::Kind::Changed:
        break;
    }
    return "changed";
}

std::string_view cellKindName(CellChange::Kind kind)
{
    switch (kind) {
    case CellChange::Kind::Added:
        return "added";
    case CellChange::Kind::Removed:
        return "removed";
    case CellChange::Kind::Changed:
        break;
    }
    return "changed";
}

// Writes one key of a table object with its list, each item as the text write returns. An empty
// list stays on the line as "[]". The indents are fixed to the depth of the table objects in
// diffJson.
template <class Item, class Write>
void jsonArray(std::string& out, const char* key, const std::vector<Item>& items, Write write,
               bool last = false)
{
    out += "      \"" + std::string(key) + "\": [";
    for (std::size_t i = 0; i < items.size(); ++i) {
        out += i == 0 ? "\n" : ",\n";
        out += "        " + write(items[i]);
    }
    out += items.empty() ? "]" : "\n      ]";
    out += last ? "\n" : ",\n";
}

// The lines of a cell indented under its heading: on the heading's line when it has one line.
void appendCellLines(std::string& out, std::string_view heading, std::string_view cell)
{
    out += heading;
    if (isBlankCell(cell)) {
        out += "\n";
        return;
    }
    // A line end at the end adds no line of its own.
    while (cell.ends_with('\n') || cell.ends_with('\r'))
        cell.remove_suffix(1);
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at <= cell.size();) {
        std::size_t end = cell.find('\n', at);
        if (end == std::string_view::npos)
            end = cell.size();
        std::string_view line = cell.substr(at, end - at);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        at = end + 1;
    }
    // A text of one line stays beside its heading; with more lines, all of them go below it,
    // indented by four spaces.
    if (lines.size() == 1) {
        out += " " + shownText(lines[0]) + "\n";
        return;
    }
    out += "\n";
    for (const std::string_view line : lines)
        out += "    " + shownText(line) + "\n";
}

} // namespace

// The tables come out in the order of the new pages. Equal pages are only counted. An empty
// resolve leaves out the second pass.
DictionaryDiff diffDictionaries(const std::vector<DiffPage>& oldPages,
                                const std::vector<DiffPage>& newPages, const DiffKey& resolve)
{
    // NoRow also serves as the mark for a page without a partner. Both vectors are filled by all
    // passes, so a page once paired is not paired again.
    std::vector<std::size_t> partnerOfNew(newPages.size(), NoRow);
    std::vector<bool> oldPaired(oldPages.size(), false);
    const auto keysOf = [](const std::vector<DiffPage>& pages) {
        std::vector<std::string_view> keys;
        keys.reserve(pages.size());
        for (const DiffPage& page : pages)
            keys.push_back(page.key);
        return keys;
    };
    pairKeys(keysOf(oldPages), keysOf(newPages), partnerOfNew, oldPaired, false);
    // The keys of the pages left over, worked out only for them.
    const auto leftOver = [&](const auto& keyOf, std::vector<std::string>& oldHeld,
                              std::vector<std::string>& newHeld) {
        std::vector<std::string_view> oldKeys(oldPages.size());
        std::vector<std::string_view> newKeys(newPages.size());
        // The held strings are sized before any view of them is taken. Growing the vectors later
        // would move the strings and leave the views dangling.
        oldHeld.assign(oldPages.size(), {});
        newHeld.assign(newPages.size(), {});
        bool any = false;
        for (std::size_t i = 0; i < oldPages.size(); ++i)
            if (!oldPaired[i])
                oldKeys[i] = oldHeld[i] = keyOf(oldPages[i]);
        for (std::size_t i = 0; i < newPages.size(); ++i)
            if (partnerOfNew[i] == NoRow) {
                newKeys[i] = newHeld[i] = keyOf(newPages[i]);
                any = any || !newKeys[i].empty();
            }
        // An empty list of new keys tells the caller that no new page left over has a key, so the
        // pass can be left out.
        return std::pair{std::move(oldKeys),
                         any ? std::move(newKeys) : std::vector<std::string_view>{}};
    };
    std::vector<std::string> oldHeld;
    std::vector<std::string> newHeld;
    if (resolve) {
        auto [oldKeys, newKeys] = leftOver(resolve, oldHeld, newHeld);
        if (!newKeys.empty())
            pairKeys(oldKeys, newKeys, partnerOfNew, oldPaired, false);
    }
    // A table that moved: its file name, in any letter case, once on each side.
    std::vector<bool> pairedByKey(newPages.size(), false);
    // Taken before the pass by file name, because afterwards partnerOfNew no longer tells a table
    // found by its key from one that moved.
    for (std::size_t i = 0; i < newPages.size(); ++i)
        pairedByKey[i] = partnerOfNew[i] != NoRow;
    {
        // The held strings are used again here; the views from the second pass ended with their
        // block.
        auto [oldKeys, newKeys] = leftOver(
            [](const DiffPage& page) { return fileNameKey(page.page->path); }, oldHeld, newHeld);
        // The last argument asks for unique names: a file name left over in two folders on one
        // side pairs with nothing, and its pages are listed as removed and added.
        if (!newKeys.empty())
            pairKeys(oldKeys, newKeys, partnerOfNew, oldPaired, true);
    }

    DictionaryDiff diff;
    std::size_t nextOld = 0;
    // Lists the unpaired old pages before end and never goes back. With old A, B, C and new A, C,
    // the partner of C is index 2, so B is listed as removed just before C is handled. A partner
    // behind nextOld lists nothing.
    const auto removedUpTo = [&](std::size_t end) {
        for (; nextOld < end; ++nextOld) {
            if (!oldPaired[nextOld])
                diff.tables.push_back(wholePage(oldPages[nextOld], TableDiff::Kind::Removed));
        }
    };
    for (std::size_t i = 0; i < newPages.size(); ++i) {
        const std::size_t partner = partnerOfNew[i];
        if (partner == NoRow) {
            diff.tables.push_back(wholePage(newPages[i], TableDiff::Kind::Added));
            continue;
        }
        removedUpTo(partner);
        const DiffPage& was = oldPages[partner];
        const DiffPage& now = newPages[i];
        // Equal text settles only a pair found by key. A pair found by file name goes on to
        // comparePages, so that a different path is still noticed.
        if (was.text == now.text && pairedByKey[i]) {
            ++diff.samePages;
            continue;
        }
        TableDiff table = comparePages(was, now);
        // Written otherwise, the same table: its path is news only when it moved.
        if (pairedByKey[i])
            table.oldPath = table.path;
        // The texts may differ only in what comparePages passes over, such as line ends; such a
        // page counts as the same.
        if (differs(table))
            diff.tables.push_back(std::move(table));
        else
            ++diff.samePages;
    }
    // Removed pages that stood after the last partner, or all of them when there are no new pages.
    removedUpTo(oldPages.size());
    return diff;
}

// Joins the text between the pages in order, each piece closed by a line end. Blank pieces are
// left out, so a changed number of empty lines between pages makes no difference, and neither does
// text that moved past a page. Pieces that start as a page but are not one are text here too.
std::string textOutsidePages(const Dictionary& dictionary)
{
    std::string text;
    for (const DictionaryPiece& piece : dictionary.pieces) {
        if (piece.kind != DictionaryPiece::Kind::Text)
            continue;
        const std::string_view pieceText = dictionary.textOf(piece);
        if (isBlankCell(pieceText))
            continue;
        text += pieceText;
        text += '\n';
    }
    return text;
}

std::string diffText(const DictionaryDiff& diff)
{
    std::string out;
    for (const TableDiff& table : diff.tables) {
        const std::string path = shownText(table.path);
        switch (table.kind) {
        case TableDiff::Kind::Added:
            out += path + ": table added, " + plural(table.addedFields.size(), "field", "fields") +
                   "\n";
            appendWholePage(out, table, table.addedFields);
            // Continues the loop over the tables, not only the switch: the lines below are for
            // pairs.
            continue;
        case TableDiff::Kind::Removed:
            out += path + ": table removed, " +
                   plural(table.removedFields.size(), "field", "fields") + "\n";
            appendWholePage(out, table, table.removedFields);
            continue;
        case TableDiff::Kind::Changed:
            break;
        }
        out += path + ":\n";
        if (table.oldPath != table.path)
            out += "  moved from " + shownText(table.oldPath) + "\n";
        for (const ReadField& field : table.addedFields) {
            out += "  field added: " + fieldWords(field);
            if (isDescribed(field.description)) {
                out += "; its description:\n";
                block(out, field.description);
            } else {
                out += "\n";
            }
        }
        for (const ReadField& field : table.removedFields) {
            out += "  field removed: " + fieldWords(field);
            if (isDescribed(field.description)) {
                out += "; its description was:\n";
                block(out, field.description);
            } else {
                out += "\n";
            }
        }
        // Fields that only moved are gathered on one line after the other changes, since one moved
        // row can shift the order of many others: "fields moved: NAME (2 → 3), CITY (3 → 4)".
        std::string moved;
        for (const FieldChange& change : table.changedFields) {
            if (!change.onlyMoved()) {
                out += "  field changed: " + changeWords(change) + "\n";
                continue;
            }
            moved += moved.empty() ? "  fields moved: " : ", ";
            moved += shownText(change.name);
            if (change.oldOrder != change.newOrder)
                moved +=
                    " (" + shownText(change.oldOrder) + " → " + shownText(change.newOrder) + ")";
        }
        if (!moved.empty())
            out += moved + "\n";
        if (table.oldRecordSize != table.newRecordSize)
            out += "  size of the registration: " + shownText(table.oldRecordSize) + " → " +
                   shownText(table.newRecordSize) + "\n";
        appendCells(out, table.cells);
    }
    if (diff.otherTextDiffers)
        out += "The text outside the pages differs.\n";
    if (diff.same())
        out += "No table and no description differs (" + plural(diff.samePages, "page", "pages") +
               " the same).\n";
    else
        out += countWords(diff) + "\n";
    return out;
}

std::string diffMarkdown(const DictionaryDiff& diff)
{
    std::string out = "# Changes of the dictionary\n\n";
    out += markdownText(diff.same() ? "No table and no description differs." : countWords(diff),
                        MarkdownPlace::Block);
    out += "\n";
    for (const TableDiff& table : diff.tables) {
        // A heading needs a blank line before it. A fenced block already ends with one, a plain
        // list line does not.
        out += out.ends_with("\n\n") ? "## " : "\n## ";
        out += markdownText(table.path, MarkdownPlace::Heading) + ": " +
               (table.kind == TableDiff::Kind::Changed
                    ? std::string("changed")
                    : "table " + std::string(kindName(table.kind))) +
               "\n\n";
        if (table.kind != TableDiff::Kind::Changed) {
            for (const ReadField& row :
                 table.kind == TableDiff::Kind::Added ? table.addedFields : table.removedFields) {
                out += "- Field " + markdownField(row) + "\n";
                if (isDescribed(row.description))
                    markdownBlock(out, row.description);
            }
            for (const auto& [name, cell] :
                 {std::pair{"Alias", &table.alias}, std::pair{"Description", &table.description}}) {
                if (isDescribed(*cell)) {
                    out += std::string("- ") + name + "\n";
                    markdownBlock(out, *cell);
                }
            }
            continue;
        }
        if (table.oldPath != table.path)
            out += "- Moved from " + markdownText(table.oldPath, MarkdownPlace::Inline) + "\n";
        for (const ReadField& field : table.addedFields) {
            out += "- Field added: " + markdownField(field) + "\n";
            if (isDescribed(field.description))
                markdownBlock(out, field.description);
        }
        for (const ReadField& field : table.removedFields) {
            out += "- Field removed: " + markdownField(field) + "\n";
            if (isDescribed(field.description))
                markdownBlock(out, field.description);
        }
        // Unlike diffText, this gives a field that only moved its own line. The words are put
        // together first and escaped as a whole, so names and types in them cannot act as markup.
        for (const FieldChange& change : table.changedFields)
            out += "- Field changed: " + markdownText(changeWords(change), MarkdownPlace::Inline) +
                   "\n";
        if (table.oldRecordSize != table.newRecordSize)
            out += "- Size of the registration: " +
                   markdownText(table.oldRecordSize, MarkdownPlace::Inline) + " → " +
                   markdownText(table.newRecordSize, MarkdownPlace::Inline) + "\n";
        for (const CellChange& change : table.cells) {
            switch (change.kind) {
            case CellChange::Kind::Added:
                out += "- " + markdownCell(change) + " written:\n";
                markdownBlock(out, change.after);
                break;
            case CellChange::Kind::Removed:
                out += "- " + markdownCell(change) + " taken out; it was:\n";
                markdownBlock(out, change.before);
                break;
            case CellChange::Kind::Changed:
                out += "- " + markdownCell(change) + " changed from:\n";
                markdownBlock(out, change.before);
                // Indented by two spaces to stay in the list item begun above, between its two
                // blocks.
                out += "  to:\n";
                markdownBlock(out, change.after);
                break;
            }
        }
    }
    if (diff.otherTextDiffers)
        out += "\nThe text outside the pages differs.\n";
    return out;
}

std::string diffJson(const DictionaryDiff& diff)
{
    const Counts counts = countsOf(diff);
    std::string out = "{\n";
    out += "  \"format_version\": " + std::to_string(DiffJsonVersion) + ",\n";
    out += "  \"same\": " + std::string(diff.same() ? "true" : "false") + ",\n";
    out += "  \"tables_added\": " + std::to_string(counts.added) + ",\n";
    out += "  \"tables_removed\": " + std::to_string(counts.removed) + ",\n";
    out += "  \"tables_changed\": " + std::to_string(counts.changed) + ",\n";
    out += "  \"tables_same\": " + std::to_string(diff.samePages) + ",\n";
    out += "  \"other_text_differs\": " + std::string(diff.otherTextDiffers ? "true" : "false") +
           ",\n";
    out += "  \"tables\": [";
    for (std::size_t i = 0; i < diff.tables.size(); ++i) {
        const TableDiff& table = diff.tables[i];
        // An added table has no old side and a removed one no new side. The keys are written all
        // the same, with null for the side that is not there, so every table object has the same
        // keys.
        const bool hasOld = table.kind != TableDiff::Kind::Added;
        const bool hasNew = table.kind != TableDiff::Kind::Removed;
        out += i == 0 ? "\n" : ",\n";
        out += "    {\n";
        out += "      \"state\": \"" + std::string(kindName(table.kind)) + "\",\n";
        out += "      \"path\": " + jsonString(table.path) + ",\n";
        out += "      \"old_path\": " + jsonOrNull(table.oldPath, hasOld) + ",\n";
        // A pair found by its key had its paths levelled in diffDictionaries, so a path that was
        // only written differently gives false here.
        out += "      \"moved\": " +
               std::string(hasOld && hasNew && table.oldPath != table.path ? "true" : "false") +
               ",\n";
        // Goes by whether a file name was given, not by the side: it is null also for a side that
        // exists but has none.
        out += "      \"old_file\": " + jsonOrNull(table.oldFile, !table.oldFile.empty()) + ",\n";
        out += "      \"old_line\": " +
               (hasOld ? std::to_string(table.oldLine) : std::string("null")) + ",\n";
        out += "      \"new_file\": " + jsonOrNull(table.newFile, !table.newFile.empty()) + ",\n";
        out += "      \"new_line\": " +
               (hasNew ? std::to_string(table.newLine) : std::string("null")) + ",\n";
        // The full cells are given only for a table on one side. For a changed table they are
        // null, and what changed in them is under "descriptions".
        out += "      \"alias\": " + jsonOrNull(table.alias, !hasOld || !hasNew) + ",\n";
        out +=
            "      \"description\": " + jsonOrNull(table.description, !hasOld || !hasNew) + ",\n";
        jsonArray(out, "fields_added", table.addedFields, jsonRow);
        jsonArray(out, "fields_removed", table.removedFields, jsonRow);
        jsonArray(out, "fields_changed", table.changedFields, [](const FieldChange& field) {
            return "{\"name\": " + jsonString(field.name) +
                   ", \"moved\": " + std::string(field.moved ? "true" : "false") + ", \"old\": " +
                   jsonCells(field.oldName, field.oldOrder, field.oldType, field.oldSize,
                             field.oldDecimals) +
                   ", \"new\": " +
                   jsonCells(field.name, field.newOrder, field.newType, field.newSize,
                             field.newDecimals) +
                   "}";
        });
        jsonArray(out, "descriptions", table.cells, [](const CellChange& change) {
            // Tells which cell is meant without the display name: "field" for a field's
            // description, otherwise "alias" or "description" for the page's own cells.
            const std::string cell =
                change.field.empty() ? std::string(change.cell == "Alias" ? "alias" : "description")
                                     : std::string("field");
            return "{\"field\": " + jsonOrNull(change.field, !change.field.empty()) +
                   ", \"cell\": \"" + cell + "\", \"change\": \"" +
                   std::string(cellKindName(change.kind)) + "\", \"old\": " +
                   jsonOrNull(change.before, change.kind != CellChange::Kind::Added) +
                   ", \"new\": " +
                   jsonOrNull(change.after, change.kind != CellChange::Kind::Removed) + "}";
        });
        out += "      \"record_size\": {\"old\": " +
               (hasOld ? jsonNumber(table.oldRecordSize) : std::string("null")) +
               ", \"new\": " + (hasNew ? jsonNumber(table.newRecordSize) : std::string("null")) +
               "}\n";
        out += "    }";
    }
    out += diff.tables.empty() ? "]\n" : "\n  ]\n";
    out += "}\n";
    return out;
}

// Writes each page in a fixed layout, one heading per cell with its text beside or below it, so
// that two dictionaries can be compared line by line whatever their page layout.
std::string dictionaryLines(const Dictionary& dictionary)
{
    // A text in which nothing even starts as a page is returned as it is. One with only broken
    // pages still goes through the loop, which names them.
    if (dictionary.pageCount() == 0 && dictionary.brokenPages == 0)
        return dictionary.text;
    std::string out;
    for (const DictionaryPiece& piece : dictionary.pieces) {
        if (piece.kind == DictionaryPiece::Kind::Text) {
            const std::string_view text = dictionary.textOf(piece);
            if (!isBlankCell(text))
                appendCellLines(out,
                                piece.brokenPage ? "text that starts as a page but is not one:"
                                                 : "text outside the pages:",
                                text);
            continue;
        }
        const ReadPage& page = piece.page;
        out += "table " + shownText(page.path) + "\n";
        appendCellLines(out, "  Alias:", page.alias);
        appendCellLines(out, "  Description:", page.description);
        for (const ReadField& field : page.fields)
            // Without the Order cell: a field put in or taken out changes no other line.
            appendCellLines(out,
                            "  field " + shownText(field.name) + " " + shownText(field.type) + " " +
                                shownText(field.size) + " " + shownText(field.decimals) + ":",
                            field.description);
        out += "  size of the registration: " + shownText(page.recordSize) + "\n";
    }
    return out;
}

} // namespace tabledoc::doc

/*
 * Compares the pages of a dictionary with the tables they name and turns the outcome into text or
 * JSON. checkDictionary reads a table for each page, counts described fields and lets compareRows
 * find the differences, then goes over the collected pages again for what one page alone cannot
 * tell: two pages of one table, a missing table that moved, and how a rename suggestion names its
 * table. mergedReport joins the reports of several files into one, stamping pages and notes with
 * their file. checkSummary and checkJson only read the finished report, so both outputs rest on
 * the same results.
 */
#include "DictionaryCheck.h"

#include "FieldPairing.h"
#include "JsonOutput.h"
#include "OutputText.h"
#include "SummaryText.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace tabledoc::doc {

namespace {

// Passes each name through shownText on its own, so the ", " between names is the only separator
// added here. An empty list gives an empty string; checkSummary tests its lists before calling.
std::string joined(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& name : names) {
        if (!out.empty())
            out += ", ";
        out += shownText(name);
    }
    return out;
}

} // namespace

// An empty report matches, as all_of holds for no pages. A broken page or a table without a page
// is enough to fail, even when all pages that were read agree with their tables. Notes, lines that
// are not UTF-8, empty cells and two pages of one table do not count.
bool CheckReport::matches() const
{
    return std::all_of(
               pages.begin(), pages.end(),
               [](const PageCheck& page) { return page.state == PageCheck::State::Matches; }) &&
           brokenPages == 0 && uncovered.empty();
}

// Independent of matches(): a page can agree with its table and still have cells to fill in, and a
// page that differs can be complete.
bool CheckReport::complete() const
{
    return std::all_of(pages.begin(), pages.end(),
                       [](const PageCheck& page) { return page.complete(); });
}

// Works in passes: the first fills one PageCheck per page, in the dictionary's order, and the
// later ones need all of them, since they compare pages with each other. The reader is called once
// for each page, also when several pages name the same table.
CheckReport checkDictionary(const Dictionary& dictionary, const TableReader& readTable,
                            const std::vector<UncoveredTable>& uncovered)
{
    CheckReport report;
    report.notes = dictionary.notes;
    report.brokenPages = dictionary.brokenPages;
    report.notUtf8Lines = dictionary.notUtf8Lines;
    report.uncovered = uncovered;
    report.pages.reserve(dictionary.pageCount());
    // Kept in step with report.pages: index p in both is the same page. The pointers lead into the
    // dictionary's pieces, which stay put during the call, and the move search below needs them
    // for the rows.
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
        TableRead table = readTableSafely(readTable, page.path);
        check.location = std::move(table.location);
        check.foundNote = std::move(table.foundNote);
        // A table that gives no page, for whatever reason, gets the state TableMissing;
        // check.missing is the narrower flag taken from the reader, and only that one opens the
        // search for a moved table. With no table to compare, the counts come from the page's own
        // rows and check.comparison stays as it was constructed.
        if (!table.page) {
            check.state = PageCheck::State::TableMissing;
            check.error = std::move(table.error);
            check.missing = table.missing;
            check.fields = page.fields.size();
            for (const ReadField& row : page.fields) {
                if (!isDescribed(row.description))
                    check.undescribed.push_back(row.name);
            }
            // Cannot wrap below zero: a row adds at most one name to undescribed.
            check.described = check.fields - check.undescribed.size();
            continue;
        }
        // compareRows fills this with one entry per table field: the index of the page row that
        // pairs with it, or NoRow.
        std::vector<std::size_t> rowOf;
        check.comparison = compareRows(page, *table.page, {}, rowOf);
        check.state =
            check.comparison.matches() ? PageCheck::State::Matches : PageCheck::State::Differs;
        // Counted over the table's fields, not the page's rows, so a field the page lacks is
        // undescribed and a row the table lost is not counted. A table with A, B and C against a
        // page that describes A, lacks B and leaves C blank gives 3 fields, B and C undescribed, 1
        // described.
        check.fields = table.page->fields.size();
        for (std::size_t field = 0; field < check.fields; ++field) {
            // The NoRow test has to come first, as NoRow is not an index into page.fields.
            if (rowOf[field] == NoRow || !isDescribed(page.fields[rowOf[field]].description))
                check.undescribed.push_back(table.page->fields[field].name);
        }
        check.described = check.fields - check.undescribed.size();
    }

    // Pages of the same table: by where the reader found it, else by their paths.
    std::vector<std::string> keys(report.pages.size());
    // The keys are views into check.location or keys[p], not copies. Neither report.pages nor keys
    // may grow, and no viewed string may change, while this map is in use.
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
        // Only uncovered tables that could be read are candidates, because the fields have to be
        // compared. The index list keeps tables with the same file name apart, so that an
        // ambiguous name can be told from a unique one.
        std::unordered_map<std::string, std::vector<std::size_t>> byName;
        for (std::size_t i = 0; i < uncovered.size(); ++i)
            if (uncovered[i].read.page)
                byName[foldCase(tableFileName(uncovered[i].path))].push_back(i);
        // Counted before any match is made: with two missing pages for files of the same name and
        // one uncovered table, nothing tells which page it belongs to, and neither gets a movedTo.
        std::unordered_map<std::string, std::size_t> missingByName;
        for (const PageCheck& check : report.pages)
            if (check.missing)
                ++missingByName[foldCase(tableFileName(check.path))];
        for (std::size_t p = 0; p < report.pages.size(); ++p) {
            PageCheck& check = report.pages[p];
            if (!check.missing)
                continue;
            const std::string name = foldCase(tableFileName(check.path));
            const auto found = byName.find(name);
            // A move needs a name that is unique on both sides and the same fields. The end test
            // guards the two uses of found, and missingByName[name] inserts nothing, since the
            // loop above counted this very page under the same key.
            if (found != byName.end() && found->second.size() == 1 && missingByName[name] == 1 &&
                sameFields(*pages[p], *uncovered[found->second.front()].read.page))
                check.movedTo = uncovered[found->second.front()].path;
        }
    }
    // A suggestion's TABLE is the file name where no other page has it.
    if (suggestions) {
        // Counts all pages, not only those with suggestions, since another page with the same file
        // name makes that name ambiguous. With one page for sales/items and one for stock/items, a
        // suggestion for either takes the full path. Two pages of one table count as two as well.
        std::unordered_map<std::string, std::size_t> names;
        for (const PageCheck& check : report.pages)
            ++names[foldCase(tableFileName(check.path))];
        for (PageCheck& check : report.pages)
            for (RenameSuggestion& suggestion : check.comparison.suggestions)
                suggestion.table = names[foldCase(tableFileName(check.path))] == 1
                                       ? tableFileName(check.path)
                                       : check.path;
    }
    return report;
}

// Takes the reports by value and moves their pages and notes out. They are joined in the order of
// reports, files[i] being the file of reports[i]. The list of uncovered tables is the argument
// alone; lists inside the single reports are not carried over.
CheckReport mergedReport(std::vector<CheckReport> reports, const std::vector<std::string>& files,
                         std::vector<UncoveredTable> uncovered)
{
    CheckReport merged;
    // A single report without a file name is passed on whole, and its pages and notes get no file.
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
        // The conditional yields a temporary string, a copy of files[i] or an empty one, and
        // binding it to a const reference keeps it alive to the end of the loop body.
        const std::string& file = i < files.size() ? files[i] : std::string();
        for (PageCheck& page : report.pages) {
            // Page lines, sameTableAs included, still count within their own file after the merge,
            // so a line is only meaningful together with this name.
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

// Writes the pages with their differences, then the tables without a page, the notes and a closing
// line of totals. The totals are counted while the page lines are written, so the closing line has
// to come last.
std::string checkSummary(const CheckReport& report)
{
    std::string out;
    std::size_t differ = 0;
    std::size_t missing = 0;
    std::size_t incomplete = 0;
    for (const PageCheck& page : report.pages) {
        out += shownText(page.path) + ": ";
        if (page.state == PageCheck::State::TableMissing) {
            ++missing;
            out += "table missing (" + shownText(reasonOf(page.error, page.path)) + "); ";
            if (!page.movedTo.empty())
                out += "it moved to " + shownText(page.movedTo) +
                       ", as its name and fields tell: tabledoc update follows it; ";
        } else if (page.state == PageCheck::State::Differs) {
            ++differ;
            const PageComparison& c = page.comparison;
            // Differences are gathered first and joined afterwards, so each kind can be left out
            // without leaving a stray comma.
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
            // One list of changes is split in two by onlyMoved(), so that fields that merely
            // shifted, as after an insertion above them, do not hide those whose cells differ.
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
                parts.push_back("size of the registration " + shownText(c.oldRecordSize) + " → " +
                                c.newRecordSize);
            for (const RenameSuggestion& suggestion : c.suggestions)
                parts.push_back(shownText(renameOption(suggestion)) +
                                " would carry the description of " + shownText(suggestion.from) +
                                " over to " + shownText(suggestion.to));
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
        // The line number is qualified when the page has a file, as several files may each have a
        // page at that line.
        if (page.sameTableAs != 0)
            out += "; warning: the same table as the page at line " +
                   std::to_string(page.sameTableAs) + (page.file.empty() ? "" : " of its file");
        if (!page.foundNote.empty())
            out += "; " + shownText(page.foundNote);
        out += "\n";
        for (const PageCheck::ParentWithoutPage& parent : page.parentsWithoutPage)
            out += "  relation: " + shownText(parent.relation) + "; " +
                   shownText(parent.parentTable) + " has no page\n";
        if (!page.complete())
            ++incomplete;
    }
    for (const UncoveredTable& table : report.uncovered) {
        out += "no page: " + shownText(table.path);
        if (!table.read.page)
            out +=
                " (it cannot be read: " + shownText(reasonOf(table.read.error, table.path)) + ")";
        out += "\n";
    }
    appendNotes(out, report.notes, report.brokenPages, report.notUtf8Lines);
    // Each page is in exactly one of three states, so the matching ones are what remains: 10 pages
    // with 2 differing and 1 missing leave 7.
    const std::size_t matching = report.pages.size() - differ - missing;
    out += plural(report.pages.size(), "page", "pages") + ": " +
           plural(matching, "matches its table", "match their tables") + ", " +
           std::to_string(differ) + (differ == 1 ? " does not" : " do not") + ", " +
           plural(missing, "table", "tables") + " missing; " + std::to_string(incomplete) +
           " with empty cells";
    // Uses the full count, which can exceed the number of notes, since notes of a kind are named
    // only up to MaxNamedNotes.
    if (report.brokenPages != 0)
        out += "; " + plural(report.brokenPages, "page", "pages") + " that tabledoc cannot read";
    if (!report.uncovered.empty())
        out += "; " + plural(report.uncovered.size(), "table", "tables") + " without a page";
    out += ".\n";
    return out;
}

namespace {

// Stays on one line; an empty list gives "[]".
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
    // JSON allows no leading zeros, so they are cut: "0040" becomes 40. A cell of zeros alone
    // keeps its last one, "000" becoming 0. The inner test keeps size() - 1 from wrapping on an
    // empty cell.
    const std::size_t first = cell.find_first_not_of('0');
    const std::string_view digits = first == std::string_view::npos
                                        ? cell.substr(cell.empty() ? 0 : cell.size() - 1)
                                        : cell.substr(first);
    // The whole cell is checked, so a blank, sign or letter anywhere gives null. The limit applies
    // after the padding is cut; up to 15 digits a number is exact in the double that many JSON
    // readers use.
    if (cell.empty() || digits.size() > 15 ||
        !std::all_of(cell.begin(), cell.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "null";
    return std::string(digits);
}

// These words are values in the JSON output, so changing one changes the format for its readers.
// TableMissing leaves the switch for the final return, which gives the function a result on every
// path.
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

// Appends one object without a comma or line end after it; checkJson puts the separators between
// pages. Every key is written for every page, with null, false or an empty list where there is
// nothing to say, so a reader need not test for its presence.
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
        // The separator goes before each item, which avoids a trailing comma. The closing bracket
        // then gets its own line only when there were items.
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
        // The old cells are the page's and the new ones the table's. The page side has its own
        // name, so a row paired with a field under another name shows both.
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

// The order of the appends is the order of the keys. Each list and count but the last ends in a
// comma, so a key added at the end must also move that comma.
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
    // Goes through all notes on each call and keeps one side: NotUtf8 notes, or text and broken
    // pages together. It appends straight to out, so it has to be called exactly where its key
    // belongs, with another key after it.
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
            // Only this list mixes two kinds of note, so only its items need the flag that tells a
            // broken page from other text.
            if (!notUtf8)
                out += ", \"broken_page\": " + jsonBool(note.brokenPage());
            out += "}";
        }
        // If first is still true, no note passed the filter and the bracket closes on the same
        // line.
        out += first ? "],\n" : "\n  ],\n";
    };
    list("not_pages", false);
    // A total of its own, as the list above names at most MaxNamedNotes broken pages per
    // dictionary; the same holds for not_utf8_lines below.
    out += "  \"broken_pages\": " + std::to_string(report.brokenPages) + ",\n";
    list("not_utf8", true);
    out += "  \"not_utf8_lines\": " + std::to_string(report.notUtf8Lines) + "\n";
    out += "}\n";
    return out;
}

} // namespace tabledoc::doc

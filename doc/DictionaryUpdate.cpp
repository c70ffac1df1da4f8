/*
 * Plans the update of a dictionary's text against the tables its pages describe, and puts such
 * plans into words. planUpdate compares each page with its table, rebuilds the pages that differ
 * through rebuildPage, lets a page follow a table that moved, takes out or adds pages, and then
 * joins the new text from the old pieces in their order. Its steps share vectors that run parallel
 * to the plan's pages, so the order counts: moves are settled before pages are taken out, and both
 * before places are found for new ones. updateSummary reads finished plans, one or several, and
 * changes nothing in them.
 */
#include "DictionaryUpdate.h"

#include "FieldPairing.h"
#include "OutputText.h"
#include "SummaryText.h"

#include <algorithm>
#include <unordered_map>

namespace tabledoc::doc {

namespace {

// Each part that differs ends in ';' and the last character is cut off at the end, so a type going
// from A to N and a size from 10 to 12 read "NAME: type A → N; size 10 → 12". Where no part is
// written, the cut takes the ':' and the bare name is left.
std::string changeWords(const FieldChange& change)
{
    std::string out = shownText(change.name);
    if (change.oldName != change.name)
        out += " (" + shownText(change.oldName) + " on the page)";
    out += ":";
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
    // A new order number already shows the move in the part above, so these words are for a row
    // that moved while its number stayed the same.
    if (change.moved && change.oldOrder == change.newOrder)
        out += " moved among the rows;";
    out.pop_back();
    return out;
}

// Appends to what out already holds, so the page's own line has to be written first. A removed
// field with a blank description takes one line; any other also prints the text that is about to
// be lost.
void appendComparison(std::string& out, const PageComparison& comparison)
{
    for (const std::string& name : comparison.added)
        out += "  added: " + shownText(name) + "\n";
    for (const RemovedField& removed : comparison.removed) {
        if (isBlankCell(removed.description)) {
            out += "  removed: " + shownText(removed.name) + "\n";
            continue;
        }
        // In full and unindented, so that it can be copied back as it was.
        out += "  removed: " + shownText(removed.name) + ", whose description was:\n";
        out += "-----\n";
        out += shownText(removed.description);
        out += "\n-----\n";
    }
    for (const RenameSuggestion& suggestion : comparison.suggestions)
        out += "  suggestion: " + shownText(renameOption(suggestion)) +
               " carries the description of " + shownText(suggestion.from) + " over to " +
               shownText(suggestion.to) +
               ", which stands in its place with the same type and size\n";
    for (const FieldRename& rename : comparison.renamed)
        out += "  renamed: " + shownText(rename.from) + " → " + shownText(rename.to) +
               ", its description carried over (--rename)\n";
    std::string moved;
    for (const FieldChange& change : comparison.changed) {
        if (!change.onlyMoved()) {
            out += "  changed: " + changeWords(change) + "\n";
            continue;
        }
        // Fields that only moved are gathered into one line after the other changes, such as
        // "moved or renumbered: A (1 → 2), B". The string being empty is the sign that the heading
        // still has to be written.
        moved += moved.empty() ? "  moved or renumbered: " : ", ";
        moved += shownText(change.name);
        if (change.oldOrder != change.newOrder)
            moved += " (" + shownText(change.oldOrder) + " → " + change.newOrder + ")";
    }
    if (!moved.empty())
        out += moved + "\n";
    if (comparison.oldRecordSize != comparison.newRecordSize)
        out += "  size of the registration: " + shownText(comparison.oldRecordSize) + " → " +
               comparison.newRecordSize + "\n";
}

// The folder of a plain path.
std::string folderOf(std::string_view path)
{
    // "data/a.x" gives "data", "a.x" gives ".", and "/a.x" gives "/": a slash at the very start is
    // kept, since cutting before it would leave an empty folder.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

// Line ends in LF where the page's own text has CR LF, for a page rebuilt from one whose lines
// ended so; the cells typed into it keep their bytes.
std::string withLfLineEnds(const std::string& page)
{
    // The rendered text is read back to learn where its cells stand. If it does not come out as
    // exactly one page, those places are unknown and the text is returned with its line ends as
    // they were.
    const Dictionary own = readDictionary(page);
    if (own.pieces.size() != 1 || own.pieces[0].kind != DictionaryPiece::Kind::Page)
        return page;
    const ReadPage& read = own.pieces[0].page;
    // Start and length of each cell whose bytes must be kept. The copy below goes forward once and
    // does not sort, so the list has to follow the order of the cells in the page: Alias,
    // Description, then the rows.
    std::vector<std::pair<std::size_t, std::size_t>> cells = {
        {read.aliasAt, read.alias.size()}, {read.descriptionAt, read.description.size()}};
    for (const ReadField& field : read.fields)
        cells.emplace_back(field.descriptionAt, field.description.size());
    std::string out;
    out.reserve(page.size());
    std::size_t at = 0;
    const auto convert = [&](std::size_t end) {
        for (; at < end; ++at) {
            // Leaves out a CR when its LF follows within the same stretch, so "a\r\n" becomes
            // "a\n". A lone CR is kept, and so is one that ends the stretch just before a cell: an
            // LF after it would be the cell's own byte.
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
    // The index is not reset between notes, so both lists have to run by ascending offset in the
    // old text. With pages at 0 to 99 and 150 to 199, a note at 120 moves the index to the second
    // page, but as that one starts later the note counts as outside the pages. Added pages have
    // length 0 and are passed over, which keeps them from claiming a byte.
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

// Merges two sources: the path, index link, Alias and Description come from the old page, the
// fields and their order from the table. The path is the old page's even for a table that moved;
// planUpdate puts the new one in afterwards.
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
        // rowOf gives, for each field of the table, the row of the old page it pairs with. Fields
        // were copied from the table together with any description there, so a field without a row
        // is set to empty here to keep the table's own text out of the page.
        rebuilt.fields[field].description =
            rowOf[field] == NoRow ? std::string() : page.fields[rowOf[field]].description;
    }
    return rebuilt;
}

// Unreadable and unchanged pages do not count, as their bytes are copied. Filled cells in imported
// count on their own, even when no page has a changed state; planUpdate itself does not fill that
// list.
bool UpdatePlan::changes() const
{
    return count(PageUpdate::State::Rebuilt) != 0 || count(PageUpdate::State::Added) != 0 ||
           count(PageUpdate::State::Dropped) != 0 || !imported.empty();
}

// Counts cells and not pages: one page taken out with an Alias and two described fields adds 3.
// Blank cells were left out when droppedCells was filled.
std::size_t UpdatePlan::droppedPageDescriptions() const
{
    std::size_t dropped = 0;
    for (const PageUpdate& page : pages)
        dropped += page.droppedCells.size();
    return dropped;
}

// Covers fields gone from tables that are still there. The cells of pages taken out whole are
// counted by droppedPageDescriptions, so the two numbers do not overlap.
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

// Works on the dictionary in memory and returns the new text with the plan; nothing is written
// here. While it runs, pieces, rebuiltText and plan.pages hold one entry per old page at the same
// index. That ends when plan.pages is replaced by the list that includes the added pages, so a
// step that uses those indexes has to come before it.
UpdatePlan planUpdate(const Dictionary& dictionary, const TableReader& readTable,
                      const UpdateOptions& options)
{
    UpdatePlan plan;
    plan.notes = dictionary.notes;
    plan.brokenPages = dictionary.brokenPages;
    plan.notUtf8Lines = dictionary.notUtf8Lines;

    // Each page against its table. Only the text of a rebuilt page is kept, not the table's.
    std::vector<const DictionaryPiece*> pieces;
    // One entry for each old page, empty where the page is not rebuilt; the joining step looks at
    // the state and not at whether this is empty.
    std::vector<std::string> rebuiltText;
    std::vector<bool> renameUsed(options.renames.size(), false);
    // Sets the state and comparison of a page whose table was read, and returns its new text, or
    // an empty string when it is unchanged. It runs a second time for a page whose table moved,
    // replacing what the first pass left there. The same renames go to the comparison and to the
    // rebuilding.
    const auto rebuild = [&](PageUpdate& update, const DictionaryPiece& piece, const Page& table,
                             std::string path) {
        update.comparison = comparePage(piece.page, table, options.renames);
        for (const FieldRename& applied : update.comparison.renamed)
            for (std::size_t i = 0; i < options.renames.size(); ++i)
                renameUsed[i] = renameUsed[i] || options.renames[i] == applied;
        // Matching fields are not enough: a page that follows a moved table has to be rebuilt for
        // its path alone.
        if (path == piece.page.path && update.comparison.matches()) {
            update.state = PageUpdate::State::Unchanged;
            return std::string();
        }
        update.state = PageUpdate::State::Rebuilt;
        Page page = rebuildPage(piece.page, table, options.renames);
        page.path = std::move(path);
        std::string text = renderPage(page);
        // The old page ended without a line end, so the rendered page's final CR LF, two bytes, is
        // cut. This has to come before the change to LF, after which the last line end would be a
        // single byte.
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
        // Points into the dictionary, which is not changed here, so the pointers stay good until
        // the function returns.
        pieces.push_back(&piece);
        PageUpdate& update = plan.pages.emplace_back();
        update.path = page.path;
        update.line = piece.line;
        update.offset = piece.offset;
        update.length = piece.length;
        update.titleDiffers = page.titlePath != page.path;
        TableRead table = readTableSafely(readTable, page.path);
        update.location = std::move(table.location);
        update.foundNote = std::move(table.foundNote);
        if (!table.page) {
            update.state = PageUpdate::State::Unreadable;
            update.error = std::move(table.error);
            update.missing = table.missing;
            // Keeps the index in step with plan.pages, and holds the place that is filled later if
            // the table turns out to have moved.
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
            byName[foldCase(tableFileName(options.uncovered[i].path))].push_back(i);
    // Counted before any move is settled. Two missing pages with the same file name in different
    // folders give 2, and then neither follows a table, since it could not be told which of them
    // the table belongs to.
    std::unordered_map<std::string, std::size_t> missingByName;
    for (const PageUpdate& update : plan.pages)
        if (update.missing)
            ++missingByName[foldCase(tableFileName(update.path))];
    for (std::size_t p = 0; p < plan.pages.size(); ++p) {
        PageUpdate& update = plan.pages[p];
        if (!update.missing)
            continue;
        const std::string name = foldCase(tableFileName(update.path));
        const auto found = byName.find(name);
        if (found == byName.end() || found->second.size() != 1 || missingByName[name] != 1)
            continue;
        const UncoveredTable& there = options.uncovered[found->second.front()];
        // The file name alone could match an unrelated table, so the fields have to agree as well.
        // When they do not, the page stays missing and the table found gets a page of its own.
        if (!sameFields(pieces[p]->page, *there.read.page))
            continue;
        // Keeps the table from also getting a new page further down.
        taken[found->second.front()] = true;
        update.movedFrom = update.path;
        update.path = there.path;
        // Clearing this matters for the next step, which would otherwise take the page out under
        // dropMissing although its table has been found.
        update.missing = false;
        update.error.clear();
        update.location = there.read.location;
        update.foundNote = there.read.foundNote;
        rebuiltText[p] = rebuild(update, *pieces[p], *there.read.page, there.path);
    }

    // Pages of tables that are gone, taken out when asked.
    for (std::size_t p = 0; p < plan.pages.size(); ++p) {
        PageUpdate& update = plan.pages[p];
        // Runs after the moves, so what is still missing has no table anywhere among those given.
        // Without dropMissing such a page stays Unreadable and its text is kept.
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
    // Looked at only after the moves, because rebuilding a page for a moved table can still use a
    // rename.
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
        // The slot past the last page stands for the end of the text. The loop does not stop at
        // the first match, so with pages in folders a, b, a, a new table of folder a goes after
        // the third page. Pages being taken out and pages without a location cannot be the place.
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
    // Ends up with the line ends of the last page, for new pages put at the end of the text. With
    // no page at all it stays false and they get CR LF.
    bool lf = false;
    for (const DictionaryPiece* piece : pieces)
        lf = piece->page.lfLineEnds;
    const auto addPages = [&](const std::vector<std::size_t>& tables, std::size_t at, bool lfEnds) {
        for (const std::size_t i : tables) {
            const UncoveredTable& table = options.uncovered[i];
            // The line end the text before lacks belongs to the page put in after it.
            const std::size_t start = plan.text.size();
            // Without this the new page would begin on the last line of the text before it. An
            // empty text needs no line end.
            if (!plan.text.empty() && plan.text.back() != '\n')
                plan.text += lfEnds ? "\n" : "\r\n";
            // A copy, since the options are const and the table's own descriptions have to be
            // cleared: a new page starts with its cells empty.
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
            // Includes the line end put in before the page. If the text so far has 100 bytes
            // without a final line end and the page renders to 500, a CR LF makes this 502,
            // starting at 100.
            added.newLength = plan.text.size() - start + text.size();
            added.location = table.read.location;
            added.foundNote = table.read.foundNote;
            added.fields = page.fields.size();
            plan.text += text;
        }
    };
    // Index of the current page, moved on by page pieces and not by text pieces, so it matches the
    // order in which plan.pages was filled.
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
        // Unchanged and Unreadable pages are copied byte for byte from the old text, not rendered
        // again.
        default:
            plan.text += dictionary.textOf(piece);
            break;
        }
        update.newLength = plan.text.size() - update.newOffset;
        // The entry is moved out here, so neither update nor plan.pages at this index may be read
        // afterwards. The folder search, which reads the locations, is already done by then.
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
        // Two spellings of a path that lead to the same file share a location and so count as one
        // table. Pages without a location have just their path to go by.
        const std::string key = update.location.empty() ? tableKey(update.path) : update.location;
        const auto [found, first] = firstLine.try_emplace(key, update.line);
        update.sameTableAs = first ? 0 : found->second;
    }
    // One's first page is a suggestion's TABLE where no other page has its file name.
    std::unordered_map<std::string, std::size_t> names;
    for (const PageUpdate& update : plan.pages)
        ++names[foldCase(tableFileName(update.path))];
    // Added pages are counted in names too. If two pages have the file name in any letter case,
    // the suggestion gives the full path, so that the rename option it prints points at one table.
    for (PageUpdate& update : plan.pages)
        for (RenameSuggestion& suggestion : update.comparison.suggestions)
            suggestion.table = names[foldCase(tableFileName(update.path))] == 1
                                   ? tableFileName(update.path)
                                   : update.path;
    // Has to come last: it needs the final states, and the old offsets of the pages in their final
    // order.
    sayWhereBytesGo(plan.notes, plan.pages);
    return plan;
}

std::string updateSummary(const UpdatePlan& plan)
{
    return updateSummary(std::vector<const UpdatePlan*>{&plan});
}

// Writes the lines of each page, plan after plan, and adds up the numbers for the closing
// sentences over all of them, so several files end in one total.
std::string updateSummary(const std::vector<const UpdatePlan*>& plans)
{
    std::string out;
    // One count per page state, indexed by the state's value; a new state needs a larger array and
    // a case in the switch below.
    std::size_t counts[5] = {};
    std::size_t pageCount = 0, otherText = 0, brokenPages = 0, dropped = 0, droppedPages = 0;
    std::size_t imported = 0;
    bool changes = false;
    for (const UpdatePlan* plan : plans) {
        for (const PageUpdate& page : plan->pages) {
            const std::string path = shownText(page.path);
            switch (page.state) {
            case PageUpdate::State::Unchanged:
                out += path + ": up to date\n";
                break;
            case PageUpdate::State::Unreadable:
                if (page.missing)
                    out += path + ": table missing, its page stays as it is: " +
                           shownText(reasonOf(page.error, page.path)) +
                           " (--drop-missing takes it out)\n";
                else
                    out += path + ": cannot be read, its page stays as it is: " +
                           shownText(reasonOf(page.error, page.path)) + "\n";
                break;
            case PageUpdate::State::Rebuilt:
                if (page.movedFrom.empty())
                    out += path + ": rebuilt from its table\n";
                else
                    out += path + ": its table moved here from " + shownText(page.movedFrom) +
                           "; the page follows it, every description kept\n";
                appendComparison(out, page.comparison);
                break;
            case PageUpdate::State::Added:
                out += "no page: " + path + "; a page of its " +
                       plural(page.fields, "field", "fields") + " is added";
                // Of several files, the one that takes it.
                if (!plan->file.empty())
                    out += " in " + shownText(plan->file);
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
                    out += "  " + shownText(cell) + ":\n";
                    out += "-----\n";
                    out += shownText(text);
                    out += "\n-----\n";
                }
                break;
            }
            if (!page.foundNote.empty())
                out += "  note: " + shownText(page.foundNote) + "\n";
            // Left out for pages that cannot be read or are taken out, where no cell of the page
            // was used to update it.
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
            out += "no page: " + shownText(table.path) + "; it cannot be read, so none is added: " +
                   shownText(reasonOf(table.read.error, table.path)) + "\n";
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
            // Going through the first plan's list is enough, since a rename unused in every plan
            // is in that one too. One that the first file does not use but the second does is in
            // the first list and not in the second, so nothing is said about it.
            if (!std::all_of(plans.begin(), plans.end(), [&](const UpdatePlan* plan) {
                    return std::find(plan->unusedRenames.begin(), plan->unusedRenames.end(),
                                     rename) != plan->unusedRenames.end();
                }))
                continue;
            out += renameOption({rename.from, rename.to, rename.table}) +
                   " pairs nothing: no page of " + shownText(rename.table) + " has a row " +
                   shownText(rename.from) + " whose table has a field " + shownText(rename.to) +
                   " that no other --rename pairs first\n";
        }

    using State = PageUpdate::State;
    const auto count = [&counts](State state) { return counts[static_cast<std::size_t>(state)]; };
    const std::size_t added = count(State::Added);
    // Added pages are in pageCount but did not exist before, so they are taken off: 4 entries with
    // 1 added read "3 pages: …; 1 page added". The parts after it are left out when their number
    // is 0.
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
    // Said when no plan changes anything, which includes being given no plans at all.
    if (!changes)
        out += "Nothing changes.\n";
    return out;
}

} // namespace tabledoc::doc

// The update of a read dictionary: its pages rebuilt from their tables' current structure
// without losing a word, pages that follow moved tables, added and dropped, and the plan in words.
#pragma once

#include "Dictionary.h"
#include "ImportDescriptions.h"
#include "Page.h"
#include "PageComparison.h"
#include "PageTables.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tabledoc::doc {

/// The page of table rebuilt by today's renderer from the table's fields in its order,
/// carrying over the read page's path, Alias and Description cells and each paired field's
/// description, byte for byte.
Page rebuildPage(const ReadPage& page, const Page& table,
                 const std::vector<FieldRename>& renames = {});

/// What the update is asked to do beyond rebuilding pages.
struct UpdateOptions
{
    std::vector<FieldRename> renames;
    /// Pages whose table is missing (and did not move) are taken out of the dictionary.
    bool dropMissing = false;
    /// Tables without a page: each gets one, after the last page of its folder, else at the
    /// end; one whose file name and fields a missing table's page has takes that page instead.
    std::vector<UncoveredTable> uncovered;
};

/// What the update does to one page.
struct PageUpdate
{
    enum class State
    {
        Unchanged,  ///< the page matches its table and stays exactly as it stands
        Rebuilt,    ///< the page is rebuilt from its table
        Unreadable, ///< the table cannot be read; the page stays exactly as it stands
        Added,      ///< a table without a page gets one; offset is where, length 0
        Dropped,    ///< the table is missing and --drop-missing takes the page out
    };
    State state = State::Unchanged;
    std::string path; ///< as the page shows it, or will
    std::size_t line = 1;
    std::size_t offset = 0, length = 0;       ///< the page in the dictionary's text
    std::size_t newOffset = 0, newLength = 0; ///< the page in UpdatePlan::text
    PageComparison comparison;
    std::string error; ///< why the table cannot be read
    /// The page's title names another table than its "Name of the table" cell, which counts.
    bool titleDiffers = false;
    /// The line of an earlier page of the same table; 0 when this is its first.
    std::size_t sameTableAs = 0;
    bool missing = false;   ///< Unreadable or Dropped: no file has the table's name
    std::string movedFrom;  ///< Rebuilt: the path it showed before, where its table was
    std::string foundNote;  ///< how its table was found, when not as the page says
    std::string location;   ///< where its table is, as the reader told
    std::size_t fields = 0; ///< Added: the table's fields
    /// Dropped: the page's cells that hold a description, each "Alias", "Description" or
    /// the field's name, with its text exactly.
    std::vector<std::pair<std::string, std::string>> droppedCells;
};

/// The update of a whole dictionary, worked out before anything is written.
struct UpdatePlan
{
    std::vector<PageUpdate> pages;
    /// The dictionary's notes; those of bytes that are not UTF-8 say whether the update keeps
    /// them as they are or writes them in UTF-8 in a rebuilt page.
    std::vector<TextNote> notes;
    std::size_t brokenPages = 0;  ///< page starts that do not read as pages, kept as text
    std::size_t notUtf8Lines = 0; ///< lines that hold bytes that are not UTF-8
    /// The dictionary as updated: its bytes as read, but for the rebuilt pages, which are UTF-8.
    std::string text;
    /// The empty cells filled from the tables' own descriptions (update --import-descriptions),
    /// in the text's order; the pages then are those of the dictionary with them filled.
    std::vector<ImportedCell> imported;

    /// Tables without a page that cannot be read, and why: they get no page.
    std::vector<UncoveredTable> unreadableUncovered;
    /// The renames given that paired nothing, as given: the update refuses to go on.
    std::vector<FieldRename> unusedRenames;
    /// The file the plan is for, where several are updated at once; empty for one.
    std::string file;

    /// Whether any page is rebuilt, added or dropped, or any cell filled.
    bool changes() const;
    /// How many descriptions of removed fields the update drops.
    std::size_t droppedDescriptions() const;
    /// How many descriptions the pages dropped with --drop-missing held.
    std::size_t droppedPageDescriptions() const;
    std::size_t count(PageUpdate::State state) const;
};

/// Works out the update: every page whose table reads and differs is rebuilt, in the line ends
/// it had; a page whose table moved follows it; tables without a page get one; with
/// dropMissing, pages of missing tables go. Every other piece of the text stays byte for byte.
UpdatePlan planUpdate(const Dictionary& dictionary, const TableReader& readTable,
                      const UpdateOptions& options = {});

/// The plan in words, one line per fact, each description of a removed field in full.
/// Control characters of the text are shown as \xHH, so a dictionary cannot steer a terminal.
std::string updateSummary(const UpdatePlan& plan);
/// The same for several dictionaries updated at once (or the page files of a split folder):
/// their pages in order, their notes under their file names, one count of them all.
std::string updateSummary(const std::vector<const UpdatePlan*>& plans);

} // namespace tabledoc::doc

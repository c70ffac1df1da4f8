// A read dictionary against its tables: the update that rebuilds its pages from the tables'
// current structure without losing a word, and the check that tells whether it is true.
#pragma once

#include "Dictionary.h"
#include "ImportDescriptions.h"
#include "Page.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tabledoc::doc {

/// What reading a table gave: its fresh page, or the engine's reason why not.
struct TableRead
{
    TableRead() = default;
    TableRead(std::optional<Page> read, std::string why)
        : page(std::move(read)), error(std::move(why))
    {
    }

    std::optional<Page> page;
    std::string error;
    /// No file has the table's name where it was looked for: the table is gone, or moved.
    bool missing = false;
    /// Where the table is, or would be: a plain absolute path, the same for every page of the
    /// same table; empty when the reader does not tell. Pages of one folder stand together.
    std::string location;
    /// How it was found when not at the page's path taken from the dictionary's folder, in
    /// words: "taken from the current folder", "found as data/customer.dbf".
    std::string foundNote;
};

/// Reads the table a page names, by the path as the page shows it. The faces put the engine
/// and the passwords behind it; it may also throw, which counts as an unreadable table. A path
/// that holds a control character (a NUL, a line end) is never handed to it: the page's table
/// counts as unreadable.
using TableReader = std::function<TableRead(const std::string& path)>;

/// A field on both the page and the table that differs in what the page shows of it. Each
/// pair is the page's cell, then the table's; equal when that part did not change.
struct FieldChange
{
    std::string name;    ///< the table's name
    std::string oldName; ///< the page's: differs only in letter case
    std::string oldOrder, newOrder;
    std::string oldType, newType;
    std::string oldSize, newSize;
    std::string oldDecimals, newDecimals;
    bool moved = false; ///< its row stands elsewhere among the rows

    /// Only its Order cell or its place changed, as when a field before it came or went.
    bool onlyMoved() const;
};

/// A row of the page whose field the table no longer has.
struct RemovedField
{
    std::string name;
    std::string order;
    std::string description; ///< exactly as it stood; empty when none was written
};

/// A field renamed in a table, whose description goes with it: --rename TABLE:OLD=NEW.
struct FieldRename
{
    std::string table; ///< the table's file name (any letter case), or its path as a page shows it
    std::string from;  ///< the page's field name
    std::string to;    ///< the table's field name

    /// Whether the rename is for the table of a page showing path.
    bool isFor(std::string_view path) const;
    bool operator==(const FieldRename&) const = default;
};

/// "TABLE:OLD=NEW" as a rename: TABLE up to the last ":" before the last "=". Nothing when it
/// is not of that form.
std::optional<FieldRename> fieldRenameOf(std::string_view text);

/// A removed field and an added one at the same place, of the same type and size: a rename,
/// most likely, that --rename would carry the description over.
struct RenameSuggestion
{
    std::string from;  ///< the page's field
    std::string to;    ///< the table's
    std::string table; ///< the TABLE to give: the file name where no other page has it
};

/// The --rename option that a suggestion stands for, quoted for a POSIX shell:
/// --rename 'CUSTOMER.DBF:FAX=TELEFAX'.
std::string renameOption(const RenameSuggestion& suggestion);

/// How a page stands against its table.
struct PageComparison
{
    std::vector<std::string> added; ///< the table's new fields, in its order
    std::vector<RemovedField> removed;
    std::vector<FieldChange> changed;
    std::string oldRecordSize, newRecordSize; ///< the "Size of the registration" cells
    /// The renames given that paired a row with a field, as given.
    std::vector<FieldRename> renamed;
    /// For removed fields with a description, the added field that stands in their place.
    std::vector<RenameSuggestion> suggestions;

    bool matches() const;
    /// The removed fields that carry a description.
    std::size_t removedDescriptions() const;
};

/// Compares a page with a fresh page of its table. Fields pair up by the renames for it first
/// (OLD's row with NEW's field), then by name, exactly, else ignoring the letter case of A to Z
/// where that pairs one field with one row.
PageComparison comparePage(const ReadPage& page, const Page& table,
                           const std::vector<FieldRename>& renames = {});

/// The page of table rebuilt by today's renderer from the table's fields in its order,
/// carrying over the read page's path, Alias and Description cells and each paired field's
/// description, byte for byte.
Page rebuildPage(const ReadPage& page, const Page& table,
                 const std::vector<FieldRename>& renames = {});

/// A table in a folder the dictionary covers that no page names: what the coverage found.
struct UncoveredTable
{
    std::string path; ///< as a page of it shows it: from the dictionary's folder where it can be
    TableRead read;   ///< its fresh page, or why it cannot be read; location set
};

/// Whether the table's fields are those the page shows, by name and type in order: the same
/// table in another place.
bool sameFields(const ReadPage& page, const Page& table);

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

/// Text for a summary on a terminal or in a message box: control characters but line ends and
/// tabs as \xHH (the C1 ones as \u00HH), so that a dictionary cannot steer a terminal.
std::string shownText(std::string_view text);

/// Whether one page is true to its table and filled in.
struct PageCheck
{
    enum class State
    {
        Matches,
        Differs,
        TableMissing, ///< its table cannot be read
    };
    State state = State::Matches;
    std::string path;
    std::size_t line = 1;
    PageComparison comparison;
    std::string error;
    std::size_t fields = 0;    ///< the table's fields, or the page's rows when it is missing
    std::size_t described = 0; ///< how many of them the page describes, by isDescribed
    std::vector<std::string> undescribed;
    bool aliasEmpty = false;       ///< the Alias cell is not described
    bool descriptionEmpty = false; ///< nor the Description cell
    std::size_t sameTableAs = 0;   ///< the line of an earlier page of the same table, or 0
    std::string foundNote;         ///< how its table was found, when not as the page says
    std::string location;          ///< where its table is, as the reader told
    bool missing = false;          ///< TableMissing: no file has the table's name
    /// TableMissing: the path of a table without a page with the same file name and fields,
    /// where the update would point the page.
    std::string movedTo;
    /// The file the page is in, where a dictionary is several files; empty otherwise.
    std::string file;
    /// The relations its table's files declare whose parent table has no page in the
    /// dictionary, each in words (relationLine), with the parent as they name it.
    struct ParentWithoutPage
    {
        std::string relation;
        std::string parentTable;
    };
    std::vector<ParentWithoutPage> parentsWithoutPage;

    bool complete() const { return described == fields && !aliasEmpty && !descriptionEmpty; }
};

struct CheckReport
{
    std::vector<PageCheck> pages;
    /// Tables in the folders the dictionary covers that no page names, each failing the check.
    std::vector<UncoveredTable> uncovered;
    std::vector<TextNote> notes;
    std::size_t brokenPages = 0;  ///< page starts that do not read as pages
    std::size_t notUtf8Lines = 0; ///< lines that hold bytes that are not UTF-8

    /// Every page matches its table, and nothing that starts as a page failed to read as one.
    bool matches() const;
    /// No page has an empty cell left to fill in.
    bool complete() const;
};

/// Checks every page against its table; the tables without a page (uncovered) fail it too.
CheckReport checkDictionary(const Dictionary& dictionary, const TableReader& readTable,
                            const std::vector<UncoveredTable>& uncovered = {});

/// The reports of several files (the page files of a split folder, or several dictionaries)
/// as one: their pages and notes in order, each with its file, and the tables without a page
/// of them all.
CheckReport mergedReport(std::vector<CheckReport> reports, const std::vector<std::string>& files,
                         std::vector<UncoveredTable> uncovered);

/// The report in words: one line per page, "CUSTOMER.DBF: 5 of 7 fields described" and what
/// does not match, then the text that is not read as a page.
std::string checkSummary(const CheckReport& report);

/// The report as a JSON document (UTF-8, two spaces a level), for scripts; docs/dictionary.md
/// describes it key by key.
std::string checkJson(const CheckReport& report);

/// The version of checkJson's layout; raised whenever a key changes meaning or goes away.
inline constexpr int CheckJsonVersion = 2;

} // namespace tabledoc::doc

// A page read from a dictionary against a fresh page of its table: how its rows pair with the
// table's fields, and what was added, removed, changed or renamed.
#pragma once

#include "Dictionary.h"
#include "Page.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::doc {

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

/// comparePage, and for each field of the table the row that stands for it, or NoRow.
PageComparison compareRows(const ReadPage& page, const Page& table,
                           const std::vector<FieldRename>& renames,
                           std::vector<std::size_t>& rowOf);

/// For each field of the table, the row of the page that describes it, or NoRow: the renames
/// for the page first, then by name. applied gets the renames that paired a row and a field.
std::vector<std::size_t> pairFields(const ReadPage& page, const Page& table,
                                    const std::vector<FieldRename>& renames = {},
                                    std::vector<FieldRename>* applied = nullptr);

/// Whether the table's fields are those the page shows, by name and type in order: the same
/// table in another place.
bool sameFields(const ReadPage& page, const Page& table);

} // namespace tabledoc::doc

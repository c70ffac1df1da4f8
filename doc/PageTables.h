// The tables a dictionary's pages name: what reading one gave, the reading that never hands a
// dangerous path on and turns a throw into a reason, and how two pages name the same table.
#pragma once

#include "Page.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

/// A table in a folder the dictionary covers that no page names: what the coverage found.
struct UncoveredTable
{
    std::string path; ///< as a page of it shows it: from the dictionary's folder where it can be
    TableRead read;   ///< its fresh page, or why it cannot be read; location set
};

/// The table a page names read through readTable, never throwing: a path that holds a control
/// character is refused without a look, and a failure, thrown or not, comes back with a reason.
TableRead readTableSafely(const TableReader& readTable, const std::string& path);

/// The key by which two pages name the same table: the path without "." steps and doubled
/// slashes, as "./CUSTOMER.DBF" and "CUSTOMER.DBF" name one file.
std::string tableKey(std::string_view path);

/// The last name of a page's path, whatever its separators.
std::string tableFileName(std::string_view path);

} // namespace tabledoc::doc

// A dictionary against its tables, as the window's Update and the command line's update and
// check take it: each page's table read through the engine, with progress and cancel.
#pragma once

#include "Dictionary.h"
#include "DictionaryUpdate.h"
#include "Passwords.h"
#include "TablePage.h"

#include <functional>
#include <optional>
#include <string>

namespace tabledoc::data {
class TTable;
}

namespace tabledoc::core {

/// How the tables of a dictionary's pages are read. A page names its table by the path it
/// shows: a relative one is taken from the current folder, as the command that documented it
/// took it.
struct TableReading
{
    /// The caller's table component: its passwords are asked through the keeper set on it.
    data::TTable& table;
    /// Before each page's table is read; false cancels.
    TableStarting starting = {};
    /// The file name for the path a page shows, where file names are other bytes than the
    /// text; empty: the path itself.
    std::function<std::string(const std::string& shown)> fileName = {};
};

/// How the dictionary's pages would be rebuilt from their tables; nothing when cancelled.
std::optional<doc::UpdatePlan> planDictionaryUpdate(const doc::Dictionary& dictionary,
                                                    const TableReading& tables);

/// Whether the dictionary's pages match their tables and are filled in; nothing when
/// cancelled.
std::optional<doc::CheckReport> checkDictionaryTables(const doc::Dictionary& dictionary,
                                                      const TableReading& tables);

/// Reads the table a page names through the engine, asking passwords through passwords, which
/// must outlive the reader.
doc::TableReader engineTableReader(data::PasswordKeeper& passwords);

} // namespace tabledoc::core

// The one road from a table file to its page, which the window and the command line both
// take: the path and the caller's passwords in, the page or the engine's reason out.
#pragma once

#include "Engine.h"
#include "Page.h"
#include "Passwords.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tabledoc::data {
class TTable;
}

namespace tabledoc::core {

/// What documenting one table file gave.
struct Documented
{
    std::string path;              ///< the file's path as given, its bytes unchanged
    std::optional<doc::Page> page; ///< the page, when the table could be read
    data::Status status = data::Status::Ok;
    std::string error; ///< the engine's message when it could not
    /// The relations the table declares, where they were asked for alone (Facts::Relations).
    std::vector<data::DeclaredRelation> relations;

    bool ok() const { return page.has_value(); }
};

enum class Facts
{
    Skip,    ///< the page alone, as the HTML page needs
    Include, ///< also everything the engine knows of the file, its companions included
    /// The page and the relations the table declares, read from the few companion files that
    /// can declare any; the page carries no facts.
    Relations,
};

/// Told before each table of a run over many is read: how many the run read before it, and
/// the table's path. Returning false cancels the run: no table after it is read.
using TableStarting = std::function<bool(std::size_t done, const std::string& path)>;

/// Documents the table file at path through table, the caller's table component, which is
/// named, opened and closed again on every path. Its passwords are asked for through the
/// keeper the caller set on it. The page shows the path decoded for display.
Documented documentTableFile(data::TTable& table, const std::string& path,
                             Facts facts = Facts::Skip);

/// The same through a table component of its own, asking passwords.
Documented documentTableFile(const std::string& path, data::PasswordKeeper& passwords,
                             Facts facts = Facts::Skip);

} // namespace tabledoc::core

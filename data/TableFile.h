// Opening a table by the path of its file: what kind of file it is, its header read once,
// read-only, and the password of a protected Paradox table.
#pragma once

#include "Cursor.h"
#include "Passwords.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tabledoc::data {

enum class FormatHint
{
    Dbase,   ///< the name ends in .DBF
    Paradox, ///< the name ends in .DB
    None,    ///< another name: the content decides
};

FormatHint formatHintFor(const std::string& path);

/// Describes a table from bytes already read. Used by the file reader and the fuzzer.
TableDescription describeTableBytes(std::span<const std::uint8_t> header, std::uint64_t fileSize,
                                    const std::string& path, FormatHint hint);

/// Reads the header of the table file at path, without asking for any password.
TableDescription describeTableFile(const std::string& path);

/// The facts of the table file at path, its companion files looked for; a protected table's
/// facts too, without its password, as its fields are readable without it. Throws EngineError.
TableFacts describeTableFacts(const std::string& path);

/// Opens the table file at path: describes it and, for a protected table, has passwords ask
/// until the right password or a cancel; without a keeper a protected table stays shut.
/// Throws EngineError.
std::unique_ptr<Cursor> openTableFile(const std::string& path, PasswordKeeper* passwords);

} // namespace tabledoc::data

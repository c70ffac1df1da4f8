// Opening a table by the path of its file: what kind of file it is, its header read once,
// read-only, and the password of a protected Paradox table.
#pragma once

#include "Cursor.h"

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>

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

/// Tables whose password was given during this run, known by path and checksum; the
/// password itself is not kept.
using UnlockedTables = std::set<std::pair<std::string, std::uint32_t>>;

/// Opens the table file at path: describes it and, for a protected table, asks ask until
/// the right password or a cancel. Throws EngineError.
std::unique_ptr<Cursor> openTableFile(const std::string& path, const PasswordProvider& ask,
                                      UnlockedTables& unlocked);

} // namespace tabledoc::data

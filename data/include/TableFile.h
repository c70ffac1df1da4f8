// What the engine makes of a file by its name and by its bytes, for the code that decides
// which files are tables before any is opened: a folder walk, a save that must not replace
// a table.
#pragma once

#include "Engine.h"

#include <cstdint>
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

/// The facts of the table whose first bytes (as much of its header as was read) are header,
/// read as the format hint names, or as the one whose every mark the bytes show where it
/// names none. Its companion files are not looked for. Throws EngineError.
TableFacts describeTableBytes(std::span<const std::uint8_t> header, std::uint64_t fileSize,
                              const std::string& path, FormatHint hint);

} // namespace tabledoc::data

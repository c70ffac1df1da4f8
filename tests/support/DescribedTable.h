// A table as the engine describes it, for the engine's own tests: what its calls give (the
// cursor's properties, the descriptors, the facts) and what opening it needs (the password
// checksum, the file's identity), read straight from a file or from bytes.
#pragma once

#include "ByteView.h"
#include "Engine.h"
#include "Passwords.h"
#include "TableFile.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tabledoc::data {

struct TableDescription
{
    CURProps props;              ///< as DbiGetCursorProps gives them
    std::vector<FLDDesc> fields; ///< as DbiGetFieldDescs gives them
    TableFacts facts;            ///< what the header says, the companion files not looked for
    std::uint32_t passwordChecksum = 0;
    system::FileIdentity file; ///< the file it was read from
};

/// Reads the header of the table file at path, without asking for any password. Throws
/// EngineError.
TableDescription describeTableFile(const std::string& path);

/// The same from bytes already read, as describeTableBytes reads them.
TableDescription describeBytes(std::span<const std::uint8_t> header, std::uint64_t fileSize,
                               const std::string& path, FormatHint hint);

/// The same as a table whose name says dBase or Paradox.
TableDescription readDbaseHeader(ByteView header, std::uint64_t fileSize, const std::string& path);
TableDescription readParadoxHeader(ByteView header, std::uint64_t fileSize,
                                   const std::string& path);

/// The facts of the table file at path with its companion files looked for, as
/// DbiGetTableFacts gives them; a protected table's facts too, without its password.
TableFacts describeTableFacts(const std::string& path);

} // namespace tabledoc::data

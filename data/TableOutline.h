// The little of a table's header that reading its companion files needs: its fields in header
// order and the few bytes that announce or stamp its companions. Read on its own, so that the
// companion readers can look at any table of a folder without describing it in full.
#pragma once

#include "ByteView.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::data {

enum class TableFormat : std::uint8_t
{
    Dbase,
    Paradox,
};

struct OutlineField
{
    std::string name;            ///< UTF-8, the header's own spelling
    std::uint8_t nativeType = 0; ///< the dBase type letter or the Paradox type code
    std::uint16_t size = 0;      ///< bytes in the record (Paradox BCD: 17)
    std::uint8_t decimals = 0;   ///< dBase decimals; Paradox BCD places
    bool system = false;         ///< Visual FoxPro hidden system column (_NullFlags)
};

struct TableOutline
{
    TableFormat format = TableFormat::Dbase;
    std::uint8_t versionByte = 0;     ///< dBase byte 0; Paradox file version id (0x39)
    unsigned codePage = 437;          ///< the page names and companion texts are decoded from
    std::vector<OutlineField> fields; ///< every field in header order, hidden ones included

    // dBase
    std::uint8_t tableFlags = 0; ///< byte 28: production MDX / structural CDX, container
    std::string backlink;        ///< Visual FoxPro: the database container's path as stored
    /// dBase 7: where the field properties structure starts (after the terminator) and where
    /// the header ends; equal when there is none.
    std::size_t propertiesStart = 0;
    std::size_t headerLength = 0;
    std::vector<std::uint8_t> properties; ///< dBase 7: the bytes from propertiesStart

    // Paradox
    std::uint8_t fileType = 0;     ///< 0 keyed, 2 unkeyed
    unsigned keyFieldCount = 0;    ///< the key is the first keyFieldCount fields
    std::uint8_t changeCount = 0;  ///< 0x2E: a current .VAL carries the same number
    std::uint8_t validityFlag = 0; ///< 0x55: non-zero hints at a .VAL

    bool isVisualFoxPro() const
    {
        return format == TableFormat::Dbase && versionByte >= 0x30 && versionByte <= 0x32;
    }
    bool isDbase7() const { return format == TableFormat::Dbase && (versionByte & 0x07U) == 0x04U; }
    /// The field of this name, compared without regard to ASCII case; nullptr if none.
    const OutlineField* field(std::string_view name) const;
};

/// Reads the outline of a table from the first bytes of its file (fileSize the file's real
/// size): nothing, with the reason in why, when the bytes are no table header of the format
/// (told by the file's name, else guessed). Names are decoded from codePage.
std::optional<TableOutline> outlineTableBytes(ByteView head, std::uint64_t fileSize,
                                              unsigned codePage, std::string& why,
                                              std::optional<TableFormat> format = std::nullopt);

/// The format a table file's extension names: .DB Paradox; .DBF and .DBC dBase.
std::optional<TableFormat> tableFormatOfName(std::string_view name);

/// Reads the outline of the table file at path.
std::optional<TableOutline> readTableOutline(const std::string& path, unsigned codePage,
                                             std::string& why);

/// How many of a table file's first bytes its outline needs, from its first 16.
std::size_t outlineBytesNeeded(ByteView first);

} // namespace tabledoc::data

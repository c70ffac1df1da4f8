// The two header readers. Each gets the bytes read from the start of a file (at most the
// first 64 KiB) and the file's real size, and returns the table's description or throws
// EngineError naming the file and what is wrong with it.
#pragma once

#include "ByteView.h"
#include "CodePage.h"
#include "Cursor.h"
#include "Messages.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tabledoc::data {

/// Header bytes the engine reads at most: both formats keep the header length in 16 bits.
inline constexpr std::size_t MaxHeaderBytes = 65536;

/// How much a header must show before it is taken for a table. A file named .DBF or .DB is
/// read with the tolerance real writers need; a file of another name only when the header
/// holds every piece of evidence a real table has.
enum class Evidence
{
    Tolerant,
    Strict,
};

/// How many bytes of the file a dBase reader needs, judged from its first bytes.
std::size_t dbaseHeaderLength(ByteView prefix);
/// How many bytes of the file a Paradox reader needs, judged from its first bytes.
std::size_t paradoxHeaderLength(ByteView prefix);

TableDescription readDbaseHeader(ByteView header, std::uint64_t fileSize, const std::string& path,
                                 Evidence evidence = Evidence::Tolerant);
TableDescription readParadoxHeader(ByteView header, std::uint64_t fileSize, const std::string& path,
                                   Evidence evidence = Evidence::Tolerant);

/// Appends the descriptor of a reported field: its number follows the ones before it, its
/// name is decoded into the slot. The one place where either reader fills an FLDDesc.
FLDDesc& appendField(TableDescription& description, const NameDecoder& decoder,
                     std::span<const std::uint8_t> name, std::uint16_t logicalType,
                     std::size_t units1, std::size_t units2, std::size_t offset,
                     std::uint16_t nativeCode);

/// The first control character (below 0x20) in a name, which no writer puts there.
std::optional<std::uint8_t> controlCharacterIn(std::span<const std::uint8_t> name);

/// The date of the last update as dBase keeps it (year - 1900, month, day); nothing when
/// the bytes name no real day.
std::optional<CalendarDate> calendarDate(unsigned yearsSince1900, unsigned month, unsigned day);

} // namespace tabledoc::data

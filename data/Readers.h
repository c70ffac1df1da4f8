// The two header readers. Each gets the bytes read from the start of a file (at most the
// first 64 KiB) and the file's real size, and returns the table's description or throws
// EngineError naming the file and what is wrong with it.
#pragma once

#include "ByteView.h"
#include "Cursor.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tabledoc::data {

/// Header bytes the engine reads at most: both formats keep the header length in 16 bits.
inline constexpr std::size_t MaxHeaderBytes = 65536;

/// How many bytes of the file a dBase reader needs, judged from its first bytes.
std::size_t dbaseHeaderLength(ByteView prefix);
/// How many bytes of the file a Paradox reader needs, judged from its first bytes.
std::size_t paradoxHeaderLength(ByteView prefix);

TableDescription readDbaseHeader(ByteView header, std::uint64_t fileSize, const std::string& path);
TableDescription readParadoxHeader(ByteView header, std::uint64_t fileSize,
                                   const std::string& path);

/// Error helpers shared by the readers, so every message reads alike.
[[noreturn]] void failAt(Status status, const std::string& path, std::size_t offset,
                         const std::string& what);
[[noreturn]] void fail(Status status, const std::string& path, const std::string& what);

} // namespace tabledoc::data

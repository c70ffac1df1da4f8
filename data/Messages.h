// How the engine words its failures: numbers and bytes written one way, and every message
// naming the file, what is wrong and, where it is known, the offset.
#pragma once

#include "EngineError.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tabledoc::data {

std::string number(std::uint64_t value);
/// "0x1A".
std::string hexByte(unsigned value);

/// Throws EngineError with "path: what (at offset N)".
[[noreturn]] void failAt(Status status, std::string_view path, std::size_t offset,
                         const std::string& what);
/// Throws EngineError with "path: what".
[[noreturn]] void fail(Status status, std::string_view path, const std::string& what);

} // namespace tabledoc::data

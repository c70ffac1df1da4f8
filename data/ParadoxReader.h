// Internals of the Paradox header reader and password checksum, open to the tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tabledoc::data::paradox {

/// The three constant tables the password checksum is built from; B and C are permutations.
extern const std::array<std::uint8_t, 256> ChecksumTableA;
extern const std::array<std::uint8_t, 256> ChecksumTableB;
extern const std::array<std::uint8_t, 256> ChecksumTableC;

/// Longest field name accepted, in bytes of the table's code page.
inline constexpr std::size_t MaxFieldNameBytes = 31;

} // namespace tabledoc::data::paradox

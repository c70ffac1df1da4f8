// The checksum a Paradox table stores for its master password.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tabledoc::data {

namespace paradox {
/// The three constant tables the checksum is built from; B and C are permutations.
extern const std::array<std::uint8_t, 256> ChecksumTableA;
extern const std::array<std::uint8_t, 256> ChecksumTableB;
extern const std::array<std::uint8_t, 256> ChecksumTableC;
} // namespace paradox

/// Checksum of a password given as the bytes of the table's code page; 0 for the empty
/// password. Passwords longer than 255 bytes have no checksum and give 0.
std::uint32_t paradoxPasswordChecksum(std::string_view password);

} // namespace tabledoc::data

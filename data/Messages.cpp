/*
 * Builds message text from decimal numbers and two-digit hex bytes, and ends both failure paths by
 * throwing EngineError with the status and the finished text.
 */
#include "Messages.h"

namespace tabledoc::data {

std::string number(std::uint64_t value)
{
    return std::to_string(value);
}

// Only the low eight bits are written, always as two digits: 5 gives "0x05" and 0x11A gives
// "0x1A".
std::string hexByte(unsigned value)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    return std::string("0x") + Digits[(value >> 4U) & 0xFU] + Digits[value & 0xFU];
}

// The offset appears in decimal, unlike the bytes hexByte writes.
void failAt(Status status, const std::string& path, std::size_t offset, const std::string& what)
{
    throw EngineError(status, path + ": " + what + " (at offset " + number(offset) + ")");
}

void fail(Status status, const std::string& path, const std::string& what)
{
    throw EngineError(status, path + ": " + what);
}

} // namespace tabledoc::data

/*
 * Formats numbers for messages and throws EngineError, with a byte offset through failAt and
 * without one through fail.
 */
#include "Messages.h"

namespace tabledoc::data {

std::string number(std::uint64_t value)
{
    return std::to_string(value);
}

std::string hexByte(unsigned value)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    // The masks keep the low eight bits: 0x1FF gives "0xFF", and 10 gives "0x0A".
    return std::string("0x") + Digits[(value >> 4U) & 0xFU] + Digits[value & 0xFU];
}

void failAt(Status status, std::string_view path, std::size_t offset, const std::string& what)
{
    throw EngineError(status, std::string(path), offset, what);
}

void fail(Status status, std::string_view path, const std::string& what)
{
    throw EngineError(status, std::string(path), std::nullopt, what);
}

} // namespace tabledoc::data

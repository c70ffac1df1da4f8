// Paradox header reader: placeholder until the reader lands.
#include "Readers.h"

namespace tabledoc::data {

std::size_t paradoxHeaderLength(ByteView prefix)
{
    return prefix.u16le(2).value_or(0);
}

TableDescription readParadoxHeader(ByteView, std::uint64_t, const std::string& path)
{
    fail(Status::UnknownFormat, path, "Paradox tables cannot be read yet");
}

} // namespace tabledoc::data

// dBase header reader: placeholder until the reader lands.
#include "Readers.h"

namespace tabledoc::data {

std::size_t dbaseHeaderLength(ByteView prefix)
{
    return prefix.u16le(8).value_or(0);
}

TableDescription readDbaseHeader(ByteView, std::uint64_t, const std::string& path)
{
    fail(Status::UnknownFormat, path, "dBase tables cannot be read yet");
}

} // namespace tabledoc::data

// Paradox password checksum: placeholder until it lands.
#include "ParadoxPassword.h"

namespace tabledoc::data {

std::uint32_t paradoxPasswordChecksum(std::string_view)
{
    return 0;
}

} // namespace tabledoc::data

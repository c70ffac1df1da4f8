// libFuzzer entry point over the companion readers: index files, validity files, database
// containers and dBase 7 field properties, one file at a time or a whole folder.
#include "FuzzKeys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A folder of definitions is a few tens of kilobytes; more only slows the search.
    if (size > 256 * 1024)
        return 0;
    tabledoc::fuzz::runKeysOnce(data, size);
    return 0;
}

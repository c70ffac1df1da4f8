// libFuzzer entry point over the dictionary's reader, update and check.
#include "FuzzDictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The reader is linear; past a few pages, larger inputs only slow the search down.
    if (size > 256 * 1024)
        return 0;
    tabledoc::fuzz::runDictionaryOnce(data, size);
    return 0;
}

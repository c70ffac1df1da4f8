// libFuzzer entry point over the .tabledocignore reader and its matching.
#include "FuzzIgnore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A list of patterns is short; long ones only slow the search down.
    if (size > 16 * 1024)
        return 0;
    tabledoc::fuzz::runIgnoreOnce(data, size);
    return 0;
}

// libFuzzer entry point over the table engine's detectors and header readers.
#include "FuzzOne.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Headers are at most 64 KiB; larger inputs only slow the search down.
    if (size > 2 * tabledoc::fuzz::MaxHeaderBytes)
        return 0;
    tabledoc::fuzz::runEngineOnce(data, size);
    return 0;
}

// libFuzzer entry point over the exports of a dictionary's pages.
#include "FuzzExport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 256 * 1024)
        return 0;
    tabledoc::fuzz::runExportOnce(data, size);
    return 0;
}

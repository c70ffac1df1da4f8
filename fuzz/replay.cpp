// Runs the fuzz targets over each file named on the command line, as the fuzzers would: a
// saved page (.html, .htm) through the dictionary's reader, update, check and the exports, a
// list of patterns (*.tabledocignore) through their reader, anything else
// through the engine. Exits 0 unless a check fails or something crashes, so it can replay a
// corpus or a crash under the sanitizers.
#include "FuzzDictionary.h"
#include "FuzzExport.h"
#include "FuzzIgnore.h"
#include "FuzzOne.h"
#include "Paths.h"
#include "TestFiles.h"

#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<std::uint8_t> bytes;
        try {
            bytes = tabledoc::test::readByteVector(argv[i]);
        } catch (const std::runtime_error& e) {
            std::fprintf(stderr, "%s\n", e.what());
            ++failed;
            continue;
        }
        if (std::string_view(argv[i]).ends_with("tabledocignore")) {
            tabledoc::fuzz::runIgnoreOnce(bytes.data(), bytes.size());
            continue;
        }
        const std::string extension = tabledoc::system::upperExtension(argv[i]);
        if (extension == "HTML" || extension == "HTM") {
            tabledoc::fuzz::runDictionaryOnce(bytes.data(), bytes.size());
            tabledoc::fuzz::runExportOnce(bytes.data(), bytes.size());
            continue;
        }
        tabledoc::fuzz::runEngineOnce(bytes.data(), bytes.size());
        try {
            tabledoc::data::readTableFile(argv[i]);
        } catch (const tabledoc::data::EngineError&) {
        }
    }
    std::printf("replayed %d file(s)\n", argc - 1 - failed);
    return failed == 0 ? 0 : 1;
}

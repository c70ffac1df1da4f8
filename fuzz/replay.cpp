// Runs the engine over each file named on the command line, as the fuzzer would. Exits 0
// unless something crashes, so it can replay a corpus or a crash under the sanitizers.
#include "FuzzOne.h"
#include "TestFiles.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::vector<std::uint8_t> bytes;
        try {
            bytes = tabledoc::test::readByteVector(argv[i]);
        } catch (const std::runtime_error& e) {
            std::fprintf(stderr, "%s\n", e.what());
            continue;
        }
        tabledoc::fuzz::runEngineOnce(bytes.data(), bytes.size());
        try {
            tabledoc::data::describeTableFile(argv[i]);
        } catch (const tabledoc::data::EngineError&) {
        }
    }
    std::printf("replayed %d file(s)\n", argc - 1);
    return 0;
}

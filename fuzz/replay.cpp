// Runs the engine over each file named on the command line, as the fuzzer would. Exits 0
// unless something crashes, so it can replay a corpus or a crash under the sanitizers.
#include "FuzzOne.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            continue;
        }
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
        tabledoc::fuzz::runEngineOnce(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                      bytes.size());
        try {
            tabledoc::data::describeTableFile(argv[i]);
        } catch (const tabledoc::data::EngineError&) {
        }
    }
    std::printf("replayed %d file(s)\n", argc - 1);
    return 0;
}

// Runs the dictionary's fuzz target over each file named on the command line, as the fuzzer
// would: the engine's replay does the same for tables. Exits 0 unless a check fails or
// something crashes, so it can replay the corpus or a crash under the sanitizers.
#include "FuzzDictionary.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv)
{
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            ++failed;
            continue;
        }
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
        tabledoc::fuzz::runDictionaryOnce(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                          bytes.size());
    }
    std::printf("replayed %d dictionar%s\n", argc - 1 - failed,
                argc - 1 - failed == 1 ? "y" : "ies");
    return failed == 0 ? 0 : 1;
}

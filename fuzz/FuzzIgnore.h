// One run of the .tabledocignore reader over arbitrary bytes, shared by the fuzzer and its
// replay: the patterns before the first NUL, then paths to match, one a line. Beyond "no
// crash", a name is kept only by a "!" pattern, and matching stays within its time.
#pragma once

#include "IgnoreFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tabledoc::fuzz {

inline void runIgnoreOnce(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = bytes.find('\0');
    const std::string_view patterns = bytes.substr(0, split);
    std::string_view paths = split == std::string_view::npos ? "" : bytes.substr(split + 1);
    const files::IgnoreRules rules(patterns);
    const bool anyKeep = patterns.find('!') != std::string_view::npos;
    while (!paths.empty()) {
        const std::size_t end = std::min(paths.find('\n'), paths.size());
        const std::string_view path = paths.substr(0, end);
        for (const bool folder : {false, true}) {
            const files::IgnoreRules::Verdict verdict = rules.match(path, folder);
            if (verdict == files::IgnoreRules::Verdict::Kept && !anyKeep) {
                std::fprintf(stderr, "ignore fuzz check failed: kept without a '!' pattern\n");
                std::abort();
            }
        }
        paths.remove_prefix(std::min(end + 1, paths.size()));
    }
}

} // namespace tabledoc::fuzz

// One run of the engine over arbitrary bytes, shared by the fuzzer and its replay tool.
#pragma once

#include "Readers.h"
#include "TableFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tabledoc::fuzz {

inline void runEngineOnce(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> all(data, size);
    // The engine never sees more than its header limit; the real size still counts.
    const auto header = all.first(std::min(size, data::MaxHeaderBytes));
    for (const auto hint :
         {data::FormatHint::Dbase, data::FormatHint::Paradox, data::FormatHint::None}) {
        try {
            data::TableDescription d = data::describeTableBytes(header, size, "input", hint);
            // The facts too, without looking for companion files on the disk.
            d.memoExtension = nullptr;
            d.indexExtension = nullptr;
            const data::TableFacts facts = data::tableFactsOf(d);
            volatile std::size_t sink = d.fields.size() + facts.fields.size();
            (void)sink;
        } catch (const data::EngineError&) {
        }
    }
}

} // namespace tabledoc::fuzz

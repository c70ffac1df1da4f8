// One run of the engine over arbitrary bytes, shared by the fuzzer and its replay tool.
#pragma once

#include "Readers.h"
#include "TableFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tabledoc::fuzz {

inline void runEngineOnce(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> all(data, size);
    // The engine never sees more than its header limit; the real size still counts.
    const auto header = all.first(std::min(size, data::MaxHeaderBytes));
    for (const auto hint :
         {data::FormatHint::Dbase, data::FormatHint::Paradox, data::FormatHint::None}) {
        try {
            std::optional<data::TableFacts> facts;
            std::vector<data::FLDDesc> fields;
            {
                data::TableDescription d = data::describeTableBytes(header, size, "input", hint);
                // The facts too, without looking for companion files on the disk.
                d.memoExtension = nullptr;
                d.indexExtension = nullptr;
                facts = data::tableFactsOf(d);
                fields = d.fields;
            }
            // The description is gone: the facts' names must still be there, and be the
            // reported fields' names.
            std::size_t reported = 0;
            for (const data::FieldFacts& field : facts->fields) {
                if (field.number == 0)
                    continue;
                if (reported == fields.size() || field.name != fields[reported].szName)
                    __builtin_trap();
                ++reported;
            }
            if (reported != fields.size())
                __builtin_trap();
        } catch (const data::EngineError&) {
        }
    }
}

} // namespace tabledoc::fuzz

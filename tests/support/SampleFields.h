// Tables of plain fields, for the page tests and benchmarks.
#pragma once

#include "Engine.h"
#include "MemoryTable.h"

#include <string>

namespace tabledoc::test {

/// A table of character fields FIELD1, FIELD2, ... of 20 characters each.
inline data::MemoryTable tableOf(int fields)
{
    data::MemoryTable table;
    for (int i = 1; i <= fields; ++i)
        table.fields.push_back(data::makeField(static_cast<std::uint16_t>(i),
                                               "FIELD" + std::to_string(i), data::fldZSTRING, 20));
    return table;
}

} // namespace tabledoc::test

/*
 * Takes the positions from doc::textPositions and narrows each to int, the type of QTextCursor's
 * positions.
 */
#include "TextPositions.h"

#include "Positions.h"

namespace tabledoc::ui {

std::vector<int> editPositions(std::string_view text, const std::vector<std::size_t>& offsets)
{
    const std::vector<std::size_t> positions = doc::textPositions(text, offsets);
    return std::vector<int>(positions.begin(), positions.end());
}

} // namespace tabledoc::ui

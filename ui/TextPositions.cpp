/*
 * A single pass serves the whole list, as byte index and position carry on from one offset to the
 * next.
 */
#include "TextPositions.h"

namespace tabledoc::ui {

std::vector<int> editPositions(std::string_view text, const std::vector<std::size_t>& offsets)
{
    std::vector<int> positions;
    positions.reserve(offsets.size());
    std::size_t at = 0;
    int position = 0;
    for (const std::size_t offset : offsets) {
        while (at < offset && at < text.size()) {
            const auto byte = static_cast<unsigned char>(text[at]);
            // The pair counts once, so in "a\r\nb" offset 3 gives position 2.
            if (byte == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
                ++position;
                at += 2;
                continue;
            }
            // A lead byte starts a character; four-byte ones take two UTF-16 units.
            if ((byte & 0xC0) != 0x80)
                position += byte >= 0xF0 ? 2 : 1;
            ++at;
        }
        // An offset past the end of the text gets the end position.
        positions.push_back(position);
    }
    return positions;
}

} // namespace tabledoc::ui

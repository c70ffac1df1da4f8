#include "Positions.h"

namespace tabledoc::doc {

namespace {

// Counts positions forward through the text, from where the last offset asked for stood.
class PositionCounter
{
public:
    explicit PositionCounter(std::string_view text) : m_text(text) {}

    std::size_t at(std::size_t offset)
    {
        while (m_at < offset && m_at < m_text.size()) {
            const auto byte = static_cast<unsigned char>(m_text[m_at]);
            if (byte == '\r' && m_at + 1 < m_text.size() && m_text[m_at + 1] == '\n') {
                ++m_position;
                m_at += 2;
                continue;
            }
            // A lead byte starts a character; four-byte ones take two UTF-16 units.
            if ((byte & 0xC0) != 0x80)
                m_position += byte >= 0xF0 ? 2 : 1;
            ++m_at;
        }
        return m_position;
    }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
    std::size_t m_position = 0;
};

} // namespace

std::vector<std::size_t> textPositions(std::string_view text,
                                       const std::vector<std::size_t>& offsets)
{
    std::vector<std::size_t> positions;
    positions.reserve(offsets.size());
    PositionCounter counter(text);
    for (const std::size_t offset : offsets)
        positions.push_back(counter.at(offset));
    return positions;
}

std::size_t positionCount(std::string_view text)
{
    return PositionCounter(text).at(text.size());
}

} // namespace tabledoc::doc

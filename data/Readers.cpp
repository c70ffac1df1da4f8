#include "Readers.h"

#include <algorithm>
#include <cstring>

namespace tabledoc::data {

void fillFieldDescs(TableDescription& description)
{
    description.fields.resize(description.props.iFields);
    writeFieldDescs(description, description.fields);
}

std::optional<std::uint8_t> controlCharacterIn(std::span<const std::uint8_t> name)
{
    // One pass without a branch per byte: names are short and nearly always clean.
    std::uint8_t lowest = 0xFF;
    for (const std::uint8_t b : name)
        lowest = std::min(lowest, b);
    if (lowest >= 0x20)
        return std::nullopt;
    // The minimum proved such a byte exists, so the search cannot reach end(); an empty name kept
    // 0xFF and returned above.
    return *std::find_if(name.begin(), name.end(), [](std::uint8_t b) { return b < 0x20; });
}

unsigned lastUpdateYear(unsigned yearByte)
{
    return yearByte < 80 ? 2000 + yearByte : 1900 + yearByte;
}

std::optional<CalendarDate> calendarDate(unsigned yearByte, unsigned month, unsigned day)
{
    if (month < 1 || month > 12 || day < 1)
        return std::nullopt;
    const unsigned year = lastUpdateYear(yearByte);
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    constexpr unsigned Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const unsigned last = month == 2 && leap ? 29 : Days[month - 1];
    if (day > last)
        return std::nullopt;
    return CalendarDate{static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month),
                        static_cast<std::uint8_t>(day)};
}

} // namespace tabledoc::data

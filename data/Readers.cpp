#include "Readers.h"

#include <algorithm>

namespace tabledoc::data {

FLDDesc& appendField(TableDescription& description, const NameDecoder& decoder,
                     std::span<const std::uint8_t> name, std::uint16_t logicalType,
                     std::size_t units1, std::size_t units2, std::size_t offset,
                     std::uint16_t nativeCode)
{
    FLDDesc& desc = description.fields.emplace_back();
    desc.iFldNum = static_cast<std::uint16_t>(description.fields.size());
    decoder.decodeInto(name, desc.szName, sizeof desc.szName);
    desc.iFldType = logicalType;
    // A field of more than 32767 bytes keeps its bits: the size is read unsigned.
    desc.iUnits1 = static_cast<std::int16_t>(static_cast<std::uint16_t>(units1));
    desc.iUnits2 = static_cast<std::int16_t>(units2);
    desc.iOffset = static_cast<std::uint16_t>(offset);
    desc.iNativeType = nativeCode;
    return desc;
}

std::optional<std::uint8_t> controlCharacterIn(std::span<const std::uint8_t> name)
{
    const auto at = std::find_if(name.begin(), name.end(), [](std::uint8_t b) { return b < 0x20; });
    if (at == name.end())
        return std::nullopt;
    return *at;
}

std::optional<CalendarDate> calendarDate(unsigned yearsSince1900, unsigned month, unsigned day)
{
    if (month < 1 || month > 12 || day < 1)
        return std::nullopt;
    const unsigned year = 1900 + yearsSince1900;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    constexpr unsigned Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const unsigned last = month == 2 && leap ? 29 : Days[month - 1];
    if (day > last)
        return std::nullopt;
    return CalendarDate{static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month),
                        static_cast<std::uint8_t>(day)};
}

} // namespace tabledoc::data

#include "Readers.h"

#include <algorithm>
#include <cstring>

namespace tabledoc::data {

void appendField(TableDescription& description, const NameDecoder& decoder, const ScannedName& name,
                 StoredField stored, bool reported)
{
    stored.nameAt = static_cast<std::uint32_t>(description.names.size());
    if (name.ascii && name.bytes.size() < FieldNameCapacity) {
        description.names.append(reinterpret_cast<const char*>(name.bytes.data()),
                                 name.bytes.size());
    } else {
        char slot[FieldNameCapacity];
        const std::size_t length = decoder.decodeInto(name.bytes, slot, sizeof slot);
        description.names.append(slot, length);
    }
    stored.nameLength = static_cast<std::uint16_t>(description.names.size() - stored.nameAt);
    if (reported)
        stored.number = ++description.props.iFields;
    description.storedFields.push_back(stored);
}

void finishNames(TableDescription& description)
{
    description.names.append(NameSlack, '\0');
}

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
    return *std::find_if(name.begin(), name.end(), [](std::uint8_t b) { return b < 0x20; });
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

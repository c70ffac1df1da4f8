/*
 * Turns the property block of a dBase 7 header into field rules, field descriptions and notes in a
 * TableKeys. The block's own header gives counts and array offsets, the arrays hold fixed-size
 * descriptors, and each descriptor points at its value in the same block. Descriptors carry a
 * generation, so both arrays are first reduced to the winning descriptor per field and property,
 * and only then gathered per field. Minimum, maximum and default values take their text form from
 * the type of the field they belong to. Damage costs only the part it touches and leaves a note,
 * except that a block shorter than its own header ends the reading.
 */
#include "Dbase7Properties.h"

#include "Messages.h"

#include <array>
#include <charconv>
#include <cstring>
#include <map>

namespace tabledoc::data {

namespace {

// The properties structure's own header (keys.md §5.5).
constexpr std::size_t StructureHeader = 16;
// Each of these is a little-endian 16-bit number. Array offsets, like the data offsets in the
// descriptors, count from the start of this structure and not of the file.
constexpr std::size_t StandardCountOffset = 0;
constexpr std::size_t StandardArrayOffset = 2;
constexpr std::size_t CustomCountOffset = 4;
constexpr std::size_t CustomArrayOffset = 6;
constexpr std::size_t ReferentialCountOffset = 8;

// A standard property descriptor.
constexpr std::size_t StandardSize = 15;
// Generation and field number lie at the same offsets in a custom descriptor, whose reading uses
// these two constants as well.
constexpr std::size_t GenerationOffset = 0;
constexpr std::size_t FieldNumberOffset = 2;
constexpr std::size_t PropertyOffset = 4;
constexpr std::size_t DataOffsetOffset = 11;
constexpr std::size_t DataLengthOffset = 13;

// A custom property descriptor.
constexpr std::size_t CustomSize = 14;
constexpr std::size_t CustomNameOffset = 6;
constexpr std::size_t CustomNameLength = 8;
constexpr std::size_t CustomValueOffset = 10;
constexpr std::size_t CustomValueLength = 12;

enum StandardProperty : std::uint8_t
{
    RequiredProperty = 1,
    MinimumProperty = 2,
    MaximumProperty = 3,
    DefaultProperty = 4,
    ConstraintProperty = 6,
};

constexpr std::string_view StatusMessage = "STATUSMESSAGE";

// Numbers are padded on the left, so the leading blanks are dropped before the slot is decoded. A
// value of blanks alone leaves an empty view.
std::string trimmedText(std::span<const std::uint8_t> bytes, unsigned codePage)
{
    std::size_t start = 0;
    while (start < bytes.size() && bytes[start] == ' ')
        ++start;
    return slotText(ByteView(bytes.subspan(start)), codePage);
}

// The first byte is the most significant: 01 02 gives 258. More than 8 bytes would push the
// leading ones out, so callers check the length first.
std::uint64_t bigEndian(std::span<const std::uint8_t> bytes)
{
    std::uint64_t value = 0;
    for (const std::uint8_t b : bytes)
        value = (value << 8U) | b;
    return value;
}

// The winner so far for one key. It keeps the descriptor's index, not its value, so a value that a
// later generation replaces is never looked up or complained about.
struct Chosen
{
    unsigned generation = 0;
    std::size_t descriptor = 0;
};

// The text of a value stored in the structure's data area.
std::optional<ByteView> dataAt(ByteView area, std::size_t offset, std::size_t length)
{
    const auto bytes = area.bytes(offset, length);
    if (!bytes)
        return std::nullopt;
    return ByteView(*bytes);
}

} // namespace

std::optional<std::string> dbase7ValueText(std::uint8_t type, std::span<const std::uint8_t> bytes,
                                           unsigned codePage)
{
    switch (type) {
    case 'C':
        return slotText(ByteView(bytes), codePage);
    case 'N':
    case 'F':
        return trimmedText(bytes, codePage);
    // Eight digits, year first: 20240131 becomes 2024-01-31. A blank date is a known form without
    // a value, so it gives empty text, while nullopt means the bytes cannot be shown.
    case 'D': {
        if (bytes.size() != 8)
            return std::nullopt;
        const std::string text(bytes.begin(), bytes.end());
        if (text.find_first_not_of(' ') == std::string::npos)
            return std::string();
        if (text.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        return text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2);
    }
    case 'L': {
        if (bytes.size() != 1)
            return std::nullopt;
        const char c = static_cast<char>(bytes[0]);
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y')
            return std::string("True");
        if (c == 'F' || c == 'f' || c == 'N' || c == 'n')
            return std::string("False");
        // An undecided logical value is empty text, which the caller treats as no value and does
        // not note.
        if (c == '?' || c == ' ')
            return std::string();
        return std::nullopt;
    }
    case 'I':
    case '+':
        if (bytes.size() != 4)
            return std::nullopt;
        // The stored sign bit is inverted, which makes the bytes sort in numeric order. 80 00 00
        // 0C becomes 12, and 7F FF FF FF becomes -1.
        return std::to_string(
            static_cast<std::int32_t>(static_cast<std::uint32_t>(bigEndian(bytes)) ^ 0x80000000U));
    case 'O': {
        if (bytes.size() != 8)
            return std::nullopt;
        std::uint64_t bits = bigEndian(bytes);
        // A set top bit marks a non-negative number, stored with only its sign bit flipped; a
        // negative one has all its bits inverted. BF F0 and six zero bytes become 1, while 40 0F
        // and six FF bytes become -1.
        bits = (bits & (std::uint64_t{1} << 63U)) != 0 ? bits & ~(std::uint64_t{1} << 63U) : ~bits;
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        std::array<char, 32> buffer{};
        // The shortest text that reads back as the same double takes at most 24 characters, so the
        // buffer cannot run out and the error code needs no check.
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
        return std::string(buffer.data(), result.ptr);
    }
    default:
        return std::nullopt;
    }
}

void readDbase7Properties(const TableOutline& table, const std::string& tableName, TableKeys& keys)
{
    if (table.properties.empty())
        return;
    const ByteView area{std::span<const std::uint8_t>(table.properties)};
    // Used only to turn offsets within the block into file offsets for the notes; reading itself
    // uses the block's own offsets.
    const std::size_t base = table.propertiesStart;
    if (!area.has(0, StructureHeader)) {
        addNote(keys, tableName, base,
                "the field properties after the field descriptors are cut short");
        return;
    }
    const unsigned standardCount = *area.u16le(StandardCountOffset);
    const std::size_t standardAt = *area.u16le(StandardArrayOffset);
    const unsigned customCount = *area.u16le(CustomCountOffset);
    const std::size_t customAt = *area.u16le(CustomArrayOffset);
    const unsigned referentialCount = *area.u16le(ReferentialCountOffset);

    // Standard properties: for each field and property the highest generation holds.
    if (standardCount != 0 && !area.has(standardAt, std::size_t{standardCount} * StandardSize)) {
        // An array that does not fit is dropped whole, but the custom properties are still read
        // after it.
        addNote(keys, tableName, base + StandardArrayOffset,
                "the standard field properties pass the end of the header; they are not shown");
    } else {
        std::map<std::pair<unsigned, unsigned>, Chosen> chosen;
        for (unsigned i = 0; i < standardCount; ++i) {
            // The bounds check on the whole array covers every descriptor in it, which is why the
            // optionals are dereferenced without a test.
            const ByteView d(*area.bytes(standardAt + std::size_t{i} * StandardSize, StandardSize));
            const unsigned generation = *d.u16le(GenerationOffset);
            const auto key = std::make_pair(unsigned{*d.u16le(FieldNumberOffset)},
                                            unsigned{*d.u8(PropertyOffset)});
            // On equal generations the later descriptor wins. Generations 1, 3, 3 at indexes 0, 1,
            // 2 leave index 2.
            const auto it = chosen.find(key);
            if (it == chosen.end() || it->second.generation <= generation)
                chosen[key] = {generation, i};
        }
        // Ordered by field number, so the rules come out in the table's field order, with those of
        // field 0 first.
        std::map<unsigned, FieldRule> rules;
        for (const auto& [key, pick] : chosen) {
            const auto [fieldNumber, property] = key;
            const std::size_t at = standardAt + pick.descriptor * StandardSize;
            const ByteView d(*area.bytes(at, StandardSize));
            // Field numbers start at 1. Number 0 is let through without a field, and its rule gets
            // an empty field name.
            const OutlineField* field = fieldNumber >= 1 && fieldNumber <= table.fields.size()
                                            ? &table.fields[fieldNumber - 1]
                                            : nullptr;
            if (fieldNumber != 0 && field == nullptr) {
                addNote(keys, tableName, base + at,
                        "a field property is for field " + number(fieldNumber) +
                            ", which the table does not have");
                continue;
            }
            const auto data = dataAt(area, *d.u16le(DataOffsetOffset), *d.u16le(DataLengthOffset));
            if (!data) {
                addNote(keys, tableName, base + at,
                        "the value of a field property lies outside the header");
                continue;
            }
            // This creates the entry even if the property turns out unknown or unreadable; the
            // loop at the end drops rules that stayed empty.
            FieldRule& rule = rules[fieldNumber];
            rule.field = field != nullptr ? field->name : std::string();
            rule.source = tableName;
            const std::span<const std::uint8_t> value = *data->bytes(0, data->size());
            switch (property) {
            case RequiredProperty:
                // A value without bytes also means required; only a first byte of 0 switches it
                // off.
                rule.required = value.empty() || value[0] != 0;
                break;
            case MinimumProperty:
            case MaximumProperty:
            case DefaultProperty: {
                std::string* target = property == MinimumProperty   ? &rule.min
                                      : property == MaximumProperty ? &rule.max
                                                                    : &rule.defaultValue;
                // Field 0 has no type to decode by, so a minimum, maximum or default stated for it
                // ends in the note below.
                const auto text = field != nullptr
                                      ? dbase7ValueText(field->nativeType, value, table.codePage)
                                      : std::nullopt;
                if (text)
                    *target = *text;
                else
                    addNote(keys, tableName, base + at,
                            "a value of the properties of field " + rule.field +
                                " is not shown: its stored form for this type is not known");
                break;
            }
            case ConstraintProperty:
                rule.ruleExpression = slotText(*data, table.codePage);
                break;
            default:
                break;
            }
        }
        for (auto& [fieldNumber, rule] : rules)
            if (rule.required || !rule.min.empty() || !rule.max.empty() ||
                !rule.defaultValue.empty() || !rule.ruleExpression.empty())
                keys.rules.push_back(std::move(rule));
    }

    // Custom properties: a name and a value per field.
    if (customCount != 0 && !area.has(customAt, std::size_t{customCount} * CustomSize)) {
        addNote(keys, tableName, base + CustomArrayOffset,
                "the custom field properties pass the end of the header; they are not shown");
    } else {
        // The key is the field number and the decoded name, compared exactly, so names that differ
        // in case stay separate properties.
        std::map<std::pair<unsigned, std::string>, std::pair<unsigned, std::string>> chosen;
        for (unsigned i = 0; i < customCount; ++i) {
            const std::size_t at = customAt + std::size_t{i} * CustomSize;
            const ByteView d(*area.bytes(at, CustomSize));
            const unsigned fieldNumber = *d.u16le(FieldNumberOffset);
            const auto name = dataAt(area, *d.u16le(CustomNameOffset), *d.u16le(CustomNameLength));
            const auto value =
                dataAt(area, *d.u16le(CustomValueOffset), *d.u16le(CustomValueLength));
            // Unlike a standard property, a custom one must belong to a real field, so number 0 is
            // refused here. This also keeps the index into table.fields below within range.
            if (!name || !value || fieldNumber == 0 || fieldNumber > table.fields.size()) {
                addNote(keys, tableName, base + at,
                        "custom field property " + number(i + 1) + " cannot be read");
                continue;
            }
            const unsigned generation = *d.u16le(GenerationOffset);
            auto key = std::make_pair(fieldNumber, slotText(*name, table.codePage));
            const auto it = chosen.find(key);
            if (it == chosen.end() || it->second.first <= generation)
                chosen[key] = {generation, slotText(*value, table.codePage)};
        }
        std::map<unsigned, FieldDescription> descriptions;
        for (auto& [key, pick] : chosen) {
            FieldDescription& description = descriptions[key.first];
            description.field = table.fields[key.first - 1].name;
            // The status message becomes the field's comment and also stays in the list of
            // properties.
            if (sameText(key.second, StatusMessage))
                description.comment = pick.second;
            description.properties.push_back({key.second, pick.second});
        }
        for (auto& [fieldNumber, description] : descriptions)
            keys.fields.push_back(std::move(description));
    }

    // Only the count is reported, so nothing of these descriptors is read or checked against the
    // block's size.
    if (referentialCount != 0)
        addNote(keys, tableName, base + ReferentialCountOffset,
                "the header holds " + number(referentialCount) +
                    " referential-integrity descriptors of dBase 7, whose layout no public "
                    "sample confirms; they are not shown");
}

} // namespace tabledoc::data

/*
 * Reads the validity file that accompanies a Paradox table and turns it into field rules, declared
 * relations and notes in a TableKeys. bidValidity judges from the head of a file whether it looks
 * like one. readValidity then checks table format, size, version and change count, and reads the
 * footer, the field checks and the referential section in that order, because the checks refer to
 * fields by their place in the footer's list. One Validity carries the bytes, the two section
 * offsets and that list between the steps. Unreadable parts usually end a step with a note, and
 * what was already added to the keys stays there.
 */
#include "ValidityFile.h"

#include "CodePage.h"
#include "Messages.h"

#include <array>
#include <charconv>
#include <cstring>

namespace tabledoc::data {

namespace {

// The header (keys.md §4.5).
constexpr std::size_t ChangeCountOffset = 0;
constexpr std::size_t VersionOffset = 1;
constexpr std::size_t CheckCountOffset = 2;
// Both section offsets are 32-bit little-endian words counted from the start of the file. The
// referential one may be zero, which means the file has no such section.
constexpr std::size_t FooterOffsetOffset = 9;
constexpr std::size_t ReferencesOffsetOffset = 13;
// Also serves as the length of the header: a file shorter than these 53 bytes is refused, and an
// offset to the referential section below it is rejected as pointing into the header.
constexpr std::size_t FirstCheck = 0x35;
constexpr std::uint8_t Paradox3Version = 0x01;
constexpr std::uint8_t FirstKnownVersion = 0x09; // Paradox 4
constexpr std::uint8_t LastKnownVersion = 0x0B;  // Paradox 5
// A validity file holds at most 64 checks and a few dozen rules: far below this.
constexpr std::size_t MaxValidityBytes = std::size_t{4} << 20U;

// A field check record.
constexpr std::size_t CheckFieldOffset = 0;
constexpr std::size_t CheckPictureLengthOffset = 1;
constexpr std::size_t CheckRequiredOffset = 2;
// The words for lookup, minimum, maximum, default and picture are only tested against zero. A
// nonzero word says that the matching part follows the fixed 28 bytes of the record; its value is
// not used as an address.
constexpr std::size_t CheckLookupOffset = 4;
constexpr std::size_t CheckMinimumOffset = 12;
constexpr std::size_t CheckMaximumOffset = 16;
constexpr std::size_t CheckDefaultOffset = 20;
constexpr std::size_t CheckPictureOffset = 24;
constexpr std::size_t CheckFixedSize = 28;
constexpr std::size_t LookupNameSize = 26;
// Only the first 26 bytes, the file name, are used; the other 54 are stepped over so that the next
// part is found at the right place.
constexpr std::size_t LookupPartSize = 26 + 54;

// The footer: the table's fields as the file knows them.
constexpr std::size_t FooterFieldNumbers = 6;
// This many bytes lie between the type and size pairs and the field names, and are skipped.
constexpr std::size_t FooterPathSize = 79;
constexpr unsigned MaxFields = 255;

// Referential integrity: the definitions where this table is the child, then the parent side.
constexpr std::size_t ChildRecordSize = 0x1E0;
constexpr std::size_t ChildNameOffset = 0x000;
constexpr std::size_t NameSize = 64;
constexpr std::size_t ChildParentFileOffset = 0x0D4;
constexpr std::size_t ChildParentFileSize = 114;
constexpr std::size_t ChildUpdateRuleOffset = 0x19A;
constexpr std::size_t ChildFieldCountOffset = 0x19E;
constexpr std::size_t ChildFieldNumbersOffset = 0x1A0;
constexpr std::size_t ChildParentNumbersOffset = 0x1C0;
// The number arrays have exactly this many 16-bit slots. In a child record they take 32 bytes
// each, from 0x1A0 to 0x1C0 and from 0x1C0 to the record's end at 0x1E0, so a larger count would
// read one array into the next or leave the record.
constexpr unsigned MaxKeyFields = 16;
constexpr std::uint32_t UpdateRuleMask = 0xFFFFFF;
// Offsets on the parent side count from two bytes before it, because its base is worked out
// without the 16-bit count that opens the section. Offset 2 is therefore the first byte after the
// child records.
constexpr std::size_t ParentMarkerOffset = 2;
constexpr std::uint8_t ParentMarker = 0x01;
constexpr std::size_t ParentKeyCountOffset = 0x98;
constexpr std::size_t ParentKeyNumbersOffset = 0x9A;
constexpr std::size_t ParentDependentsOffset = 0xBA;
constexpr std::size_t FirstDependent = 0xBC;
constexpr std::size_t DependentSize = 0x12A;
constexpr std::size_t DependentChildFileOffset = 0x40;
constexpr std::size_t DependentChildFileSize = 82;
constexpr std::size_t DependentFieldNumbersOffset = 0x10A;

// Paradox record encodings (formats.md §2.6).
constexpr std::uint8_t AlphaCode = 0x01;
constexpr std::uint8_t DateCode = 0x02;
constexpr std::uint8_t ShortCode = 0x03;
constexpr std::uint8_t LongCode = 0x04;
constexpr std::uint8_t MoneyCode = 0x05;
constexpr std::uint8_t NumberCode = 0x06;
constexpr std::uint8_t LogicalCode = 0x09;
constexpr std::uint8_t TimeCode = 0x14;
constexpr std::uint8_t TimestampCode = 0x15;
constexpr std::uint8_t AutoincrementCode = 0x16;
constexpr std::uint8_t BcdCode = 0x17;
constexpr std::uint8_t BytesCode = 0x18;
constexpr std::size_t BcdSize = 17;
// The day number of 1 January 1970, used to move between the file's day count and the one the
// calendar arithmetic starts from.
constexpr std::int64_t UnixEpochDay = 719163; // day 1 is 1 January of the year 1
constexpr std::int64_t MillisecondsPerDay = 86400000;

// Takes at most eight bytes meaningfully; with more, the leading ones would be shifted out of the
// result. An empty span gives 0.
std::uint64_t bigEndian(std::span<const std::uint8_t> bytes)
{
    std::uint64_t value = 0;
    for (const std::uint8_t b : bytes)
        value = (value << 8U) | b;
    return value;
}

// Pads only values from 0 to 9; the callers pass numbers that are not negative for the parts of a
// date or time.
std::string twoDigits(std::int64_t value)
{
    return (value < 10 ? "0" : "") + std::to_string(value);
}

// Days from 1 January of the year 1 (day 1), in the proleptic Gregorian calendar.
std::string dateText(std::int64_t day)
{
    // Moves day 0 to 1 March of the year 0, so that a leap day falls at the end of a counted year
    // and month lengths follow one formula. Day 719163 gives 719468, which is era 4, day 135080 of
    // the era, year 369 of the era and day 306 of the year; that makes month index 10, so January,
    // day 1.
    std::int64_t z = day - UnixEpochDay + 719468;
    // An era is 400 years, always 146097 days. The adjustment for negative values makes the
    // division round down instead of toward zero, which keeps the day of the era from going
    // negative.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365; without that, the last days of a long run of
    // years would be counted into the following year.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t year = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months are counted from March as 0, so 10 and 11 are January and February. The constant 153
    // is the number of days in each run of five months from March.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t dayOfMonth = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the counted year that began the March before, so the calendar
    // year is one higher: in the example 1969 becomes 1970.
    if (month <= 2)
        ++year;
    std::string text = std::to_string(year);
    while (text.size() < 4)
        text.insert(text.begin(), '0');
    return text + "-" + twoDigits(month) + "-" + twoDigits(dayOfMonth);
}

std::string timeText(std::int64_t milliseconds)
{
    // Expects a value from 0 up to less than a day, which both callers make sure of. 3723004 gives
    // 3723 seconds and the text 01:02:03.004.
    const std::int64_t seconds = milliseconds / 1000;
    std::string text = twoDigits(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":" +
                       twoDigits(seconds % 60);
    // The fraction appears only when it is not zero and keeps its leading zeros, since 4
    // milliseconds must read .004 and not .4.
    if (milliseconds % 1000 != 0) {
        std::string fraction = std::to_string(milliseconds % 1000);
        while (fraction.size() < 3)
            fraction.insert(fraction.begin(), '0');
        text += "." + fraction;
    }
    return text;
}

std::string numberText(double value)
{
    // The plain form of to_chars writes the shortest text that reads back as the same double, at
    // most 24 characters, so 32 are enough and the error code need not be looked at. The text does
    // not depend on the locale.
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

// A double stored with its sign bit flipped and, for negative numbers, every bit inverted.
double paradoxDouble(std::span<const std::uint8_t> bytes)
{
    // This storage makes byte order equal to numeric order. 1.0 is stored as BF F0 and six zero
    // bytes, and clearing the top bit restores it; -1.0 is stored as 40 0F and six FF bytes, and
    // inverting them all restores it. Expects eight bytes.
    std::uint64_t bits = bigEndian(bytes);
    if ((bits & (std::uint64_t{1} << 63U)) != 0)
        bits &= ~(std::uint64_t{1} << 63U);
    else
        bits = ~bits;
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string hexText(std::span<const std::uint8_t> bytes)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t b : bytes) {
        text += Digits[b >> 4U];
        text += Digits[b & 0x0FU];
    }
    return text;
}

// One entry of the footer's list. The type and size say how to decode and how far to step over the
// minimum, maximum and default values in a check, which carry neither themselves.
struct FooterField
{
    std::string name;
    std::uint8_t type = 0;
    std::size_t size = 0; ///< bytes a value takes in the file
};

// What the reading steps share. The offsets are set from the header before readFooter runs, and
// readFooter fills the fields in file order, so that the zero-based field index of a check can be
// used on the vector directly.
struct Validity
{
    ByteView bytes;
    std::uint64_t footer = 0;
    std::uint64_t references = 0;
    std::vector<FooterField> fields;
};

std::string withoutExtension(std::string_view file)
{
    // Names may carry a path the writer had ("C:\Paradox\primary.db"): keep the file's own.
    const std::size_t slash = file.find_last_of("\\/:");
    // The path has to go before the extension is cut. A name with no separator is taken whole.
    if (slash != std::string_view::npos)
        file = file.substr(slash + 1);
    return std::string(stemOf(file));
}

// Keeps the extension, unlike withoutExtension, because the result is looked up in the folder as a
// file name.
std::string fileOnly(std::string_view file)
{
    const std::size_t slash = file.find_last_of("\\/:");
    return std::string(slash == std::string_view::npos ? file : file.substr(slash + 1));
}

// The footer, read first: every check is matched to a field through it.
bool readFooter(Validity& validity, KeyFileInput& input, TableKeys& keys)
{
    const ByteView& bytes = validity.bytes;
    const std::uint64_t at = validity.footer;
    // Comparing the offset with the size comes first, so that the cast to size_t below is made
    // only on an offset within the file.
    const auto count =
        at <= bytes.size() ? bytes.u16le(static_cast<std::size_t>(at)) : std::nullopt;
    if (!count || *count == 0 || *count > MaxFields) {
        addNote(keys, input.name, at, "the list of fields at the end of the file cannot be read");
        return false;
    }
    const auto base = static_cast<std::size_t>(at);
    // Skips the array of 16-bit field numbers. With 3 fields the type and size pairs start 12
    // bytes after the footer, and the names 97 bytes after it: 12, plus 6 for the pairs, plus 79.
    const std::size_t types = base + FooterFieldNumbers + 2 * std::size_t{*count};
    std::size_t names = types + 2 * std::size_t{*count} + FooterPathSize;
    // Covers the pairs and the skipped block in one test, which is what allows the loop to
    // dereference the type and size reads without testing them.
    if (!bytes.has(types, 2 * std::size_t{*count} + FooterPathSize)) {
        addNote(keys, input.name, at, "the list of fields at the end of the file is cut short");
        return false;
    }
    for (unsigned i = 0; i < *count; ++i) {
        FooterField field;
        field.type = *bytes.u8(types + 2 * std::size_t{i});
        const std::uint8_t size = *bytes.u8(types + 2 * std::size_t{i} + 1);
        // For BCD the size byte in the file is not the stored length; such a value takes 17 bytes
        // whatever that byte says.
        field.size = field.type == BcdCode ? BcdSize : size;
        // Names have no stored length and follow one another, each closed by a zero byte, so a
        // name can only be found by walking through those before it. That is why a missing
        // terminator ends the whole list.
        std::size_t end = names;
        while (end < bytes.size() && *bytes.u8(end) != 0)
            ++end;
        if (end >= bytes.size()) {
            addNote(keys, input.name, names,
                    "the name of field " + number(i + 1) +
                        " in the list at the end of the file "
                        "does not end inside it");
            return false;
        }
        field.name = slotText(ByteView(*bytes.bytes(names, end - names + 1)), input.table.codePage);
        names = end + 1;
        validity.fields.push_back(std::move(field));
    }
    return true;
}

// Prefers the spelling the table itself uses, so that rules match its fields, and falls back to
// the name in the validity file when the table has no such field.
std::string tableFieldName(const TableOutline& table, const std::string& name)
{
    const OutlineField* field = table.field(name);
    return field != nullptr ? field->name : name;
}

// The name of field number (from 1) of a table, or nothing.
std::optional<std::string> fieldNumbered(const TableOutline* table, unsigned number1)
{
    // Field numbers count from 1, so 0 is as invalid as a number past the last field; a null table
    // gives nothing too.
    if (table == nullptr || number1 == 0 || number1 > table->fields.size())
        return std::nullopt;
    return table->fields[number1 - 1].name;
}

void addLookupRelation(KeyFileInput& input, TableKeys& keys, const std::string& field,
                       const std::string& lookupFile)
{
    DeclaredRelation relation;
    relation.kind = RelationKind::TableLookup;
    relation.childTable = std::string(stemOf(input.tableName));
    relation.childFile = input.tableName;
    relation.childFields = {field};
    relation.parentTable = withoutExtension(lookupFile);
    relation.source = input.name;
    // When the table is not in the folder, the relation is still added with its parent table name,
    // but with no parent file and no parent fields.
    if (const auto found = input.folder.find(fileOnly(lookupFile))) {
        relation.parentFile = *found;
        std::string why;
        const TableOutline* parent = input.folder.outline(*found, input.table.codePage, &why);
        // The check stores no field for the lookup table, so the relation is declared against the
        // first field of that table.
        if (parent != nullptr && !parent->fields.empty())
            relation.parentFields = {parent->fields.front().name};
        else
            addNote(keys, input.name,
                    "the lookup table " + *found + " of field " + field + " cannot be read (" +
                        why + "); its first field is not named");
    }
    keys.relations.push_back(std::move(relation));
}

// The field checks, one record after another from FirstCheck.
void readChecks(Validity& validity, KeyFileInput& input, TableKeys& keys, unsigned count)
{
    const ByteView& bytes = validity.bytes;
    // Records vary in length and store no total, so the start of the next is known only after all
    // parts of this one have been stepped over. A record that cannot be followed therefore ends
    // the loop; skipping it is not possible.
    std::size_t at = FirstCheck;
    for (unsigned i = 0; i < count; ++i) {
        const auto fixed = bytes.bytes(at, CheckFixedSize);
        if (!fixed) {
            addNote(keys, input.name, at,
                    "field check " + number(i + 1) + " of " + number(count) +
                        " passes the end of the file; the checks from it on are not shown");
            return;
        }
        const ByteView check(*fixed);
        // Counted from 0 here, while the messages count fields from 1.
        const unsigned index = *check.u8(CheckFieldOffset);
        if (index >= validity.fields.size()) {
            addNote(keys, input.name, at,
                    "field check " + number(i + 1) + " is for field " + number(index + 1) +
                        ", which the file does not list; the checks from it on are not shown");
            return;
        }
        const FooterField& field = validity.fields[index];
        FieldRule rule;
        rule.field = tableFieldName(input.table, field.name);
        rule.source = input.name;
        // Only a note: the rule is still recorded, under the name the file gives.
        if (input.table.field(field.name) == nullptr)
            addNote(keys, input.name, at,
                    "field check " + number(i + 1) + " is for field " + field.name +
                        ", which the table does not have");
        rule.required = *check.u8(CheckRequiredOffset) != 0;
        // Tracks the optional parts, which come in a fixed order: lookup, minimum, maximum,
        // default, picture. A check with a lookup and a minimum on an 8-byte number takes 28 + 80
        // + 8 = 116 bytes.
        std::size_t part = at + CheckFixedSize;
        std::string lookupFile;
        if (*check.u32le(CheckLookupOffset) != 0) {
            const auto lookup = bytes.bytes(part, LookupPartSize);
            if (!lookup) {
                addNote(keys, input.name, part,
                        "the lookup table of field " + rule.field + " passes the end of the file");
                return;
            }
            lookupFile = slotText(ByteView(lookup->first(LookupNameSize)), input.table.codePage);
            rule.lookupTable = withoutExtension(lookupFile);
            part += LookupPartSize;
        }
        // The order of this table is the order of the values in the file, and must stay so because
        // absent values leave no gap.
        const std::pair<std::size_t, std::string*> values[] = {
            {CheckMinimumOffset, &rule.min},
            {CheckMaximumOffset, &rule.max},
            {CheckDefaultOffset, &rule.defaultValue},
        };
        for (const auto& [flag, text] : values) {
            if (*check.u32le(flag) == 0)
                continue;
            const auto value = bytes.bytes(part, field.size);
            if (!value) {
                addNote(keys, input.name, part,
                        "a value of the check on field " + rule.field +
                            " passes the end of the file");
                return;
            }
            // A type that cannot be shown leaves the text empty but still moves past the value,
            // since its size is known from the footer; otherwise the parts after it would be read
            // from the wrong place.
            if (auto shown = paradoxValueText(field.type, *value, input.table.codePage))
                *text = std::move(*shown);
            else
                addNote(keys, input.name, part,
                        "a value of the check on field " + rule.field + " is of type " +
                            hexByte(field.type) + ", whose stored form is not shown");
            part += field.size;
        }
        // The length byte counts only when the picture word is set; without it no picture bytes
        // are stepped over.
        const std::size_t pictureLength = *check.u8(CheckPictureLengthOffset);
        if (*check.u32le(CheckPictureOffset) != 0) {
            const auto picture = bytes.bytes(part, pictureLength);
            if (!picture) {
                addNote(keys, input.name, part,
                        "the picture of field " + rule.field + " passes the end of the file");
                return;
            }
            rule.picture = slotText(ByteView(*picture), input.table.codePage);
            part += pictureLength;
        }
        // Done only after the whole record has been read, so a record cut short leaves neither a
        // rule nor a relation. It also has to come before the rule is moved away, because it uses
        // the rule's field name.
        if (!lookupFile.empty())
            addLookupRelation(input, keys, rule.field, lookupFile);
        keys.rules.push_back(std::move(rule));
        at = part;
    }
}

ReferentialAction updateRuleOf(std::uint32_t stored)
{
    // Only the low 24 bits decide, so 0x01000001 counts as 1 and gives cascade. Values other than
    // 0 and 1 are reported as not recorded instead of being guessed.
    switch (stored & UpdateRuleMask) {
    case 0:
        return ReferentialAction::Restrict;
    case 1:
        return ReferentialAction::Cascade;
    default:
        return ReferentialAction::NotRecorded;
    }
}

// A definition as stored, with field numbers not yet turned into names. The two number lists have
// equal length and pair up by position.
struct ChildDefinition
{
    std::string name;
    std::string parentFile;
    std::uint32_t updateRule = 0;
    std::vector<unsigned> childNumbers;
    std::vector<unsigned> parentNumbers;
};

// The definitions where the table is the child, from the referential-integrity section.
std::optional<std::vector<ChildDefinition>> childDefinitions(ByteView bytes, std::size_t at,
                                                             unsigned codePage,
                                                             std::string& problem,
                                                             std::size_t& where)
{
    // Gives all the definitions or none. On failure, problem holds the words for a note and where
    // the offset they refer to; notes are left to the caller, since childUpdateRule reads another
    // table's file and stays silent. A count of zero gives an empty list, which is not a failure.
    std::vector<ChildDefinition> definitions;
    where = at;
    const auto stated = bytes.u16le(at);
    if (!stated) {
        problem = "the referential rules start past the end of the file";
        return std::nullopt;
    }
    const unsigned count = *stated;
    for (unsigned i = 0; i < count; ++i) {
        where = at + 2 + std::size_t{i} * ChildRecordSize;
        // Taking the whole record at once means the reads at fixed offsets inside it can be
        // dereferenced. Records start after the 16-bit count, so the second one is at 2 + 480 =
        // 482 bytes from the section.
        const auto record = bytes.bytes(where, ChildRecordSize);
        if (!record) {
            problem = "referential rule " + number(i + 1) + " of " + number(count) +
                      " passes the end of the file";
            return std::nullopt;
        }
        const ByteView r(*record);
        ChildDefinition definition;
        definition.name = slotText(ByteView(*r.bytes(ChildNameOffset, NameSize)), codePage);
        definition.parentFile =
            slotText(ByteView(*r.bytes(ChildParentFileOffset, ChildParentFileSize)), codePage);
        definition.updateRule = *r.u32le(ChildUpdateRuleOffset);
        const unsigned fields = *r.u16le(ChildFieldCountOffset);
        if (fields == 0 || fields > MaxKeyFields) {
            problem = "referential rule " + definition.name + " joins " + number(fields) +
                      " fields, not 1 to 16";
            return std::nullopt;
        }
        for (unsigned f = 0; f < fields; ++f) {
            definition.childNumbers.push_back(
                *r.u16le(ChildFieldNumbersOffset + 2 * std::size_t{f}));
            definition.parentNumbers.push_back(
                *r.u16le(ChildParentNumbersOffset + 2 * std::size_t{f}));
        }
        definitions.push_back(std::move(definition));
    }
    return definitions;
}

// Returns every name or an empty list, so that child and parent fields never pair up wrongly
// because one in the middle is missing. It only ever clears complete, so a caller must set it to
// true before each use.
std::vector<std::string> namesOf(const TableOutline* table, const std::vector<unsigned>& numbers,
                                 bool& complete)
{
    std::vector<std::string> names;
    for (const unsigned n : numbers) {
        auto name = fieldNumbered(table, n);
        if (!name) {
            complete = false;
            return {};
        }
        names.push_back(std::move(*name));
    }
    return names;
}

const TableOutline* otherTable(KeyFileInput& input, TableKeys& keys, const std::string& file,
                               std::string& found, std::string_view role)
{
    const auto name = input.folder.find(fileOnly(file));
    if (!name) {
        addNote(keys, input.name,
                "the " + std::string(role) + " table " + fileOnly(file) +
                    " is not in the folder; its fields are not named");
        return nullptr;
    }
    // Set before the table is read, so the caller has the file name even when the outline fails
    // and null is returned. It stays untouched when the file is not in the folder.
    found = *name;
    std::string why;
    const TableOutline* table = input.folder.outline(*name, input.table.codePage, &why);
    if (table == nullptr)
        addNote(keys, input.name,
                "the " + std::string(role) + " table " + *name + " cannot be read (" + why +
                    "); its fields are not named");
    return table;
}

constexpr const char* DeleteRuleWords =
    "a Paradox validity file stores no delete rule, and Paradox refuses to delete a row that "
    "others refer to, so the delete rule is shown as restrict";

// Adds a relation for each definition even if its tables or fields cannot be resolved; what is
// missing stays empty and is explained by a note. saidDelete is shared with readParentSide, so the
// remark on the delete rule appears once per file.
void readChildSide(Validity& validity, KeyFileInput& input, TableKeys& keys, bool& saidDelete)
{
    std::string problem;
    std::size_t where = 0;
    const auto at = static_cast<std::size_t>(validity.references);
    const auto definitions =
        childDefinitions(validity.bytes, at, input.table.codePage, problem, where);
    if (!definitions) {
        addNote(keys, input.name, where, problem);
        return;
    }
    for (const ChildDefinition& definition : *definitions) {
        DeclaredRelation relation;
        relation.kind = RelationKind::ReferentialIntegrity;
        relation.name = definition.name;
        relation.childTable = std::string(stemOf(input.tableName));
        relation.childFile = input.tableName;
        relation.parentTable = withoutExtension(definition.parentFile);
        relation.source = input.name;
        bool complete = true;
        relation.childFields = namesOf(&input.table, definition.childNumbers, complete);
        if (!complete)
            addNote(keys, input.name,
                    "referential rule " + definition.name +
                        " names a field number the table does not have");
        const TableOutline* parent =
            otherTable(input, keys, definition.parentFile, relation.parentFile, "parent");
        if (parent != nullptr) {
            // Reset because the child's field numbers may have cleared it, and the parent's are
            // judged separately.
            complete = true;
            relation.parentFields = namesOf(parent, definition.parentNumbers, complete);
            if (!complete)
                addNote(keys, input.name,
                        "referential rule " + definition.name + " names a field number that " +
                            relation.parentFile + " does not have");
        }
        relation.updateRule = updateRuleOf(definition.updateRule);
        if (relation.updateRule == ReferentialAction::NotRecorded)
            addNote(keys, input.name,
                    "referential rule " + definition.name + " stores the update rule " +
                        number(definition.updateRule & UpdateRuleMask) +
                        ", which is neither cascade nor prohibit");
        relation.deleteRule = ReferentialAction::Restrict;
        relation.deleteRuleInferred = true;
        if (!saidDelete) {
            addNote(keys, input.name, DeleteRuleWords);
            saidDelete = true;
        }
        keys.relations.push_back(std::move(relation));
    }
}

// The update rule of a definition, from the child table's own validity file.
ReferentialAction childUpdateRule(KeyFileInput& input, const std::string& childFile,
                                  const std::string& name)
{
    // The parent side of a definition does not hold the update rule, so it is looked up by the
    // definition's name in the file named after the child table with the extension VAL. Failures
    // here give NotRecorded without a note, and the first definition with a matching name decides.
    const auto val = input.folder.find(std::string(stemOf(childFile)) + ".VAL");
    if (!val)
        return ReferentialAction::NotRecorded;
    std::string why;
    const auto file = input.folder.open(*val, why);
    if (!file)
        return ReferentialAction::NotRecorded;
    const ByteView bytes = file->readUpTo(0, MaxValidityBytes);
    const auto references = bytes.u32le(ReferencesOffsetOffset);
    // Zero means the child's file has no referential section; an offset at or past the end of what
    // was read cannot be followed either.
    if (!references || *references == 0 || *references >= bytes.size())
        return ReferentialAction::NotRecorded;
    std::string problem;
    std::size_t where = 0;
    const auto definitions = childDefinitions(bytes, *references, 437, problem, where);
    if (!definitions)
        return ReferentialAction::NotRecorded;
    for (const ChildDefinition& definition : *definitions)
        if (sameText(definition.name, name))
            return updateRuleOf(definition.updateRule);
    return ReferentialAction::NotRecorded;
}

void readParentSide(Validity& validity, KeyFileInput& input, TableKeys& keys, bool& saidDelete)
{
    const ByteView& bytes = validity.bytes;
    const auto at = static_cast<std::size_t>(validity.references);
    // Can be dereferenced because readValidity has already checked that two bytes exist at this
    // offset.
    const unsigned children = *bytes.u16le(at);
    // The parent side follows the child records directly. With 2 children it is based 960 bytes
    // after the section start, and with none its marker is the byte right after the count.
    const std::size_t parent = at + std::size_t{children} * ChildRecordSize;
    // The parent side is there when it fits before the footer and carries its marker.
    const std::size_t end = validity.footer > validity.references && validity.footer < bytes.size()
                                ? static_cast<std::size_t>(validity.footer)
                                : bytes.size();
    // Having no parent side is normal for a table nothing refers to, so this returns without a
    // note. The size test also guarantees that the fixed part up to the first dependent can be
    // read, including all 16 key number slots.
    if (parent + FirstDependent > end || bytes.u8(parent + ParentMarkerOffset) != ParentMarker)
        return;
    const unsigned keyCount = *bytes.u16le(parent + ParentKeyCountOffset);
    const unsigned dependents = *bytes.u16le(parent + ParentDependentsOffset);
    if (keyCount == 0 || keyCount > MaxKeyFields) {
        addNote(keys, input.name, parent + ParentKeyCountOffset,
                "the table's side of its referential rules names " + number(keyCount) +
                    " key fields, not 1 to 16");
        return;
    }
    std::vector<unsigned> keyNumbers;
    for (unsigned k = 0; k < keyCount; ++k)
        keyNumbers.push_back(*bytes.u16le(parent + ParentKeyNumbersOffset + 2 * std::size_t{k}));
    bool complete = true;
    // The key fields are stored once for the table, and their names are copied into the relation
    // of each dependent.
    const std::vector<std::string> parentFields = namesOf(&input.table, keyNumbers, complete);
    for (unsigned j = 0; j < dependents; ++j) {
        const std::size_t d = parent + FirstDependent + std::size_t{j} * DependentSize;
        // The number of dependents is as the file states it, so each record is checked on its own.
        // Relations added before a missing one are kept.
        const auto record = bytes.bytes(d, DependentSize);
        if (!record) {
            addNote(keys, input.name, d,
                    "dependent table " + number(j + 1) + " of " + number(dependents) +
                        " passes the end of the file");
            return;
        }
        const ByteView r(*record);
        DeclaredRelation relation;
        relation.kind = RelationKind::ReferentialIntegrity;
        relation.thisTableIsParent = true;
        relation.name = slotText(ByteView(*r.bytes(0, NameSize)), input.table.codePage);
        const std::string childFile =
            slotText(ByteView(*r.bytes(DependentChildFileOffset, DependentChildFileSize)),
                     input.table.codePage);
        relation.childTable = withoutExtension(childFile);
        relation.parentTable = std::string(stemOf(input.tableName));
        relation.parentFile = input.tableName;
        relation.parentFields = parentFields;
        relation.source = input.name;
        std::vector<unsigned> childNumbers;
        // The dependent record has no count of its own; it holds one child field number for each
        // key field, in the same order.
        for (unsigned k = 0; k < keyCount; ++k)
            childNumbers.push_back(*r.u16le(DependentFieldNumbersOffset + 2 * std::size_t{k}));
        const TableOutline* child = otherTable(input, keys, childFile, relation.childFile, "child");
        if (child != nullptr) {
            complete = true;
            relation.childFields = namesOf(child, childNumbers, complete);
            if (!complete)
                addNote(keys, input.name,
                        "referential rule " + relation.name + " names a field number that " +
                            relation.childFile + " does not have");
        }
        // Tried whenever the child's file was found, even if its outline could not be read,
        // because the rule comes from the child's validity file and not from its table.
        if (!relation.childFile.empty())
            relation.updateRule = childUpdateRule(input, relation.childFile, relation.name);
        relation.deleteRule = ReferentialAction::Restrict;
        relation.deleteRuleInferred = true;
        if (!saidDelete) {
            addNote(keys, input.name, DeleteRuleWords);
            saidDelete = true;
        }
        keys.relations.push_back(std::move(relation));
    }
}

} // namespace

std::optional<std::string> paradoxValueText(std::uint8_t type, std::span<const std::uint8_t> bytes,
                                            unsigned codePage)
{
    // Zero bytes throughout stand for a blank value, which is an empty text and not a failure.
    // This must be tested before decoding: a stored long 0 is 80 00 00 00, while four zero bytes
    // would decode as -2147483648, and eight zero bytes as a double that is not a number.
    bool blank = true;
    for (const std::uint8_t b : bytes)
        blank = blank && b == 0;
    if (blank)
        return std::string();
    switch (type) {
    case AlphaCode:
        return slotText(ByteView(bytes), codePage);
    case DateCode:
        if (bytes.size() != 4)
            return std::nullopt;
        // Integers are stored high byte first with the sign bit flipped, so that they sort as
        // bytes. 80 0A F9 3B becomes 719163, which is shown as 1970-01-01.
        return dateText(
            static_cast<std::int32_t>(static_cast<std::uint32_t>(bigEndian(bytes)) ^ 0x80000000U));
    case ShortCode:
        if (bytes.size() != 2)
            return std::nullopt;
        // The same scheme in two bytes: 80 05 is 5 and 7F FF is -1.
        return std::to_string(
            static_cast<std::int16_t>(static_cast<std::uint16_t>(bigEndian(bytes) ^ 0x8000U)));
    case LongCode:
    case AutoincrementCode:
        if (bytes.size() != 4)
            return std::nullopt;
        return std::to_string(
            static_cast<std::int32_t>(static_cast<std::uint32_t>(bigEndian(bytes)) ^ 0x80000000U));
    case MoneyCode:
    case NumberCode:
        if (bytes.size() != 8)
            return std::nullopt;
        return numberText(paradoxDouble(bytes));
    case LogicalCode:
        if (bytes.size() != 1 || (bytes[0] != 0x80 && bytes[0] != 0x81))
            return std::nullopt;
        return bytes[0] == 0x81 ? "True" : "False";
    case TimeCode: {
        if (bytes.size() != 4)
            return std::nullopt;
        const auto ms =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(bigEndian(bytes)) ^ 0x80000000U);
        // A time must lie within one day, which keeps the hours from 00 to 23.
        if (ms < 0 || ms >= MillisecondsPerDay)
            return std::nullopt;
        return timeText(ms);
    }
    case TimestampCode: {
        if (bytes.size() != 8)
            return std::nullopt;
        const double ms = paradoxDouble(bytes);
        // Written as a negated test so that a value that is not a number is refused as well. The
        // upper limit keeps the cast to a 64-bit integer within range.
        if (!(ms >= 0 && ms < 1e17))
            return std::nullopt;
        const auto whole = static_cast<std::int64_t>(ms);
        // Milliseconds count from the same day numbering as dates: 62135683200000 is 719163 whole
        // days with nothing left over, so 1970-01-01 00:00:00.
        return dateText(whole / MillisecondsPerDay) + " " + timeText(whole % MillisecondsPerDay);
    }
    case BytesCode:
        return hexText(bytes);
    default:
        return std::nullopt;
    }
}

KeyFileBid bidValidity(ByteView head, std::string_view extension)
{
    // Needs at least the first 13 bytes of the file, up to the end of the footer offset; a shorter
    // head gets no bid.
    const auto version = head.u8(VersionOffset);
    const auto footer = head.u32le(FooterOffsetOffset);
    if (!version || !footer)
        return KeyFileBid::None;
    const bool known =
        *version >= FirstKnownVersion && *version <= LastKnownVersion && *footer >= FirstCheck;
    // Extension and content each count for something: both together are certain, either alone is
    // possible. A VAL file of another version thus still gets a bid, and readValidity can say why
    // it is not shown. The comparison is exact, so the extension has to be in upper case.
    if (extension != "VAL")
        return known ? KeyFileBid::Possible : KeyFileBid::None;
    return known ? KeyFileBid::Certain : KeyFileBid::Possible;
}

void readValidity(KeyFileInput& input, TableKeys& keys)
{
    if (input.table.format != TableFormat::Paradox) {
        addNote(keys, input.name, "a validity file belongs to a Paradox table; it is not read");
        return;
    }
    Validity validity;
    // The read is capped, so a huge file is not loaded before the size test that follows turns it
    // away.
    validity.bytes = input.bytes.readUpTo(0, MaxValidityBytes);
    if (input.bytes.size() > MaxValidityBytes) {
        addNote(keys, input.name, "the file is larger than any validity file; it is not read");
        return;
    }
    const ByteView& bytes = validity.bytes;
    // Makes the header reads below, at offsets up to 16, certain to succeed.
    if (!bytes.has(0, FirstCheck)) {
        addNote(keys, input.name, "the file is shorter than the header of a validity file");
        return;
    }
    const std::uint8_t version = *bytes.u8(VersionOffset);
    if (version == Paradox3Version || version < FirstKnownVersion || version > LastKnownVersion) {
        addNote(keys, input.name, VersionOffset,
                "the validity file is of version " + hexByte(version) +
                    (version == Paradox3Version ? " (Paradox 3)" : "") +
                    ", whose layout is not described; its checks are not shown");
        return;
    }
    const std::uint8_t stamp = *bytes.u8(ChangeCountOffset);
    // The count must equal the one in the table. If they differ, nothing from the file is used,
    // since its field numbers and rules may describe an earlier structure.
    if (stamp != input.table.changeCount) {
        addNote(keys, input.name, ChangeCountOffset,
                "the validity file is out of date: its change count " + number(stamp) +
                    " differs from the table's " + number(input.table.changeCount) +
                    ", so its checks and rules are not shown");
        return;
    }
    validity.footer = *bytes.u32le(FooterOffsetOffset);
    validity.references = *bytes.u32le(ReferencesOffsetOffset);
    if (!readFooter(validity, input, keys))
        return;
    readChecks(validity, input, keys, *bytes.u8(CheckCountOffset));
    // The field checks are already in the keys at this point and stay there whatever becomes of
    // the referential section.
    if (validity.references == 0)
        return;
    if (validity.references < FirstCheck ||
        !bytes.has(static_cast<std::size_t>(validity.references), 2)) {
        addNote(keys, input.name, ReferencesOffsetOffset,
                "the referential rules are said to start at offset " + number(validity.references) +
                    ", outside the file");
        return;
    }
    bool saidDelete = false;
    // The order matters for the notes and relations only: each side works out its own position
    // from the section offset, so the parent side is tried even if the child side failed.
    readChildSide(validity, input, keys, saidDelete);
    readParentSide(validity, input, keys, saidDelete);
}

} // namespace tabledoc::data

/*
 * Reads a Visual FoxPro database container and adds to one table's TableKeys what it records of
 * that table: long names, descriptions, rules, the primary key and persistent relations.
 * ContainerParser turns the file into a ContainerData, which the folder keeps, and Container then
 * picks out one table's share. readKeptContainer does that second half alone when an earlier
 * readContainer left the data. Property blocks and other tables' indexes are read on demand and
 * cached in the same shared data. The table's own CDX indexes have to be in TableKeys beforehand,
 * because the primary key and the relations are matched to them by tag.
 */
#include "DatabaseContainer.h"

#include "Ascii.h"
#include "CodePage.h"
#include "IndexFiles.h"
#include "Messages.h"

#include <algorithm>
#include <map>

namespace tabledoc::data {

namespace {

// The container is a Visual FoxPro table (keys.md §5.2).
constexpr std::uint8_t VisualFoxProVersion = 0x30;
// The two marks tested together: version byte 0x30 at offset 0 and bit 0x04 of the flags at offset
// 28. Version 0x30 alone is also carried by ordinary Visual FoxPro tables.
constexpr std::size_t TableFlagsOffset = 28;
constexpr std::uint8_t ContainerFlag = 0x04;
constexpr std::size_t RecordCountOffset = 4;
// Both this two-byte length and the four-byte count at 4 lie in the first 16 bytes, which is why
// readObjects asks for no more of the header.
constexpr std::size_t RecordLengthOffset = 10;
constexpr std::uint8_t DeletedMark = '*';
// More objects than any database holds; a header that says more is damaged.
constexpr std::size_t MaxObjects = 200000;

// Its memo file has the FoxPro layout: the block size at 6 (big-endian), blocks of a type and
// a length (big-endian) then the data.
constexpr std::size_t MemoBlockSizeOffset = 6;
// Also the number of bytes read from the start of the memo file, since 8 bytes just cover the
// block size at 6 and 7.
constexpr std::size_t MemoBlockHeader = 8;
// 1,048,576 bytes. The length comes from the file, so this bound keeps a corrupt one from asking
// for a huge read.
constexpr std::uint32_t MaxPropertyBytes = 1U << 20U;

// A property entry: its length (little-endian, these 7 bytes included), 0x01, its id
// (big-endian), its value (keys.md §5.3).
constexpr std::size_t EntryHeader = 7;
// Four length bytes and the 0x01 come first, so the id takes bytes 5 and 6 and the value starts at
// 7.
constexpr std::size_t EntryIdOffset = 5;

// The ids double as keys of the Properties map and are 16 bits wide, as in the entry. An id not
// listed here is still stored when a block is read, but nothing looks it up.
enum PropertyId : std::uint16_t
{
    PathProperty = 1,
    CommentProperty = 7,
    RuleExpressionProperty = 9,
    RuleTextProperty = 10,
    DefaultValueProperty = 11,
    // On a relation object this and RelatedTagProperty hold index tag names, for the child and the
    // parent side, while RelatedTableProperty holds the parent table's name.
    RelatedChildProperty = 13,
    RelatedTableProperty = 18,
    RelatedTagProperty = 19,
    PrimaryKeyProperty = 20,
    InputMaskProperty = 54,
    FormatProperty = 55,
    CaptionProperty = 56,
};

// Where a column lies in a record, counted from the record's first byte, the deletion mark, so
// that no column starts at 0.
struct Column
{
    std::size_t offset = 0;
    std::size_t size = 0;
    bool found = false;
};

// One undeleted record of the container. Objects form a tree through parent, which holds another
// object's id: a field points to its table, and a relation to its child table. A propertyBlock of
// 0 means the object has no properties.
struct DbcObject
{
    std::int32_t id = 0;
    std::int32_t parent = 0;
    std::string type;
    std::string name;
    std::string riInfo;
    std::uint32_t propertyBlock = 0;
};

using Properties = std::map<std::uint16_t, std::string>;

// Accepts both separators whatever the platform, since the paths stored in a container are Windows
// ones: "DATA\CUST.DBF" gives "CUST.DBF".
std::string fileOnly(std::string_view path)
{
    const std::size_t slash = path.find_last_of("\\/");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Keeps the trailing separator so that a relative path can be appended directly: "sub/x.dbc" gives
// "sub/", and a bare "x.dbc" gives an empty string.
std::string folderOf(std::string_view path)
{
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

// Tells whether a stored path is unfit to be looked up below the container's folder: empty,
// rooted, with a drive colon, or with a ".." part anywhere.
bool leavesFolder(std::string_view path)
{
    if (path.empty() || path.front() == '\\' || path.front() == '/' ||
        path.find(':') != std::string_view::npos)
        return true;
    std::size_t start = 0;
    // Runs one step past the end so that the last part is tested too. Whole parts are compared:
    // "a\..\b.dbf" is caught at its second part, while "a..b.dbf" passes.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\' || path[i] == '/') {
            if (path.substr(start, i - start) == "..")
                return true;
            start = i + 1;
        }
    }
    return false;
}

// Takes one letter of the RIINFO column, in either case. A blank or an unknown letter becomes
// NotRecorded rather than a guess at a default.
ReferentialAction actionOf(char c)
{
    switch (system::upperAscii(c)) {
    case 'C':
        return ReferentialAction::Cascade;
    case 'R':
        return ReferentialAction::Restrict;
    case 'I':
        return ReferentialAction::Ignore;
    default:
        return ReferentialAction::NotRecorded;
    }
}

// One property block as read: its properties, and what was wrong with it.
struct PropertiesRead
{
    Properties properties;
    std::string noteFile;
    std::uint64_t noteOffset = 0;
    std::string note;
};

} // namespace

// What a container holds, read once for every table of its folder: its objects, their
// properties as they are asked for, and the notes on reading it that every table repeats.
struct ContainerData
{
    // Stays false unless the header and the records were both read. Container::read then hands on
    // the notes and stops.
    bool usable = false;
    std::vector<std::string> notes; ///< whole notes, "FILE: what."
    TableOutline outline;
    // Null when the memo file is missing, cannot be opened or gives no block size, so a non-null
    // memo implies a blockSize above 0.
    std::unique_ptr<FileBytes> memo;
    std::string memoName;
    std::size_t blockSize = 0;
    // Filled during parsing and not changed afterwards; Container works with pointers into this
    // vector, which growth would invalidate.
    std::vector<DbcObject> objects;
    // Keyed by memo block number. Container holds references to entries while it adds others,
    // which works because a std::map leaves its elements in place on insertion.
    std::map<std::uint32_t, PropertiesRead> properties;
    /// What another table's structural index gives a relation: its keys with long names.
    std::map<std::string, TableKeys> otherIndexes;
};

namespace {

// Reads the container's own bytes into data.
class ContainerParser
{
public:
    ContainerParser(KeyFileInput& input, ContainerData& data) : m_input(input), m_data(data) {}

    // A failed header ends the parse, but a failed memo does not: the objects are still read, and
    // openMemo has left a note. The header comes first because readObjects needs its outline and
    // column positions.
    void parse()
    {
        if (!readHeader())
            return;
        openMemo();
        m_data.usable = readObjects();
    }

private:
    bool readHeader();
    void openMemo();
    bool readObjects();

    void note(std::string_view what) { note(m_input.name, what); }
    // Lets addNote word the note in an empty TableKeys and takes the text out, because no
    // particular table's keys are at hand here and the note is to be repeated for each table.
    void note(std::string_view file, std::string_view what)
    {
        TableKeys scratch;
        addNote(scratch, file, what);
        m_data.notes.push_back(std::move(scratch.notes.front()));
    }
    void note(std::string_view file, std::uint64_t offset, std::string_view what)
    {
        TableKeys scratch;
        addNote(scratch, file, offset, what);
        m_data.notes.push_back(std::move(scratch.notes.front()));
    }

    KeyFileInput& m_input;
    ContainerData& m_data;
    Column m_id, m_parent, m_type, m_name, m_property, m_riInfo;
};

bool ContainerParser::readHeader()
{
    // Two reads: the first 16 bytes are enough to work out how long the header is, the second
    // fetches that much.
    const ByteView first = m_input.bytes.readUpTo(0, 16);
    const ByteView head = m_input.bytes.readUpTo(0, outlineBytesNeeded(first));
    if (head.u8(0) != VisualFoxProVersion ||
        (head.u8(TableFlagsOffset).value_or(0) & ContainerFlag) == 0) {
        note("the file is no Visual FoxPro database container; it is passed over");
        return false;
    }
    std::string why;
    auto outline = outlineTableBytes(head, m_input.bytes.size(), m_input.table.codePage, why,
                                     TableFormat::Dbase);
    if (!outline) {
        note("the container's header cannot be read: " + why);
        return false;
    }
    m_data.outline = std::move(*outline);
    // Columns are found by name; each starts where the ones before it end.
    std::size_t offset = 1;
    // RIINFO is looked for as well, but its absence is tolerated: relations then simply have no
    // recorded actions.
    const std::pair<const char*, Column*> wanted[] = {
        {"OBJECTID", &m_id},     {"PARENTID", &m_parent},   {"OBJECTTYPE", &m_type},
        {"OBJECTNAME", &m_name}, {"PROPERTY", &m_property}, {"RIINFO", &m_riInfo},
    };
    // With offset starting at 1 for the deletion mark, two leading fields of 4 bytes lie at 1 and
    // 5, and a third begins at 9. The first field of a given name wins. Fields that are not wanted
    // must still be added to offset, or later columns would shift.
    for (const OutlineField& field : m_data.outline.fields) {
        for (const auto& [name, column] : wanted)
            if (sameText(field.name, name) && !column->found)
                *column = {offset, field.size, true};
        offset += field.size;
    }
    // Can be dereferenced unchecked, since the flags at offset 28 have already been read from the
    // same bytes.
    const std::size_t recordLength = *head.u16le(RecordLengthOffset);
    // After the loop offset is 1 plus all field sizes, so requiring it to fit the record length
    // guarantees that every column lies inside a record. readObjects relies on this for its
    // unchecked reads, and also for a record length that is not 0.
    if (!m_id.found || !m_parent.found || !m_type.found || !m_name.found || !m_property.found ||
        m_id.size != 4 || m_parent.size != 4 || offset > recordLength) {
        note("the container lacks the columns of a database container (OBJECTID, PARENTID, "
             "OBJECTTYPE, OBJECTNAME, PROPERTY); it is passed over");
        return false;
    }
    return true;
}

void ContainerParser::openMemo()
{
    // The memo file shares the container's stem, with the extension .DCT in place of the table's
    // usual .FPT.
    const std::string stem(stemOf(m_input.name));
    const auto name = m_input.folder.find(stem + ".DCT");
    if (!name) {
        note("the container's memo file " + fileOnly(stem) +
             ".DCT is not in the folder; the descriptions and rules it holds are not shown");
        return;
    }
    std::string why;
    m_data.memo = m_input.folder.open(*name, why);
    if (!m_data.memo) {
        note("the container's memo file " + *name + " cannot be opened (" + why +
             "); the descriptions and rules it holds are not shown");
        return;
    }
    m_data.memoName = *name;
    // The size is big-endian: bytes 0x00 0x40 give 64. A file too short for the 8 bytes yields 0
    // and is treated like one that states no size.
    const auto header = m_data.memo->read(0, MemoBlockHeader);
    m_data.blockSize = header ? (std::size_t{*header->u8(MemoBlockSizeOffset)} << 8U) |
                                    *header->u8(MemoBlockSizeOffset + 1)
                              : 0;
    if (m_data.blockSize == 0) {
        note(m_data.memoName, MemoBlockSizeOffset,
             "the memo file gives no block size; the descriptions and rules it holds are "
             "not shown");
        // Dropping the memo makes properties() return nothing for every object; with a block size
        // of 0 each block number would point to the start of the file.
        m_data.memo.reset();
    }
}

bool ContainerParser::readObjects()
{
    const ByteView head = m_input.bytes.readUpTo(0, 16);
    const std::uint64_t stated = *head.u32le(RecordCountOffset);
    const std::size_t recordLength = *head.u16le(RecordLengthOffset);
    // Counts only whole records behind the header. With a header of 800 bytes, records of 500 and
    // a file of 10,300, 9,500 / 500 gives 19; a header stating 20 then gets a note and 19 are
    // read.
    const std::uint64_t available =
        (m_input.bytes.size() - m_data.outline.headerLength) / recordLength;
    std::uint64_t count = std::min(stated, available);
    if (count < stated)
        note("the container says it holds " + number(stated) + " objects, the file holds " +
             number(available));
    if (count > MaxObjects) {
        note("the container holds more than " + number(MaxObjects) +
             " objects; only the first are read");
        count = MaxObjects;
    }
    // All records are fetched in one read. If it fails the container is unusable, though the notes
    // gathered so far are kept.
    const auto records = m_input.bytes.read(m_data.outline.headerLength,
                                            static_cast<std::size_t>(count) * recordLength);
    if (!records) {
        note(m_input.name, m_data.outline.headerLength, "the container's objects cannot be read");
        return false;
    }
    const NameDecoder decoder(m_input.table.codePage);
    // Names are padded with blanks to their column's width: cut them before decoding.
    auto text = [&](const ByteView& record, const Column& column) {
        if (!column.found)
            return std::string();
        std::span<const std::uint8_t> bytes = *record.bytes(column.offset, column.size);
        // Zero bytes are cut as well as blanks, and a column of nothing but padding gives an empty
        // name.
        while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == 0))
            bytes = bytes.first(bytes.size() - 1);
        return decoder.decode(bytes);
    };
    for (std::size_t i = 0; i < count; ++i) {
        // The view spans exactly one record, so the column offsets checked in readHeader stay
        // within it.
        const ByteView record(*records->bytes(i * recordLength, recordLength));
        if (record.u8(0) == DeletedMark)
            continue;
        DbcObject object;
        object.id = static_cast<std::int32_t>(*record.u32le(m_id.offset));
        object.parent = static_cast<std::int32_t>(*record.u32le(m_parent.offset));
        object.type = text(record, m_type);
        object.name = text(record, m_name);
        if (m_riInfo.found) {
            // Kept as raw bytes, neither trimmed nor decoded, because readRelations picks the
            // actions by position.
            const auto rules = *record.bytes(m_riInfo.offset, m_riInfo.size);
            object.riInfo.assign(rules.begin(), rules.end());
        }
        // A 4-byte column holds the block number as little-endian binary, so its bytes must not be
        // taken for digits.
        if (m_property.size == 4) {
            object.propertyBlock = *record.u32le(m_property.offset);
        } else {
            // An older memo column keeps the block number as digits.
            std::uint32_t block = 0;
            // Padding is skipped, so "        12" gives 12 and an all-blank column gives 0, no
            // properties. Once the number has reached 100,000,000 further digits are ignored; the
            // largest result, 999,999,999, still fits 32 bits.
            const std::span<const std::uint8_t> digits =
                *record.bytes(m_property.offset, m_property.size);
            for (const std::uint8_t c : digits)
                if (c >= '0' && c <= '9' && block < 100000000U)
                    block = block * 10 + (c - '0');
            object.propertyBlock = block;
        }
        m_data.objects.push_back(std::move(object));
    }
    return true;
}

// What the container says of one table.
class Container
{
public:
    Container(KeyFileInput& input, TableKeys& keys, ContainerData& data)
        : m_input(input), m_keys(keys), m_data(data)
    {
    }

    void read();

private:
    const Properties& properties(const DbcObject& object);
    const DbcObject* findTable();
    void describeTable(const DbcObject& table);
    std::vector<const DbcObject*> fieldsOf(const DbcObject& table);
    void describeFields(const DbcObject& table);
    void markPrimaryKey(const DbcObject& table);
    void readRelations(const DbcObject& table);
    std::vector<std::string> fieldsOfTag(const DbcObject* table, const std::string& tag,
                                         std::string& file, const std::string& relation);
    const TableKeys& otherIndex(const DbcObject& table, const std::string& file,
                                const std::string& cdx, const TableOutline& outline);
    const DbcObject* tableNamed(std::string_view name) const;

    void note(std::string_view what) { addNote(m_keys, m_input.name, what); }

    KeyFileInput& m_input;
    TableKeys& m_keys;
    ContainerData& m_data;
    std::vector<std::uint32_t> m_noted; ///< the property blocks whose notes this table has
};

// Returns the object's properties, reading its memo block on first use and from the cache
// afterwards. The reference stays good while other blocks are read. Without a memo, or for block
// 0, it is an empty map.
const Properties& Container::properties(const DbcObject& object)
{
    static const Properties None;
    if (!m_data.memo || object.propertyBlock == 0)
        return None;
    const auto cached = m_data.properties.find(object.propertyBlock);
    const PropertiesRead* read = nullptr;
    if (cached != m_data.properties.end()) {
        read = &cached->second;
    } else {
        // The entry is made before the read, so a block that cannot be read is cached as well,
        // with its note and no properties, and is not tried again.
        PropertiesRead& fresh = m_data.properties[object.propertyBlock];
        read = &fresh;
        // Widened to 64 bits before multiplying, as a block number times the block size can pass
        // 32 bits. Block 10 with a size of 64 starts at 640; its length is at 644 to 647 and its
        // data begins at 648.
        const std::uint64_t at = std::uint64_t{object.propertyBlock} * m_data.blockSize;
        const auto header = m_data.memo->read(at, MemoBlockHeader);
        const std::uint32_t length = header ? (std::uint32_t{*header->u8(4)} << 24U) |
                                                  (std::uint32_t{*header->u8(5)} << 16U) |
                                                  (std::uint32_t{*header->u8(6)} << 8U) |
                                                  *header->u8(7)
                                            : 0;
        const auto data = header && length <= MaxPropertyBytes
                              ? m_data.memo->read(at + MemoBlockHeader, length)
                              : std::nullopt;
        if (!header || !data) {
            fresh.noteFile = m_data.memoName;
            fresh.noteOffset = at;
            fresh.note = "the properties of " + object.type + " " + object.name +
                         (header ? " pass the end of the memo file" : " lie outside the memo file");
        } else {
            std::size_t pos = 0;
            while (data->has(pos, EntryHeader)) {
                // The length counts its own 7-byte header. Bytes 0C 00 00 00 01 00 07 mean 12
                // bytes in all, property 7 and a 5-byte value, with the next entry 12 bytes on. A
                // length below 7 would make the value's size wrap around, and 0 would never
                // advance; either ends the block, keeping the entries already read.
                const std::uint32_t entry = *data->u32le(pos);
                if (entry < EntryHeader || entry > data->size() - pos)
                    break;
                const std::uint16_t id =
                    static_cast<std::uint16_t>((unsigned{*data->u8(pos + EntryIdOffset)} << 8U) |
                                               *data->u8(pos + EntryIdOffset + 1));
                const ByteView value(*data->bytes(pos + EntryHeader, entry - EntryHeader));
                // If an id occurs twice in a block, the later value replaces the earlier one.
                fresh.properties[id] = slotText(value, m_input.table.codePage);
                pos += entry;
            }
        }
    }
    // Checked for cached blocks too: another table may have caused the read, and this table still
    // needs the note, but only once however often the block is asked for.
    if (!read->note.empty() &&
        std::find(m_noted.begin(), m_noted.end(), object.propertyBlock) == m_noted.end()) {
        m_noted.push_back(object.propertyBlock);
        addNote(m_keys, read->noteFile, read->noteOffset, read->note);
    }
    return read->properties;
}

std::string propertyText(const Properties& properties, std::uint16_t id)
{
    const auto it = properties.find(id);
    return it == properties.end() ? std::string() : it->second;
}

// Finds the table by the file name in its path property, not by its object name, which is a long
// name and may differ from the file's. This needs the memo file: without it every path is empty
// and nothing matches.
const DbcObject* Container::findTable()
{
    for (const DbcObject& object : m_data.objects)
        if (sameText(object.type, "Table") &&
            sameText(fileOnly(propertyText(properties(object), PathProperty)), m_input.tableName))
            return &object;
    return nullptr;
}

// Looks up by object name, as relations name their parent table that way, in contrast to
// findTable.
const DbcObject* Container::tableNamed(std::string_view name) const
{
    for (const DbcObject& object : m_data.objects)
        if (sameText(object.type, "Table") && sameText(object.name, name))
            return &object;
    return nullptr;
}

void Container::describeTable(const DbcObject& table)
{
    const Properties& p = properties(table);
    m_keys.tableLongName = table.name;
    m_keys.tableComment = propertyText(p, CommentProperty);
    // A table-level rule leaves its field unset, and it is added only if there is an expression or
    // a message.
    FieldRule rule;
    rule.ruleExpression = propertyText(p, RuleExpressionProperty);
    rule.message = propertyText(p, RuleTextProperty);
    rule.source = m_input.name;
    if (!rule.ruleExpression.empty() || !rule.message.empty())
        m_keys.rules.push_back(std::move(rule));
}

std::vector<const DbcObject*> Container::fieldsOf(const DbcObject& table)
{
    std::vector<const DbcObject*> fields;
    for (const DbcObject& object : m_data.objects)
        if (object.parent == table.id && sameText(object.type, "Field"))
            fields.push_back(&object);
    // Ascending ids are taken as the field order, which the matching by position depends on;
    // records with equal ids keep their order in the file.
    std::stable_sort(fields.begin(), fields.end(),
                     [](const DbcObject* a, const DbcObject* b) { return a->id < b->id; });
    return fields;
}

void Container::describeFields(const DbcObject& table)
{
    // System fields are left out on the table's side before counting. If the counts still differ,
    // no field is described at all, since one extra or missing entry would give every later field
    // its neighbour's text.
    const std::vector<const DbcObject*> fields = fieldsOf(table);
    std::vector<const OutlineField*> own;
    for (const OutlineField& field : m_input.table.fields)
        if (!field.system)
            own.push_back(&field);
    if (fields.size() != own.size()) {
        note("the container lists " + number(fields.size()) + " fields of the table, which has " +
             number(own.size()) + "; their long names and descriptions are not shown");
        return;
    }
    // Fields match by position: a long name's short form may have been changed to stay unique.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Properties& p = properties(*fields[i]);
        FieldDescription description;
        description.field = own[i]->name;
        // A long name is recorded only where it differs from the header's name; fieldsOfExpression
        // later gets these entries to resolve long names in index expressions.
        if (!sameText(fields[i]->name, own[i]->name))
            description.longName = fields[i]->name;
        description.comment = propertyText(p, CommentProperty);
        description.caption = propertyText(p, CaptionProperty);
        description.defaultValue = propertyText(p, DefaultValueProperty);
        description.inputMask = propertyText(p, InputMaskProperty);
        description.format = propertyText(p, FormatProperty);
        FieldRule rule;
        rule.field = own[i]->name;
        // Default value and input mask go into both the rule and the description, so a field with
        // just a default value yields an entry in each list.
        rule.defaultValue = description.defaultValue;
        rule.picture = description.inputMask;
        rule.ruleExpression = propertyText(p, RuleExpressionProperty);
        rule.message = propertyText(p, RuleTextProperty);
        rule.source = m_input.name;
        if (!rule.defaultValue.empty() || !rule.picture.empty() || !rule.ruleExpression.empty() ||
            !rule.message.empty())
            m_keys.rules.push_back(std::move(rule));
        if (!description.longName.empty() || !description.comment.empty() ||
            !description.caption.empty() || !description.defaultValue.empty() ||
            !description.inputMask.empty() || !description.format.empty())
            m_keys.fields.push_back(std::move(description));
    }
}

void Container::markPrimaryKey(const DbcObject& table)
{
    const std::string tag = propertyText(properties(table), PrimaryKeyProperty);
    if (tag.empty())
        return;
    for (IndexDefinition& index : m_keys.indexes) {
        // Only a CDX whose stem equals the table's counts, that is, the structural index; the same
        // tag in another index file is not marked.
        if (index.kind == "CDX" && sameText(index.tag, tag) &&
            sameText(stemOf(index.file), stemOf(m_input.tableName))) {
            index.primary = true;
            m_keys.primaryKeySource = m_input.name;
            return;
        }
    }
    note("the container names tag " + tag +
         " as the table's primary key, but the table's structural index has no such tag");
}

// Another table's structural index, read once for every table whose relations name it, with
// the long names the container gives its fields.
const TableKeys& Container::otherIndex(const DbcObject& table, const std::string& file,
                                       const std::string& cdx, const TableOutline& other)
{
    // Keyed by the table's file name, not the index's. The result is shared by all tables that use
    // this ContainerData, so nothing specific to the current table may go into it.
    const auto kept = m_data.otherIndexes.find(file);
    if (kept != m_data.otherIndexes.end())
        return kept->second;
    // Stored before the index is opened, so a failed open leaves an empty entry and is not
    // repeated for the next relation.
    TableKeys& theirs = m_data.otherIndexes[file];
    std::string why;
    std::unique_ptr<FileBytes> bytes = m_input.folder.open(cdx, why);
    if (!bytes)
        return theirs;
    KeyFileInput theirInput{*bytes, cdx, other, file, m_input.folder};
    // Whatever readCdx notes goes into theirs and is not passed on to the current table's notes.
    readCdx(theirInput, theirs);
    // Their long names, matched by position as for this table.
    std::vector<const OutlineField*> own;
    for (const OutlineField& field : other.fields)
        if (!field.system)
            own.push_back(&field);
    const std::vector<const DbcObject*> fields = fieldsOf(table);
    if (fields.size() == own.size())
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (!sameText(fields[i]->name, own[i]->name)) {
                FieldDescription longName;
                longName.field = own[i]->name;
                longName.longName = fields[i]->name;
                theirs.fields.push_back(std::move(longName));
            }
    return theirs;
}

// The header names of the fields a tag's expression names, for this table (its indexes are
// read) or another of the container (its structural index is read now).
std::vector<std::string> Container::fieldsOfTag(const DbcObject* table, const std::string& tag,
                                                std::string& file, const std::string& relation)
{
    if (table == nullptr)
        return {};
    // Decided by the path's file name, the same test findTable uses, so a relation of the table to
    // itself takes this branch for both sides.
    const bool own =
        sameText(fileOnly(propertyText(properties(*table), PathProperty)), m_input.tableName);
    if (own) {
        file = m_input.tableName;
        for (const IndexDefinition& index : m_keys.indexes)
            if (index.kind == "CDX" && sameText(index.tag, tag))
                return fieldsOfExpression(index.expression, m_input.table,
                                          stemOf(m_input.tableName), &m_keys.fields)
                    .fields;
        note("relation " + relation + " joins on tag " + tag +
             ", which the table's structural index does not have");
        return {};
    }
    // A table elsewhere, or one whose file or index is not found, gives no fields and no note; the
    // relation is still listed with its table and tag names.
    const std::string path = propertyText(properties(*table), PathProperty);
    if (path.empty() || leavesFolder(path))
        return {};
    // Stored paths are relative to the container: for "data/shop.dbc" a path of "cust.dbf" is
    // looked up as "data/cust.dbf".
    const auto found = m_input.folder.find(folderOf(m_input.name) + path);
    if (!found)
        return {};
    // Set before the index is looked for, so the relation can name the file even when its fields
    // stay unknown.
    file = *found;
    std::string why;
    const TableOutline* other = m_input.folder.outline(*found, m_input.table.codePage, &why);
    const auto cdx = m_input.folder.find(std::string(stemOf(*found)) + ".CDX");
    if (other == nullptr || !cdx)
        return {};
    const TableKeys& theirs = otherIndex(*table, *found, *cdx, *other);
    for (const IndexDefinition& index : theirs.indexes)
        if (sameText(index.tag, tag))
            return fieldsOfExpression(index.expression, *other, stemOf(*found), &theirs.fields)
                .fields;
    return {};
}

// Adds the relations in which the table is child or parent. It must run after describeFields,
// whose long names fieldsOfTag uses to resolve the table's own expressions.
void Container::readRelations(const DbcObject& table)
{
    for (const DbcObject& object : m_data.objects) {
        if (!sameText(object.type, "Relation"))
            continue;
        const Properties& p = properties(object);
        const std::string parentName = propertyText(p, RelatedTableProperty);
        // The relation object hangs under its child table, while the parent table is known only by
        // the name in property 18.
        const bool child = object.parent == table.id;
        const bool parent = sameText(parentName, table.name);
        if (!child && !parent)
            continue;
        const DbcObject* childTable = nullptr;
        for (const DbcObject& candidate : m_data.objects)
            if (candidate.id == object.parent && sameText(candidate.type, "Table"))
                childTable = &candidate;
        DeclaredRelation relation;
        relation.kind = RelationKind::PersistentRelation;
        relation.name = object.name;
        // A table related to itself is both child and parent; it gets one relation, seen from the
        // child's side.
        relation.thisTableIsParent = !child;
        relation.source = m_input.name;
        relation.childTable = childTable != nullptr ? childTable->name : std::string();
        relation.parentTable = parentName;
        relation.childTag = propertyText(p, RelatedChildProperty);
        relation.parentTag = propertyText(p, RelatedTagProperty);
        relation.childFields =
            fieldsOfTag(childTable, relation.childTag, relation.childFile, object.name);
        relation.parentFields = fieldsOfTag(tableNamed(parentName), relation.parentTag,
                                            relation.parentFile, object.name);
        // The first three letters are the update, delete and insert actions: "CRI" means Cascade,
        // Restrict and Ignore. The size is checked for each, so a short or absent column leaves
        // the remaining rules at their defaults.
        if (object.riInfo.size() >= 1)
            relation.updateRule = actionOf(object.riInfo[0]);
        if (object.riInfo.size() >= 2)
            relation.deleteRule = actionOf(object.riInfo[1]);
        if (object.riInfo.size() >= 3)
            relation.insertRule = actionOf(object.riInfo[2]);
        m_keys.relations.push_back(std::move(relation));
    }
}

void Container::read()
{
    // Passed on even from an unusable container, so each table tells why nothing was taken from
    // it.
    for (const std::string& text : m_data.notes)
        m_keys.notes.push_back(text);
    if (!m_data.usable)
        return;
    const DbcObject* table = findTable();
    if (table == nullptr) {
        note(m_data.memo ? "the container does not list the table"
                         : "the table cannot be found in the container without its memo file");
        return;
    }
    describeTable(*table);
    describeFields(*table);
    markPrimaryKey(*table);
    readRelations(*table);
}

} // namespace

// Tests the same two marks as readHeader, so any bid above None will get past that first check.
// The extension only raises Likely to Certain, and a head of fewer than 29 bytes gets None.
KeyFileBid bidContainer(ByteView head, std::string_view extension)
{
    const auto version = head.u8(0);
    const auto flags = head.u8(TableFlagsOffset);
    if (!version || *version != VisualFoxProVersion || !flags || (*flags & ContainerFlag) == 0)
        return KeyFileBid::None;
    return extension == "DBC" ? KeyFileBid::Certain : KeyFileBid::Likely;
}

namespace {

// Read once for the tables of its folder: names are decoded from the table's code page.
std::shared_ptr<ContainerData>& keptContainerOf(const KeyFileInput& input)
{
    // The code page is part of the key because the kept names and property texts are already
    // decoded; tables with different code pages each get their own copy.
    return input.folder.keptContainer(input.name + "\n" + std::to_string(input.table.codePage));
}

} // namespace

// Returns false, with keys untouched, if readContainer has not yet run for this container and code
// page. Otherwise the container's own bytes are not looked at, as Container uses only the input's
// name, table and folder.
bool readKeptContainer(KeyFileInput& input, TableKeys& keys)
{
    const std::shared_ptr<ContainerData>& kept = keptContainerOf(input);
    if (!kept)
        return false;
    Container(input, keys, *kept).read();
    return true;
}

void readContainer(KeyFileInput& input, TableKeys& keys)
{
    // A reference to the folder's own slot, so the assignment below is what keeps the data for
    // later tables.
    std::shared_ptr<ContainerData>& kept = keptContainerOf(input);
    if (!kept) {
        // Parsed into a separate object and stored only when done, so an exception during parsing
        // leaves the slot empty. A container found unusable is stored too and not parsed again.
        auto data = std::make_shared<ContainerData>();
        ContainerParser(input, *data).parse();
        kept = std::move(data);
    }
    Container(input, keys, *kept).read();
}

} // namespace tabledoc::data

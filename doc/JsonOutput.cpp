/*
 * Streams documented tables and failures into one JSON document as they arrive. JsonDocument keeps
 * the outer frame: begin opens the tables array, each table or failure call appends one object to
 * it, and end closes it and adds the relations and totals, which are known only then. The calls
 * must come in that order, with begin and end once each. Each object is first built in a string by
 * JsonWriter, with helpers for fields, indexes, rules and relations, and then reaches the stream
 * in one write. JsonOutput and JsonExport are thin fronts that hand their calls to a JsonDocument.
 */
#include "JsonOutput.h"

#include "Dictionary.h"
#include "ExportOutputs.h"
#include "KeysText.h"
#include "OutputText.h"
#include "SafeMarkup.h"
#include "Utf8.h"

#include <cstdio>
#include <ostream>
#include <vector>

namespace tabledoc::doc {

namespace {

// Writes by length, so the view needs no terminating NUL. A failed write shows only in the
// stream's own state.
void put(std::ostream& out, std::string_view text)
{
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Writes pretty-printed JSON into a string: two spaces a level, one member a line, the
// members in the order they are written.
class JsonWriter
{
public:
    // depth is the level at which the first bracket stands in the surrounding document. With 2,
    // the members of the outer object are indented 2 * 3 = 6 spaces and its closing bracket 4. The
    // string is held by reference and must outlive the writer.
    JsonWriter(std::string& out, int depth) : m_out(out), m_depth(depth) {}

    // Sets m_keyed so that the next value stays on this line. Exactly one value, object or array
    // must follow: a second key straight after would land on the same line without a comma.
    JsonWriter& key(std::string_view name)
    {
        separate();
        m_out += '"';
        m_out += name; // the keys are ours: plain ASCII
        m_out += "\": ";
        m_keyed = true;
        return *this;
    }

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    // Like the other value methods it calls separate first, so it serves both after a key and as
    // an array element.
    void string(std::string_view text)
    {
        separate();
        m_out += jsonString(text);
    }
    // The parameter is unsigned, so callers must pass zero or more: -1 would come out as
    // 18446744073709551615.
    void number(unsigned long long value)
    {
        separate();
        m_out += std::to_string(value);
    }
    void boolean(bool value)
    {
        separate();
        m_out += value ? "true" : "false";
    }
    void null()
    {
        separate();
        m_out += "null";
    }
    /// The text, or null where it is empty: what a file does not record.
    void stringOrNull(std::string_view text)
    {
        if (text.empty())
            null();
        else
            string(text);
    }
    // Keeps three states apart: true, false, and null for a value that is not set.
    void flag(const std::optional<bool>& value)
    {
        if (value)
            boolean(*value);
        else
            null();
    }
    // An empty list comes out as []. A caller that wants null for it must test first, as is done
    // for the index fields and the primary key.
    void names(const std::vector<std::string>& names)
    {
        beginArray();
        for (const std::string& name : names)
            string(name);
        endArray();
    }
    template <class T>
    void optionalNumber(const std::optional<T>& value)
    {
        if (value)
            number(*value);
        else
            null();
    }

private:
    // The comma and line break belong to the enclosing level, so separate must run before the new
    // level is pushed; otherwise the bracket would count as a member of itself.
    void open(char bracket)
    {
        separate();
        m_out += bracket;
        m_first.push_back(true);
        ++m_depth;
    }
    void close(char bracket)
    {
        // Lowered before the line break, so that the bracket lines up with the line that opened
        // the level. An empty level gets no break and stays {} or [].
        --m_depth;
        const bool empty = m_first.back();
        m_first.pop_back();
        if (!empty)
            newLine();
        m_out += bracket;
    }
    // Before a value: the comma and the line break, unless the key has just been written.
    void separate()
    {
        // The key has already placed the comma and the break for this member. The flag is used up
        // here, so the next key or element gets its own.
        if (m_keyed) {
            m_keyed = false;
            return;
        }
        // The outermost value has no level around it: the text before it has already set its
        // place.
        if (m_first.empty())
            return;
        if (!m_first.back())
            m_out += ',';
        // Cleared once the first member is placed: later members then get a comma, and close knows
        // that the level is not empty. Three elements get commas before the second and third only.
        m_first.back() = false;
        newLine();
    }
    void newLine()
    {
        m_out += '\n';
        m_out.append(static_cast<std::size_t>(2 * m_depth), ' ');
    }

    std::string& m_out;
    int m_depth;
    // One entry for each open bracket, true until that level has its first member.
    std::vector<bool> m_first;
    // True only between a key and its value.
    bool m_keyed = false;
};

// The object is written whether or not the file is expected or present, so a script tells the
// cases by the two flags and not by a missing key.
void companion(JsonWriter& json, std::string_view name, const data::CompanionFile& file)
{
    json.key(name).beginObject();
    json.key("expected").boolean(file.expected);
    json.key("name").string(file.name);
    json.key("present").boolean(file.present);
    json.key("found_name").string(file.foundName);
    json.endObject();
}

// shown is the page's row for this field, or null for a field the page leaves out: shown_size is
// then null and the description keys are made from an empty text.
void fieldOf(JsonWriter& json, const data::FieldFacts& field, const PageField* shown,
             const data::TableKeys& keys)
{
    json.beginObject();
    json.key("number").number(field.number);
    json.key("name").string(field.name);
    json.key("type").string(typeLabel(field.logicalType));
    json.key("logical_type").number(field.logicalType);
    json.key("native_code").number(field.nativeCode);
    json.key("native_type").string(field.nativeType);
    json.key("native_type_name").string(field.nativeTypeName);
    json.key("offset").number(field.offset);
    json.key("size").number(field.size);
    json.key("shown_size");
    if (shown)
        json.number(shownSize(*shown));
    else
        json.null();
    json.key("decimals").number(field.decimals);
    json.key("nullable").boolean(field.nullable);
    json.key("binary").boolean(field.binary);
    json.key("system").boolean(field.system);
    json.key("autoincrement").boolean(field.autoincrement);
    json.key("key").boolean(field.key);
    // A view into the page's row, not a copy, so the row must stay alive until the object is
    // written.
    const std::string_view description = shown ? std::string_view(shown->description) : "";
    json.key("description").string(plainText(description));
    json.key("description_html").string(safeHtml(description));
    json.key("described").boolean(isDescribed(description));
    // descriptionOf compares names alone, so the number is tested here. A field numbered 0 gets
    // null for the long name, comment and caption.
    const data::FieldDescription* kept =
        field.number != 0 ? descriptionOf(keys, field.name) : nullptr;
    json.key("long_name").stringOrNull(kept ? kept->longName : "");
    // The conditional makes a temporary string that lives until the end of the statement. It can
    // be passed on like this, but must not be kept in a string_view.
    json.key("comment").stringOrNull(kept ? kept->comment : "");
    json.key("caption").stringOrNull(kept ? kept->caption : "");
    json.endObject();
}

// Flags that may be unrecorded come out as null, which a script must not read as false; primary
// and fields_only are plain true or false.
void indexes(JsonWriter& json, const data::TableKeys& keys)
{
    json.key("indexes").beginArray();
    for (const data::IndexDefinition& index : keys.indexes) {
        json.beginObject();
        json.key("file").string(index.file);
        json.key("kind").string(index.kind);
        json.key("tag").stringOrNull(index.tag);
        json.key("expression").string(index.expression);
        json.key("filter").stringOrNull(index.filter);
        json.key("unique").flag(index.unique);
        json.key("descending").flag(index.descending);
        json.key("candidate").flag(index.candidate);
        json.key("primary").boolean(index.primary);
        json.key("case_sensitive").flag(index.caseSensitive);
        json.key("maintained").flag(index.maintained);
        json.key("fields");
        if (index.fields.empty())
            json.null();
        else
            json.names(index.fields);
        json.key("fields_only").boolean(index.fieldsOnly);
        json.endObject();
    }
    json.endArray();
}

// Apart from source, an empty text becomes null, so a script can test a part for null; a rule
// without a field has null there too.
void rules(JsonWriter& json, const data::TableKeys& keys)
{
    json.key("rules").beginArray();
    for (const data::FieldRule& rule : keys.rules) {
        json.beginObject();
        json.key("field").stringOrNull(rule.field);
        json.key("required").flag(rule.required);
        json.key("min").stringOrNull(rule.min);
        json.key("max").stringOrNull(rule.max);
        json.key("default").stringOrNull(rule.defaultValue);
        json.key("picture").stringOrNull(rule.picture);
        json.key("lookup_table").stringOrNull(rule.lookupTable);
        json.key("rule").stringOrNull(rule.ruleExpression);
        json.key("message").stringOrNull(rule.message);
        json.key("source").string(rule.source);
        json.endObject();
    }
    json.endArray();
}

// Supplies the value for a key the caller has just written, so each branch must write exactly one.
void actionOf(JsonWriter& json, data::ReferentialAction action)
{
    if (action == data::ReferentialAction::NotRecorded)
        json.null();
    else
        json.string(data::referentialActionText(action));
}

// An implied relation was never declared, so declared_as is null; the key itself stays, to give
// both kinds the same shape.
void relation(JsonWriter& json, const Relation& r)
{
    json.beginObject();
    json.key("kind").string(r.implied ? "implied" : "declared");
    json.key("declared_as");
    if (r.implied)
        json.null();
    else
        json.string(relationKindText(r.declaredKind));
    json.key("name").stringOrNull(r.name);
    json.key("parent_table").string(r.parentTable);
    json.key("parent_fields").names(r.parentFields);
    json.key("parent_found").boolean(r.parentFound());
    json.key("child_table").string(r.childTable);
    json.key("child_fields").names(r.childFields);
    json.key("child_found").boolean(r.childFound());
    json.key("update_rule");
    actionOf(json, r.updateRule);
    json.key("delete_rule");
    actionOf(json, r.deleteRule);
    json.key("delete_rule_inferred").boolean(r.deleteRuleInferred);
    json.key("source").stringOrNull(r.source);
    json.endObject();
}

// The percentage is taken over cells, not over fields alone; percentOf gets the described count
// first and the total second.
void coverage(JsonWriter& json, const TableCoverage& coverage)
{
    json.key("coverage").beginObject();
    json.key("alias").boolean(coverage.alias);
    json.key("description").boolean(coverage.description);
    json.key("fields").number(coverage.fields);
    json.key("fields_described").number(coverage.fieldsDescribed);
    json.key("cells").number(coverage.cells());
    json.key("cells_described").number(coverage.cellsDescribed());
    json.key("percent").number(percentOf(coverage.cellsDescribed(), coverage.cells()));
    json.endObject();
}

// A field the engine told no facts for: what the page knows, the rest empty.
data::FieldFacts factsFromPage(const PageField& field)
{
    data::FieldFacts facts;
    facts.number = field.number;
    facts.name = field.name;
    facts.logicalType = field.type;
    facts.size = field.size;
    // The page's decimals can be negative while this member is unsigned: -1 becomes 0, where a
    // bare cast would give 65535.
    facts.decimals = field.decimals < 0 ? 0 : static_cast<std::uint16_t>(field.decimals);
    return facts;
}

// With header facts, writes one object for each header field, paired with the page's row where
// there is one; otherwise each page row is turned into facts first. The stored descriptions come
// from the facts' keys either way, even when the facts list no fields.
void fields(JsonWriter& json, const Page& page)
{
    // Static, so that the reference below has something lasting to bind to when the page has no
    // facts.
    static const data::TableKeys NoKeys;
    const data::TableKeys& keys = page.facts ? page.facts->keys : NoKeys;
    json.key("fields").beginArray();
    if (page.facts && !page.facts->fields.empty()) {
        // Every field of the header, hidden ones included; the page's rows are those shown.
        std::size_t row = 0;
        for (const data::FieldFacts& field : page.facts->fields) {
            const PageField* shown = nullptr;
            // row moves on only at a match, so both lists must run in the same order. Header
            // numbers 1, 0, 2 against page numbers 1, 2: the first takes row 0, the 0 takes none,
            // the last takes row 1. The bounds test must come before the access, as header fields
            // may follow the last row shown.
            if (field.number != 0 && row < page.fields.size() &&
                page.fields[row].number == field.number)
                shown = &page.fields[row++];
            fieldOf(json, field, shown, keys);
        }
    } else {
        for (const PageField& field : page.fields)
            fieldOf(json, factsFromPage(field), &field, keys);
    }
    json.endArray();
}

} // namespace

// One invalid byte makes the whole text count as Windows-1252, its valid parts included: the bytes
// C3 A9 alone stay one letter, but next to a stray FF they become two characters.
std::string jsonString(std::string_view text)
{
    // Declared outside the block because utf8 may point into it until the loop has ended.
    std::string converted;
    std::string_view utf8 = text;
    if (!system::isValidUtf8(text)) {
        converted = system::windows1252ToUtf8(text);
        utf8 = converted;
    }
    std::string quoted;
    // Room for the text and its two quotes; escapes make the string grow beyond it.
    quoted.reserve(utf8.size() + 2);
    quoted += '"';
    for (const char c : utf8) {
        switch (c) {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\t':
            quoted += "\\t";
            break;
        default:
            // The cast matters where char is signed: the byte C3 would be negative, hence below
            // 0x20, and would be escaped as a control character. With it, the bytes of multi-byte
            // characters reach the plain copy.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                quoted += escape;
            } else {
                quoted += c;
            }
            break;
        }
    }
    quoted += '"';
    return quoted;
}

// Leaves the tables array open for the calls that follow. The layout is spelt out by hand because
// the array spans several calls, so its indents must be kept in step with JsonWriter's two spaces
// a level.
void JsonDocument::begin(std::string_view title, std::string_view madeAt)
{
    put(m_out, "{\n  \"format_version\": " + std::to_string(JsonOutput::FormatVersion) +
                   ",\n  \"title\": " + jsonString(title) +
                   ",\n  \"made_at\": " + jsonString(madeAt) + ",\n  \"tables\": [");
}

// Puts the next object four spaces in, the level that a JsonWriter of depth 2 assumes. Tables and
// failures share the array, so both counts decide on the comma. Call it before raising either
// count, or the first object would get a comma in front.
void JsonDocument::separate()
{
    put(m_out, m_documented + m_failed == 0 ? "\n    " : ",\n    ");
}

// Appends the table's object, adds its coverage to the totals and gives the page to the relation
// finder, whose results end writes. A page without facts still gets the same keys, filled from a
// default TableFacts.
void JsonDocument::table(const Page& page, const TableSource& source)
{
    separate();
    ++m_documented;
    const TableCoverage covered = coverageOf(page);
    m_tablesDescribed += covered.tableDescribed() ? 1 : 0;
    m_fields += covered.fields;
    m_fieldsDescribed += covered.fieldsDescribed;
    std::string text;
    // An estimate to save reallocations, not a limit: 10 fields reserve 6000 bytes.
    text.reserve(1000 + 500 * page.fields.size());
    JsonWriter json(text, 2);
    static const data::TableFacts NoFacts;
    const data::TableFacts& facts = page.facts ? *page.facts : NoFacts;
    json.beginObject();
    json.key("path").string(page.path);
    json.key("documented").boolean(true);
    json.key("dictionary").string(source.dictionary);
    json.key("table_read").boolean(source.tableRead);
    json.key("table_error").string(source.tableError);
    json.key("page_differs").boolean(source.pageDiffers);
    // The same text in two forms, so that a script need not handle the markup itself.
    json.key("alias").string(plainText(page.alias));
    json.key("alias_html").string(safeHtml(page.alias));
    json.key("description").string(plainText(page.description));
    json.key("description_html").string(safeHtml(page.description));
    coverage(json, covered);
    json.key("format").string(facts.format);
    json.key("version").string(facts.version);
    json.key("version_byte").number(facts.versionByte);
    json.key("code_page").number(facts.codePage);
    json.key("code_page_name").string(facts.codePageName);
    json.key("code_page_source").string(data::codePageSourceText(facts.codePageSource));
    json.key("record_count").number(facts.recordCount);
    json.key("records_in_file").optionalNumber(facts.recordsInFile);
    json.key("last_update");
    if (facts.lastUpdate)
        json.string(dateText(*facts.lastUpdate));
    else
        json.null();
    json.key("record_length").number(facts.recordLength);
    json.key("record_size").number(recordSize(page));
    json.key("header_length").number(facts.headerLength);
    json.key("file_size").number(facts.fileSize);
    json.key("unused_record_bytes").number(facts.unusedRecordBytes);
    companion(json, "memo", facts.memo);
    json.key("production_index").boolean(facts.productionIndex);
    companion(json, "index", facts.index);
    json.key("keyed").boolean(facts.keyed);
    json.key("key_fields").number(facts.keyFields);
    json.key("block_size_kib").optionalNumber(facts.blockSizeKiB);
    json.key("sort_order").optionalNumber(facts.sortOrder);
    json.key("sort_order_name").string(facts.sortOrderName);
    json.key("stored_table_name").string(facts.storedTableName);
    json.key("protected").boolean(facts.isProtected);
    json.key("encrypted").boolean(facts.encrypted);
    json.key("database_container").string(facts.databaseContainer);
    // Counts the rows the page shows. The fields array may hold more, since it also has the header
    // fields the page leaves out.
    json.key("field_count").number(page.fields.size());
    json.key("long_name").stringOrNull(facts.keys.tableLongName);
    json.key("comment").stringOrNull(facts.keys.tableComment);
    fields(json, page);
    json.key("primary_key");
    if (facts.keys.primaryKey.empty())
        json.null();
    else
        json.names(facts.keys.primaryKey);
    indexes(json, facts.keys);
    rules(json, facts.keys);
    json.key("notes").beginArray();
    for (const std::string& note : facts.notes)
        json.string(note);
    json.endArray();
    json.endObject();
    put(m_out, text);
    m_relations.add(page, source.location);
}

// A failure stands among the tables, told apart by documented being false. It adds nothing to the
// coverage totals or the relations.
void JsonDocument::failure(const Failure& failure)
{
    separate();
    ++m_failed;
    std::string text;
    JsonWriter json(text, 2);
    json.beginObject();
    json.key("path").string(failure.path);
    json.key("documented").boolean(false);
    json.key("error").beginObject();
    json.key("status").string(statusName(failure.status));
    // The status goes out as its numeric value too, so renumbering the statuses would change what
    // scripts read.
    json.key("code").number(static_cast<unsigned>(failure.status));
    json.key("reason").string(failure.reason);
    json.endObject();
    json.endObject();
    put(m_out, text);
}

// Closes what begin opened, so nothing may be added afterwards. The totals cover documented tables
// only: with 3 documented and 1 failed, tables is 3 and failed is 1.
void JsonDocument::end()
{
    const std::size_t tables = m_documented;
    // With no objects the array closes as [] on one line; otherwise the bracket goes on a line of
    // its own.
    std::string text = m_documented + m_failed == 0 ? "]" : "\n  ]";
    text += ",\n  \"relations\": ";
    {
        // Depth 1 is the level of the relations key just written: each relation is indented 4
        // spaces and the closing bracket 2.
        JsonWriter json(text, 1);
        json.beginArray();
        for (const Relation& r : m_relations.relations())
            relation(json, r);
        json.endArray();
    }
    text += ",\n  \"documented\": " + std::to_string(m_documented) +
            ",\n  \"failed\": " + std::to_string(m_failed) +
            ",\n  \"coverage\": {\n    \"tables\": " + std::to_string(tables) +
            ",\n    \"tables_described\": " + std::to_string(m_tablesDescribed) +
            ",\n    \"tables_percent\": " + std::to_string(percentOf(m_tablesDescribed, tables)) +
            ",\n    \"fields\": " + std::to_string(m_fields) +
            ",\n    \"fields_described\": " + std::to_string(m_fieldsDescribed) +
            ",\n    \"fields_percent\": " + std::to_string(percentOf(m_fieldsDescribed, m_fields)) +
            "\n  }\n}\n";
    put(m_out, text);
}

void JsonOutput::begin()
{
    // Both texts appear in the document as empty strings, not as null.
    m_document.begin({}, {});
}

void JsonOutput::table(const Page& page)
{
    // The default source says that the table was read, with no dictionary, no error and no
    // difference from the page.
    m_document.table(page, TableSource{});
}

void JsonOutput::failure(const Failure& failure)
{
    m_document.failure(failure);
}

void JsonOutput::end()
{
    m_document.end();
}

void JsonExport::begin(const ExportInfo& info)
{
    // Set before the first table comes, so that one choice holds for the whole document.
    m_document.setImplied(info.impliedRelations);
    m_document.begin(info.title, info.madeAt);
}

void JsonExport::table(const ExportTable& table)
{
    // Filled by position, so the order must follow the members of TableSource; two texts swapped
    // by mistake would still compile.
    m_document.table(table.page, TableSource{table.dictionary, table.tableRead, table.tableError,
                                             table.pageDiffers, table.tableFile});
}

void JsonExport::end()
{
    m_document.end();
}

// Stays on one line, unlike JsonWriter's output. The arguments are text, so a size of 10 goes out
// in quotes.
std::string jsonCells(std::string_view name, std::string_view order, std::string_view type,
                      std::string_view size, std::string_view decimals)
{
    return "{\"name\": " + jsonString(name) + ", \"order\": " + jsonString(order) +
           ", \"type\": " + jsonString(type) + ", \"size\": " + jsonString(size) +
           ", \"decimals\": " + jsonString(decimals) + "}";
}

} // namespace tabledoc::doc

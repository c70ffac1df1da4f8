/*
 * Turns the tables of a dictionary into one SQL script for PostgreSQL, SQLite or MySQL. The header
 * goes straight to the output stream, but each table's statements go to a temporary file first,
 * because a foreign key can be decided only once both of its tables are known. At the end the
 * relations are resolved and the temporary file is copied out in the order it was written, with
 * SQLite's foreign keys slipped into their CREATE TABLE. The steps share m_spooled, one entry a
 * table, which keeps the quoted name, columns, keys and the place where the text can be split. The
 * calls must come as begin, then table for each table, then end once.
 */
#include "Sql.h"

#include "Ascii.h"
#include "KeysText.h"
#include "OutputText.h"
#include "SafeMarkup.h"
#include "Utf8.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <set>
#include <stdexcept>

namespace tabledoc::doc {

namespace {

void put(std::ostream& out, std::string_view text)
{
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// PostgreSQL keeps 63 bytes of a name, MySQL 64 characters.
constexpr std::size_t MaxNameBytes = 63;
// MySQL refuses longer comments in strict mode.
constexpr std::size_t MySqlColumnCommentChars = 1024;
constexpr std::size_t MySqlTableCommentChars = 2048;
// MySQL's limit for the declared bytes of a row, less room for the row's own overhead.
constexpr std::size_t MySqlRowBytes = 65000;
// InnoDB keeps a row within half a page of 16 KiB (8126 bytes), less room for its headers.
constexpr std::size_t InnoDbRowBytes = 7600;

// The bytes InnoDB may keep in the row for a column: short variable columns whole, long
// ones and LOBs as a pointer of 20 bytes and a length.
std::size_t innoDbBytes(const std::string& type)
{
    // Reads the number after the opening bracket. std::stoul stops at the first character that is
    // no digit, so "DECIMAL(10,2)" gives 10, and it throws where no digit follows.
    const auto sized = [&type](std::string_view start) -> std::size_t {
        return std::stoul(type.substr(start.size()));
    };
    if (type.starts_with("VARCHAR(")) {
        // Four bytes a character and two for the length: VARCHAR(63) comes to 254 and counts
        // whole, VARCHAR(64) comes to 258 and counts as a pointer of 40.
        const std::size_t bytes = 4 * sized("VARCHAR(") + 2;
        return bytes <= 257 ? bytes : 40;
    }
    // One byte is enough for the length, as varbinary makes this type only up to 255 bytes.
    if (type.starts_with("VARBINARY("))
        return sized("VARBINARY(") + 1;
    // Nine digits take four bytes, rounded up, with four more for the split at the decimal point:
    // DECIMAL(10,2) gives 4 * 2 + 4 = 12.
    if (type.starts_with("DECIMAL("))
        return 4 * ((sized("DECIMAL(") + 8) / 9) + 4;
    if (type.starts_with("LONG"))
        return 40;
    if (type == "SMALLINT")
        return 2;
    if (type == "INT")
        return 4;
    if (type == "BOOLEAN")
        return 1;
    if (type == "DATE" || type == "TIME")
        return 3;
    // What is left of MySQL's types in typesOf, BIGINT, DOUBLE and DATETIME, is counted at eight
    // bytes.
    return 8;
}

// At most limit bytes of valid UTF-8 text, never cutting a character.
std::string cutBytes(std::string text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    // text[end] is the first byte to be dropped. While it is a continuation byte the cut would
    // fall inside a character, so it moves back to that character's lead byte: "aé" is three
    // bytes, and a limit of 2 leaves "a".
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

// MySQL keeps comments in three-byte UTF-8: a character beyond is written as "U+1F600".
std::string mySqlComment(const std::string& text)
{
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        // A lead byte from F0 starts a four-byte character. The length test keeps the reads below
        // inside the text; a sequence that breaks off at the end is copied as it is.
        if (byte >= 0xF0 && pos + 3 < text.size() + 0) {
            // Three bits of the lead byte and six of each following byte make the code point: F0
            // 9F 98 80 becomes 1F600.
            const char32_t point =
                (char32_t(byte & 0x07) << 18) |
                (char32_t(static_cast<unsigned char>(text[pos + 1]) & 0x3F) << 12) |
                (char32_t(static_cast<unsigned char>(text[pos + 2]) & 0x3F) << 6) |
                char32_t(static_cast<unsigned char>(text[pos + 3]) & 0x3F);
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(point));
            kept += hex;
            // The loop's own step passes the fourth byte.
            pos += 3;
            continue;
        }
        kept += text[pos];
    }
    return kept;
}

// At most limit characters of valid UTF-8 text, "..." ending a text that was cut.
std::string cutCharacters(const std::string& text, std::size_t limit)
{
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        // Continuation bytes belong to a character already counted.
        if ((static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
            continue;
        // Room is kept for the dots: with a limit of 1024, a text of up to 1021 characters comes
        // back unchanged and a longer one as its first 1021 and "...". The limit must be at least
        // 3, as the subtraction is unsigned.
        if (++count > limit - 3)
            return text.substr(0, pos) + "...";
    }
    return text;
}

// The key two names clash under: MySQL compares names without letter case and accents.
std::string folded(std::string_view name)
{
    // One base letter for each code point from C0 to DF. The place of the multiplication sign, D7,
    // holds "/" only to keep the count right.
    static constexpr std::string_view Latin1Base = "aaaaaaaceeeeiiiidnooooo/ouuuuyts"; // C0..DF
    std::string key;
    key.reserve(name.size());
    std::size_t pos = 0;
    while (pos < name.size()) {
        const auto byte = static_cast<unsigned char>(name[pos]);
        if (byte < 0x80) {
            key += system::lowerAscii(name[pos]);
            ++pos;
            continue;
        }
        // Two-byte letters: Latin-1 with and without accents, Greek and Cyrillic capitals.
        if (byte >= 0xC2 && byte <= 0xDF && pos + 1 < name.size()) {
            // Five bits of the first byte and six of the second: C3 89 gives C9, the letter É.
            const unsigned point =
                ((byte & 0x1FU) << 6) | (static_cast<unsigned char>(name[pos + 1]) & 0x3FU);
            unsigned lowered = point;
            if (point >= 0xC0 && point <= 0xFF && point != 0xD7 && point != 0xF7) {
                // The remainder lets capitals and small letters share the table: É is C9 and é is
                // E9, both reach entry 9, and so "É", "é" and "e" make the same key.
                key += Latin1Base[(point - 0xC0) % 0x20];
                pos += 2;
                continue;
            }
            // Small letters lie at a fixed distance from their capitals in these blocks: 0x20 for
            // the Greek and the main Cyrillic ones, 0x50 for 0400 to 040F, so that 0401 becomes
            // 0451. Any other two-byte character keeps its code point.
            if (point >= 0x391 && point <= 0x3A9)
                lowered = point + 0x20;
            else if (point >= 0x410 && point <= 0x42F)
                lowered = point + 0x20;
            else if (point >= 0x400 && point <= 0x40F)
                lowered = point + 0x50;
            system::appendUtf8(key, static_cast<char32_t>(lowered));
            pos += 2;
            continue;
        }
        // Longer sequences are copied byte by byte, so names with such characters clash only where
        // these are the same.
        key += name[pos++];
    }
    return key;
}

// Makes a plain name of any text: ASCII letters in lower case, digits, "_" and bytes beyond ASCII
// kept, everything else as "_", cut to 63 bytes. "Cust No." becomes "cust_no_". An empty text
// stays empty, and the callers put their own word in its place.
std::string mappedName(std::string_view text)
{
    std::string converted;
    if (!system::isValidUtf8(text)) {
        // Text that is not UTF-8 is read as Windows-1252. The view then points into converted,
        // which must therefore live as long as the view is used.
        converted = system::windows1252ToUtf8(text);
        text = converted;
    }
    const std::string_view utf8 = text;
    std::string name;
    name.reserve(utf8.size());
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            c == '_')
            name += c;
        else if (byte >= 'A' && byte <= 'Z')
            name += system::lowerAscii(c);
        else
            name += '_';
    }
    return cutBytes(std::move(name), MaxNameBytes);
}

// The type names of one dialect, as views of string literals. All members have the same type and
// typesOf fills them by position, so a change in their order must be made in each of its lists
// too, or the names shift without an error.
struct Types
{
    std::string_view text, blob, boolean, date, time, timestamp, smallint, integer, bigint,
        doubleType, decimal;
};

// PostgreSQL leaves the switch and takes the return below it, so every path returns a value.
// MySQL's names must stay in upper case, since innoDbBytes and longType recognise types by their
// spelling.
Types typesOf(SqlDialect dialect)
{
    switch (dialect) {
    case SqlDialect::PostgreSql:
        break;
    case SqlDialect::Sqlite:
        return {"TEXT",     "BLOB",    "BOOLEAN", "DATE",   "TIME",   "TIMESTAMP",
                "SMALLINT", "INTEGER", "BIGINT",  "DOUBLE", "NUMERIC"};
    case SqlDialect::MySql:
        return {"LONGTEXT", "LONGBLOB", "BOOLEAN", "DATE",   "TIME",   "DATETIME",
                "SMALLINT", "INT",      "BIGINT",  "DOUBLE", "DECIMAL"};
    }
    return {"text",    "bytea",  "boolean",          "date",   "time", "timestamp", "smallint",
            "integer", "bigint", "double precision", "numeric"};
}

// A size of 0 means that no length is known and gives the dialect's unlimited text type; 30 gives
// "varchar(30)" in PostgreSQL and "VARCHAR(30)" in the others.
std::string varchar(SqlDialect dialect, unsigned size)
{
    const bool upper = dialect != SqlDialect::PostgreSql;
    if (size == 0)
        return std::string(typesOf(dialect).text);
    return std::string(upper ? "VARCHAR(" : "varchar(") + std::to_string(size) + ")";
}

// Only MySQL gets a sized type, and only from 1 to 255 bytes; anything else becomes the dialect's
// blob type. innoDbBytes relies on the upper bound.
std::string varbinary(SqlDialect dialect, unsigned size)
{
    if (dialect == SqlDialect::MySql && size > 0 && size <= 255)
        return "VARBINARY(" + std::to_string(size) + ")";
    return std::string(typesOf(dialect).blob);
}

// numeric(precision, scale), within what the dialect allows; a double beyond.
std::string decimal(SqlDialect dialect, unsigned precision, unsigned scale)
{
    const Types types = typesOf(dialect);
    // With no precision known, PostgreSQL and SQLite take a bare numeric, which sets no limit.
    // MySQL would read a bare DECIMAL as ten digits with no decimals, so it gets a double.
    if (precision == 0)
        return std::string(dialect == SqlDialect::MySql ? types.doubleType : types.decimal);
    // Leaves room for at least one digit before the point: precision 2 with scale 4 becomes
    // numeric(5,4).
    precision = std::max(precision, scale + 1);
    const unsigned maxPrecision = dialect == SqlDialect::MySql ? 65 : 1000;
    const unsigned maxScale = dialect == SqlDialect::MySql ? 30 : 1000;
    // The limits are tested after the precision was raised, so a large scale alone can lead to a
    // double: 70 digits do so in MySQL but not in PostgreSQL.
    if (precision > maxPrecision || scale > maxScale)
        return std::string(types.doubleType);
    return std::string(types.decimal) + "(" + std::to_string(precision) + "," +
           std::to_string(scale) + ")";
}

// Chooses by the one-character native code; an empty or longer code becomes '\0' and falls to the
// default. The second part of the result is a note, which table writes as a comment above the
// statement, so a type that maps plainly leaves it empty.
SqlType dbaseType(SqlDialect dialect, const data::FieldFacts& field)
{
    const Types t = typesOf(dialect);
    const std::string_view code = field.nativeType;
    const std::string_view name = field.nativeTypeName;
    const char letter = code.size() == 1 ? code[0] : '\0';
    switch (letter) {
    case 'C':
        return {field.binary ? varbinary(dialect, field.size) : varchar(dialect, field.size), {}};
    case 'V':
        return {field.binary ? varbinary(dialect, field.size) : varchar(dialect, field.size), {}};
    case 'N':
        return {decimal(dialect, field.size, field.decimals), {}};
    case 'F':
    case 'O':
    case '8':
        return {std::string(t.doubleType), {}};
    // The same letter stands for two kinds of field, which only the type's name tells apart.
    case 'B':
        if (name == "Double")
            return {std::string(t.doubleType), {}};
        return {std::string(t.blob), {}};
    case 'Y':
        return {decimal(dialect, 19, 4), {}};
    case 'D':
        return {std::string(t.date), {}};
    case 'L':
        return {std::string(t.boolean), {}};
    case 'M':
        return {std::string(field.binary ? t.blob : t.text), {}};
    case 'G':
    case 'P':
    case 'W':
        return {std::string(t.blob), {}};
    case 'T':
    case '@':
    case '=':
        return {std::string(t.timestamp), {}};
    case 'I':
    case '+':
    case '4':
        return {std::string(t.integer), {}};
    case '2':
        return {std::string(t.smallint), {}};
    case '^':
        return {std::string(t.bigint), {}};
    case 'Q':
        return {varbinary(dialect, field.size), {}};
    default:
        break;
    }
    // An unknown code keeps its bytes as a blob, and the note makes the guess visible in the
    // script.
    return {std::string(t.blob), "native type " + std::string(code) + " is not known"};
}

// Works as dbaseType does but needs its own table, because the same letter means something else
// here: "N" is a double and not a decimal, "F" is text and not a number, and "B" is a blob
// whatever its name.
SqlType paradoxType(SqlDialect dialect, const data::FieldFacts& field)
{
    const Types t = typesOf(dialect);
    const std::string_view code = field.nativeType;
    const char letter = code.size() == 1 ? code[0] : '\0';
    switch (letter) {
    case 'A':
        return {varchar(dialect, field.size), {}};
    case 'D':
        return {std::string(t.date), {}};
    case 'S':
        return {std::string(t.smallint), {}};
    case 'I':
    case '+':
        return {std::string(t.integer), {}};
    case '$':
        return {decimal(dialect, 19, 4), {}};
    case 'N':
        return {std::string(t.doubleType), {}};
    case 'L':
        return {std::string(t.boolean), {}};
    case 'M':
    case 'F':
        return {std::string(t.text), {}};
    case 'B':
    case 'O':
    case 'G':
        return {std::string(t.blob), {}};
    case 'T':
        return {std::string(t.time), {}};
    case '@':
        return {std::string(t.timestamp), {}};
    case '#':
        // The decimals can raise the precision: 32 of them ask for 33 digits in PostgreSQL, while
        // MySQL takes a double beyond 30.
        return {decimal(dialect, 32, field.decimals), {}};
    case 'Y':
        return {varbinary(dialect, field.size), {}};
    default:
        break;
    }
    return {std::string(t.blob), "native type " + std::string(code) + " is not known"};
}

// Without the table, from what the page shows.
SqlType pageType(SqlDialect dialect, const PageField& field)
{
    const Types t = typesOf(dialect);
    switch (field.type) {
    case data::fldZSTRING:
        return {varchar(dialect, field.size), {}};
    case data::fldDATE:
        return {std::string(t.date), {}};
    case data::fldBOOL:
        return {std::string(t.boolean), {}};
    // PostgreSQL's bare numeric keeps decimal digits as they are; the other dialects take a
    // double.
    case data::fldFLOAT:
        return {std::string(dialect == SqlDialect::PostgreSql ? "numeric" : t.doubleType), {}};
    // A negative number of decimals counts as 0, since decimal takes unsigned values and would
    // otherwise see a huge scale.
    case data::fldBCD:
        return {decimal(dialect, 32, field.decimals < 0 ? 0U : unsigned(field.decimals)), {}};
    case data::fldTIME:
        return {std::string(t.time), {}};
    default:
        break;
    }
    return {std::string(t.blob), {}};
}

} // namespace

// Names are matched exactly, in lower case; for any other spelling the caller gets no value and
// has to deal with it.
std::optional<SqlDialect> sqlDialectNamed(std::string_view name)
{
    if (name == "postgresql" || name == "postgres")
        return SqlDialect::PostgreSql;
    if (name == "sqlite")
        return SqlDialect::Sqlite;
    if (name == "mysql" || name == "mariadb")
        return SqlDialect::MySql;
    return std::nullopt;
}

std::string_view sqlDialectTitle(SqlDialect dialect)
{
    switch (dialect) {
    case SqlDialect::PostgreSql:
        break;
    case SqlDialect::Sqlite:
        return "SQLite";
    case SqlDialect::MySql:
        return "MySQL";
    }
    return "PostgreSQL";
}

// Quotes a name, doubling a quote inside it so that it cannot end the name early: a"b becomes
// "a""b" in PostgreSQL and SQLite. Going byte by byte is sound in UTF-8, as the bytes of longer
// characters are all 0x80 or above and match neither the quote nor a control character.
std::string sqlIdentifier(SqlDialect dialect, std::string_view name)
{
    const char quote = dialect == SqlDialect::MySql ? '`' : '"';
    std::string converted;
    if (!system::isValidUtf8(name)) {
        converted = system::windows1252ToUtf8(name);
        name = converted;
    }
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted += quote;
    for (const char c : name) {
        // No name holds a control character; the quote is doubled.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            quoted += '_';
            continue;
        }
        if (c == quote)
            quoted += quote;
        quoted += c;
    }
    quoted += quote;
    return quoted;
}

std::string sqlString(SqlDialect dialect, std::string_view text)
{
    std::string quoted;
    addSqlString(quoted, dialect, text);
    return quoted;
}

// Appends the text as a string literal. Plain stretches are copied in one piece, and only quotes,
// backslashes and control characters are handled singly. For it's a\b PostgreSQL gets E'it''s
// a\\b' and SQLite 'it''s a\b', since a backslash is an ordinary character there. The text must
// not be a view into quoted, which may move as it grows.
void addSqlString(std::string& quoted, SqlDialect dialect, std::string_view text)
{
    std::string converted;
    if (!system::isValidUtf8(text)) {
        converted = system::windows1252ToUtf8(text);
        text = converted;
    }
    // PostgreSQL's E'' reads backslashes whatever standard_conforming_strings says; MySQL
    // reads them unless NO_BACKSLASH_ESCAPES is set, where doubling them is still harmless.
    quoted += dialect == SqlDialect::PostgreSql ? "E'" : "'";
    quoted.reserve(quoted.size() + text.size() + 8);
    std::size_t run = 0;
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        const char c = text[pos];
        const auto byte = static_cast<unsigned char>(c);
        const bool special = byte < 0x20 || c == '\'' || c == '\\';
        if (!special)
            continue;
        // Copies the plain stretch before this character; the next one starts after it.
        quoted.append(text.substr(run, pos - run));
        run = pos + 1;
        if (c == '\'')
            quoted += "''";
        else if (c == '\\')
            quoted += dialect == SqlDialect::Sqlite ? "\\" : "\\\\";
        else
            quoted += c == '\n' || c == '\t' ? c : ' ';
    }
    quoted.append(text.substr(run));
    quoted += '\'';
}

// Names a table after its file without the extension: CUSTOMER.DBF gives "customer". A dot at the
// very start is no extension, so ".dbf" becomes "_dbf". Two files can give the same name, which
// the caller settles with unique.
std::string sqlTableName(std::string_view tablePath)
{
    std::string_view file = fileNameOf(tablePath);
    const std::size_t dot = file.rfind('.');
    if (dot != std::string_view::npos && dot > 0)
        file = file.substr(0, dot);
    std::string name = mappedName(file);
    if (name.empty())
        name = "table";
    // SQLite keeps names that start so to itself.
    if (name.starts_with("sqlite_"))
        name = "t_" + name;
    // The prefix can push a name of 63 bytes to 65, hence a second cut.
    return cutBytes(std::move(name), MaxNameBytes);
}

// Also used for the names of indexes. Only an empty name becomes "field"; one made of signs alone
// turns into underscores.
std::string sqlColumnName(std::string_view fieldName)
{
    std::string name = mappedName(fieldName);
    return name.empty() ? "field" : name;
}

// The native type is preferred, as it says more than the page does. Without facts, without a
// native type or with another format, the page's data type decides.
SqlType sqlTypeOf(SqlDialect dialect, std::string_view format, const data::FieldFacts* facts,
                  const PageField& field)
{
    if (facts && !facts->nativeType.empty()) {
        if (format == "Paradox")
            return paradoxType(dialect, *facts);
        if (format == "dBase")
            return dbaseType(dialect, *facts);
    }
    return pageType(dialect, field);
}

// Records a name and returns false if it was taken already; names must come folded. The first few
// are kept in a vector and searched in turn. When it is full, a new name moves them all into the
// set, which is used from then on: m_many being empty is what tells the two states apart.
bool SqlExport::TakenNames::take(std::string folded)
{
    if (m_many.empty()) {
        if (std::find(m_few.begin(), m_few.end(), folded) != m_few.end())
            return false;
        if (m_few.size() < Few) {
            m_few.push_back(std::move(folded));
            return true;
        }
        m_many.insert(std::make_move_iterator(m_few.begin()), std::make_move_iterator(m_few.end()));
        // The moved strings are left without a known value, so they must go.
        m_few.clear();
    }
    return m_many.insert(std::move(folded)).second;
}

// Both are emptied, since a name left in m_many would keep the object in its second state.
void SqlExport::TakenNames::clear()
{
    m_few.clear();
    m_many.clear();
}

// Returns the name itself if it is free, else the first free one of "name_2", "name_3" and so on,
// and records what it returns. The note is written only when the name was changed, so callers test
// it for being empty.
std::string SqlExport::unique(std::string name, TakenNames& taken, std::string& note)
{
    if (taken.take(folded(name)))
        return name;
    for (unsigned number = 2;; ++number) {
        const std::string suffix = "_" + std::to_string(number);
        // The cut comes before the number is added, so the number survives: a name of 63 ASCII
        // letters keeps 61 and gets "_2".
        std::string candidate = cutBytes(name, MaxNameBytes - suffix.size()) + suffix;
        if (taken.take(folded(candidate))) {
            note = "\"" + candidate + "\": \"" + name + "\" is taken by an earlier name";
            return candidate;
        }
    }
}

namespace {

// A comment line of the script: "-- " and the text on one line, added to out.
void addCommentLine(std::string& out, std::string_view text)
{
    // Every text from a page or table that is to stand in a comment must pass through here. A line
    // break left in it would end the comment, and the rest would be run as SQL.
    std::string converted;
    if (!system::isValidUtf8(text)) {
        converted = system::windows1252ToUtf8(text);
        text = converted;
    }
    out += "-- ";
    // Only the bytes added now are cleaned; what out held before keeps its line breaks.
    const std::size_t start = out.size();
    out.append(text);
    // As oneLine has it: every control character a space.
    for (std::size_t pos = start; pos < out.size(); ++pos) {
        const auto byte = static_cast<unsigned char>(out[pos]);
        if (byte < 0x20 || byte == 0x7F)
            out[pos] = ' ';
    }
    out += '\n';
}

std::string commentLine(std::string_view text)
{
    std::string line;
    addCommentLine(line, text);
    return line;
}

// Every line of text as a comment line, added to out.
void addCommentLines(std::string& out, std::string_view text, std::string_view indent)
{
    // "a" and "b" on two lines give two comment lines. The test includes the end of the text, so
    // an empty text still gives one empty comment; callers therefore check for empty first.
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        out += indent;
        addCommentLine(out, text.substr(start, end - start));
        start = end + 1;
    }
}

// The table's comment: its description, then its alias.
std::string tableComment(const Page& page)
{
    std::string comment = plainText(page.description);
    const std::string alias = plainText(page.alias);
    if (!alias.empty()) {
        if (!comment.empty())
            comment += '\n';
        comment += "Alias: " + alias;
    }
    return comment;
}

} // namespace

SqlExport::SqlExport(std::ostream& out, SqlDialect dialect) : m_out(out), m_dialect(dialect)
{
    // The C library deletes this file when it is closed.
    m_spool = std::tmpfile();
    if (!m_spool)
        throw std::runtime_error("no temporary file can be made for the SQL tables");
    // A table's statements are a kilobyte or so: written a few at a time, not one by one.
    constexpr std::size_t SpoolBuffer = std::size_t{1} << 16;
    m_spoolBuffer = std::make_unique<char[]>(SpoolBuffer);
    // The buffer must be set before the first write and must stay alive until the file is closed.
    std::setvbuf(m_spool, m_spoolBuffer.get(), _IOFBF, SpoolBuffer);
}

// Closing may still flush m_spoolBuffer. That works because members are destroyed only after this
// body has run.
SqlExport::~SqlExport()
{
    std::fclose(m_spool);
}

// Writes the header directly to the output, ahead of anything in the temporary file. The BEGIN of
// PostgreSQL and SQLite is matched by the COMMIT in end. MySQL gets neither, as it commits by
// itself at each CREATE TABLE. The SET lines tell the server that the script is UTF-8.
void SqlExport::begin(const ExportInfo& info)
{
    m_relations.setImplied(info.impliedRelations);
    std::string header;
    header += commentLine("The tables of " + info.title + ", for " +
                          std::string(sqlDialectTitle(m_dialect)) + ".");
    for (const std::string& dictionary : info.dictionaries)
        header += commentLine("Dictionary: " + dictionary);
    header += commentLine("Written by tabledoc export on " + info.madeOn + ".");
    header += '\n';
    switch (m_dialect) {
    case SqlDialect::PostgreSql:
        header += "SET client_encoding = 'UTF8';\nBEGIN;\n\n";
        break;
    case SqlDialect::Sqlite:
        header += "BEGIN;\n\n";
        break;
    case SqlDialect::MySql:
        header += "SET NAMES utf8mb4;\n\n";
        break;
    }
    put(m_out, header);
}

namespace {

std::string upperText(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = system::upperAscii(c);
    return result;
}

// Compares as upperText would, without making copies.
bool sameUpper(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (system::upperAscii(a[i]) != system::upperAscii(b[i]))
            return false;
    return true;
}

// Tells the types MySQL cannot key without a prefix length. It knows upper-case names only, so it
// does not recognise PostgreSQL's "text"; callers ask it for MySQL alone.
bool longType(const std::string& type)
{
    return type.starts_with("LONG") || type == "TEXT" || type == "BLOB" || type == "BYTEA";
}

std::string columnList(const std::vector<std::string>& quoted)
{
    std::string text;
    for (const std::string& column : quoted)
        text += (text.empty() ? "" : ", ") + column;
    return text;
}

// The clause starts with a space, ready to be appended. Without a recorded rule, or with one to
// ignore, it is empty and the database's default holds.
std::string referentialClause(std::string_view on, data::ReferentialAction action)
{
    switch (action) {
    case data::ReferentialAction::Cascade:
        return " ON " + std::string(on) + " CASCADE";
    case data::ReferentialAction::Restrict:
        return " ON " + std::string(on) + " RESTRICT";
    case data::ReferentialAction::Ignore:
    case data::ReferentialAction::NotRecorded:
        break;
    }
    return {};
}

} // namespace

// Builds one table's part of the script. Notes are added to text at once and so stand above the
// statement, while definitions collects the lines between the brackets and after the CREATE INDEX
// statements, which need the table to exist. Nothing reaches the output here: the text goes to the
// temporary file, and the entry in m_spooled keeps what foreignKey and end need.
void SqlExport::table(const ExportTable& table)
{
    const Page& page = table.page;
    m_relations.add(page, table.tableFile);
    // Each call adds one entry, even for a table without fields, because end reads the temporary
    // file by these entries and relations refer to tables by their place in this list.
    SpooledTable& spooled = m_spooled.emplace_back();
    std::string text;
    text.reserve(512 + 256 * page.fields.size());
    addCommentLine(text, page.path);
    std::string tableNote;
    // m_tables is kept for the whole export, so names are unique across the script; m_columns is
    // cleared for each table.
    const std::string name = unique(sqlTableName(page.path), m_tables, tableNote);
    if (!tableNote.empty())
        addCommentLine(text, tableNote);
    if (!table.tableRead)
        addCommentLine(text, "The table could not be read (" + table.tableError +
                                 "): the types are mapped from the page's data types.");
    else if (table.pageDiffers)
        addCommentLine(text, "The page no longer matches its table: the types are mapped from "
                             "the page's data types.");
    if (page.fields.empty()) {
        addCommentLine(text, "\"" + name + "\" has no fields: no table is made for it.");
        text += '\n';
        // The whole text counts as head. The quoted name stays empty, which is how foreignKey sees
        // that no table was made.
        spool(spooled, text, text.size());
        return;
    }
    const std::string quotedTable = sqlIdentifier(m_dialect, name);
    spooled.quoted = quotedTable;
    const std::string format = page.facts ? page.facts->format : std::string();
    const std::string comment = tableComment(page);
    // The facts of the fields are the table's own only where the page still matches it.
    static const data::TableKeys NoKeys;
    // The empty keys are static so that the reference has something lasting to bind to.
    const data::TableKeys& keys =
        page.facts && table.tableRead && !table.pageDiffers ? page.facts->keys : NoKeys;

    struct Column
    {
        std::string name;
        std::string quoted;
        SqlType type;
        std::string comment;
        bool key = false;
        bool autoincrement = false;
    };
    std::vector<Column> columns;
    columns.reserve(page.fields.size());
    // Column names need to be unique only within their table.
    m_columns.clear();
    spooled.columns.reserve(page.fields.size());
    std::size_t rowBytes = 0;
    std::size_t innoDb = 0;
    for (const PageField& field : page.fields) {
        Column& column = columns.emplace_back();
        std::string note;
        column.name = unique(sqlColumnName(field.name), m_columns, note);
        column.quoted = sqlIdentifier(m_dialect, column.name);
        if (!note.empty())
            addCommentLine(text, note);
        // Facts that may belong to another state of the table are dropped, and with them the key
        // mark and the autoincrement below.
        const data::FieldFacts* facts = table.pageDiffers ? nullptr : fieldFactsOf(page, field);
        column.type = sqlTypeOf(m_dialect, format, facts, field);
        column.key = facts && facts->key;
        // PostgreSQL allows an identity only on integer types, so the mark counts only where the
        // field was mapped to one.
        column.autoincrement = facts && (facts->autoincrement || facts->nativeType == "+") &&
                               column.type.type == typesOf(m_dialect).integer;
        if (m_dialect == SqlDialect::MySql) {
            // MySQL counts four bytes a character of every VARCHAR against one row's limit,
            // and InnoDB what it keeps in the row against half a page.
            const bool varchar = column.type.type.starts_with("VARCHAR(");
            // A field of size 254 counts 4 * 254 + 2 = 1018 bytes: 63 of them make 64134 and fit,
            // the 64th would make 65152 and becomes a LONGTEXT. Other types add nothing to this
            // sum.
            const std::size_t bytes = varchar ? 4U * field.size + 2U : 0U;
            if (varchar && (rowBytes + bytes > MySqlRowBytes ||
                            innoDb + innoDbBytes(column.type.type) > InnoDbRowBytes))
                column.type = {"LONGTEXT", "LONGTEXT, as a VARCHAR would pass MySQL's row size"};
            else
                rowBytes += bytes;
            // Counted after the choice above, so a column that was changed adds the 40 of a
            // LONGTEXT. VARCHAR(63) counts 254 here: 29 make 7366, and a 30th would pass 7600.
            innoDb += innoDbBytes(column.type.type);
        }
        if (!column.type.note.empty())
            addCommentLine(text, "\"" + column.name + "\": " + column.type.note);
        if (column.autoincrement && m_dialect != SqlDialect::PostgreSql)
            addCommentLine(text, "\"" + column.name + "\": an autoincrement field");
        column.comment = plainText(field.description);
        // The original field name is kept in upper case beside the new column name, since
        // relations name fields as the tables do.
        spooled.columns.push_back({upperText(field.name), column.quoted, column.type.type});
    }
    // Columns were added one for each field, so both lists share their index. The pointers
    // returned lead into columns, which must not grow from here on.
    const auto columnOf = [&](const std::string& field) -> const Column* {
        for (std::size_t i = 0; i < page.fields.size(); ++i)
            if (sameUpper(page.fields[i].name, field))
                return &columns[i];
        return nullptr;
    };
    // The key in its own order where the companion files name it, else the fields marked.
    std::vector<const Column*> key;
    for (const std::string& field : keys.primaryKey)
        if (const Column* column = columnOf(field))
            key.push_back(column);
    if (key.empty())
        for (const Column& column : columns)
            if (column.key)
                key.push_back(&column);
    if (!key.empty() && m_dialect == SqlDialect::MySql &&
        std::any_of(key.begin(), key.end(),
                    [](const Column* column) { return longType(column->type.type); })) {
        // Emptying the list also keeps the key out of spooled.keys, so no foreign key will refer
        // to it.
        key.clear();
        addCommentLine(text, "The key is left out: MySQL keys no LONGTEXT or LONGBLOB.");
    }

    std::vector<std::string> definitions;
    for (const Column& column : columns) {
        std::string line;
        // SQLite has no comments on columns, but it keeps the text of CREATE TABLE with the
        // comments in it, so the description is placed above its column inside the statement.
        if (m_dialect == SqlDialect::Sqlite && !column.comment.empty())
            addCommentLines(line, column.comment, "    ");
        line += "    ";
        line += column.quoted;
        line += ' ';
        line += column.type.type;
        if (column.autoincrement && m_dialect == SqlDialect::PostgreSql)
            line += " GENERATED BY DEFAULT AS IDENTITY";
        // The order matters: "U+1F600" is seven characters for one, so the length is cut after the
        // rewriting; and quoting comes last, so the cut cannot split a doubled quote.
        if (m_dialect == SqlDialect::MySql && !column.comment.empty())
            line += " COMMENT " + sqlString(m_dialect, cutCharacters(mySqlComment(column.comment),
                                                                     MySqlColumnCommentChars));
        definitions.push_back(std::move(line));
    }
    if (!key.empty()) {
        std::vector<std::string> quoted;
        for (const Column* column : key)
            quoted.push_back(column->quoted);
        definitions.push_back("    PRIMARY KEY (" + columnList(quoted) + ")");
        // Remembered for foreignKey, which accepts only these lists as targets. The primary key
        // goes in first and is tried first.
        spooled.keys.push_back(quoted);
    }

    // Indexes on plain fields become constraints and indexes; others are named in comments.
    std::string after;
    // The column lists that have a key or an index already, so that none is made twice. Order
    // counts: (a, b) and (b, a) are different lists.
    std::set<std::vector<std::string>> made;
    if (!key.empty()) {
        std::vector<std::string> quoted;
        for (const Column* column : key)
            quoted.push_back(column->quoted);
        made.insert(quoted);
    }
    for (const data::IndexDefinition& index : keys.indexes) {
        const std::string what =
            "Index " + (index.tag.empty() ? index.file : index.tag + " of " + index.file);
        std::vector<const Column*> indexed;
        for (const std::string& field : index.fields)
            if (const Column* column = columnOf(field))
                indexed.push_back(column);
        // The sizes differ when a field of the index has no column here.
        if (!index.fieldsOnly || indexed.empty() || indexed.size() != index.fields.size()) {
            addCommentLine(text, what + " on " + index.expression +
                                     " is not made: its key is not plain fields.");
            continue;
        }
        if (!index.filter.empty()) {
            addCommentLine(text, what + " on " + index.expression + " for " + index.filter +
                                     " is not made: it holds only the rows its condition takes.");
            continue;
        }
        if (m_dialect == SqlDialect::MySql &&
            std::any_of(indexed.begin(), indexed.end(),
                        [](const Column* column) { return longType(column->type.type); })) {
            addCommentLine(text, what + " is not made: MySQL indexes no LONGTEXT or LONGBLOB.");
            continue;
        }
        std::vector<std::string> quoted;
        for (const Column* column : indexed)
            quoted.push_back(column->quoted);
        // Where it is not recorded whether an index is unique, it counts as not unique.
        const bool isUnique = index.unique.value_or(false) || index.candidate.value_or(false);
        // A primary index is left to the key worked out above. For the others, insert both tests
        // the list and records it.
        if (index.primary || !made.insert(quoted).second)
            continue;
        if (isUnique) {
            definitions.push_back("    UNIQUE (" + columnList(quoted) + ")");
            spooled.keys.push_back(quoted);
            continue;
        }
        std::string ignored;
        // m_indexes runs through the whole export, as PostgreSQL and SQLite keep index names for
        // all tables together; the table's name in front keeps clashes rare. Table "customer" with
        // tag "NAME" gives "customer_name"; without a tag the file's name less its extension is
        // used.
        const std::string indexName =
            unique(sqlColumnName(name + "_" +
                                 (index.tag.empty() ? index.file.substr(0, index.file.rfind('.'))
                                                    : index.tag)),
                   m_indexes, ignored);
        std::string list;
        // The direction is recorded for the index as a whole, so it is repeated for each column.
        for (const Column* column : indexed)
            list += (list.empty() ? "" : ", ") + column->quoted +
                    (index.descending.value_or(false) ? " DESC" : "");
        after += "CREATE INDEX " + sqlIdentifier(m_dialect, indexName) + " ON " + quotedTable +
                 " (" + list + ");\n";
    }

    text += "CREATE TABLE " + quotedTable + " (\n";
    if (m_dialect == SqlDialect::Sqlite && !comment.empty())
        addCommentLines(text, comment, "    ");
    // The last definition gets neither comma nor line break, so that end can add further
    // definitions directly behind it.
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        text += definitions[i];
        if (i + 1 < definitions.size())
            text += ",\n";
    }
    // The split point: what comes before it ends with the last definition, what follows begins
    // with the closing bracket.
    const std::size_t head = text.size();
    // Another name for the same string, so head stays a valid offset into it.
    std::string& tail = text;
    tail += "\n)";
    if (m_dialect == SqlDialect::MySql) {
        tail += " DEFAULT CHARSET=utf8mb4";
        if (!comment.empty())
            tail += " COMMENT=" + sqlString(m_dialect, cutCharacters(mySqlComment(comment),
                                                                     MySqlTableCommentChars));
    }
    tail += ";\n";
    // PostgreSQL takes comments as statements of their own, which can only follow the table.
    if (m_dialect == SqlDialect::PostgreSql) {
        if (!comment.empty())
            tail +=
                "COMMENT ON TABLE " + quotedTable + " IS " + sqlString(m_dialect, comment) + ";\n";
        for (const Column& column : columns) {
            if (column.comment.empty())
                continue;
            tail += "COMMENT ON COLUMN ";
            tail += quotedTable;
            tail += '.';
            tail += column.quoted;
            tail += " IS ";
            addSqlString(tail, m_dialect, column.comment);
            tail += ";\n";
        }
    }
    tail += after;
    tail += '\n';
    spool(spooled, text, head);
}

// Appends the text and records the lengths of its two parts. The file holds no separators: end
// finds the tables by these lengths alone, so each entry must be spooled once and in the order of
// m_spooled.
void SqlExport::spool(SpooledTable& spooled, const std::string& text, std::size_t head)
{
    spooled.head = head;
    spooled.tail = text.size() - head;
    if (std::fwrite(text.data(), 1, text.size(), m_spool) != text.size())
        throw std::runtime_error("the temporary file of the SQL tables cannot be written");
}

// Expects the name in upper case, as table stored it. The search runs from the back, so of two
// fields with the same name the later one is found.
const SqlExport::SpooledTable::Column*
SqlExport::SpooledTable::columnOfField(std::string_view upperName) const
{
    for (auto column = columns.rbegin(); column != columns.rend(); ++column)
        if (column->field == upperName)
            return &*column;
    return nullptr;
}

const SqlExport::SpooledTable::Column*
SqlExport::SpooledTable::columnQuoted(std::string_view quotedColumn) const
{
    for (auto column = columns.rbegin(); column != columns.rend(); ++column)
        if (column->quoted == quotedColumn)
            return &*column;
    return nullptr;
}

// Returns the FOREIGN KEY clause of a relation, or an empty string with the reason in why, which
// end writes as a comment. It needs the entries of both tables, so it can run only after the last
// call of table.
std::string SqlExport::foreignKey(const Relation& relation, std::string& why) const
{
    if (!relation.child || !relation.parent) {
        why = "its other side is not among the exported tables";
        return {};
    }
    const SpooledTable& child = m_spooled[*relation.child];
    const SpooledTable& parent = m_spooled[*relation.parent];
    if (child.quoted.empty() || parent.quoted.empty()) {
        why = "a side has no table in the script";
        return {};
    }
    if (relation.childFields.empty() ||
        relation.childFields.size() != relation.parentFields.size()) {
        why = "its fields are not known on both sides";
        return {};
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t i = 0; i < relation.childFields.size(); ++i) {
        const SpooledTable::Column* c = child.columnOfField(upperText(relation.childFields[i]));
        const SpooledTable::Column* p = parent.columnOfField(upperText(relation.parentFields[i]));
        if (c == nullptr || p == nullptr) {
            why = "its fields are not columns of the tables";
            return {};
        }
        pairs.emplace_back(c->quoted, p->quoted);
    }
    // The referred columns must be a key of their table: its order is the pairs' order.
    const std::vector<std::string>* key = nullptr;
    // The relation may list its fields in another order than the key, so a key matches when it has
    // as many columns as there are pairs and holds every referred one.
    for (const std::vector<std::string>& candidate : parent.keys) {
        if (candidate.size() != pairs.size())
            continue;
        if (std::all_of(pairs.begin(), pairs.end(), [&candidate](const auto& pair) {
                return std::find(candidate.begin(), candidate.end(), pair.second) !=
                       candidate.end();
            })) {
            key = &candidate;
            break;
        }
    }
    if (key == nullptr) {
        why = "the fields it refers to are not a key of " + parent.quoted;
        return {};
    }
    std::vector<std::string> childColumns;
    // Puts the child's columns in the key's order: with the pairs b to y and a to x and the key
    // (x, y), the clause reads FOREIGN KEY (a, b) REFERENCES the parent (x, y).
    for (const std::string& column : *key)
        for (const auto& [c, p] : pairs)
            if (p == column)
                childColumns.push_back(c);
    for (const std::string& column : childColumns) {
        // The lookup finds a column, as the names were taken from this same child. The parent's
        // side needs no such test, because table records no key with a long type for MySQL.
        const std::string& type = child.columnQuoted(column)->type;
        if (m_dialect == SqlDialect::MySql && longType(type)) {
            why = "MySQL keys no LONGTEXT or LONGBLOB";
            return {};
        }
    }
    return "FOREIGN KEY (" + columnList(childColumns) + ") REFERENCES " + parent.quoted + " (" +
           columnList(*key) + ")" + referentialClause("UPDATE", relation.updateRule) +
           referentialClause("DELETE", relation.deleteRule);
}

// Decides on the foreign keys first, since SQLite's must go into the table texts, and then copies
// the temporary file to the output with those keys in place. Relations that are only implied, or
// that foreignKey refuses, appear as comments.
void SqlExport::end()
{
    const std::vector<Relation> relations = m_relations.relations();
    // SQLite adds no key to a table once made: its keys stand in its CREATE TABLE.
    std::vector<std::vector<std::string>> inline_(m_spooled.size());
    std::string closing;
    for (const Relation& relation : relations) {
        const std::string line = relationLine(relation);
        if (relation.implied) {
            addCommentLine(closing, "Implied, not declared: " + line);
            continue;
        }
        std::string why;
        const std::string key = foreignKey(relation, why);
        if (key.empty()) {
            addCommentLine(closing, line);
            addCommentLine(closing, "No FOREIGN KEY is made for it: " + why + ".");
            continue;
        }
        if (m_dialect == SqlDialect::Sqlite) {
            inline_[*relation.child].push_back("    " + key);
            addCommentLine(closing, line);
        } else {
            addCommentLine(closing, line);
            // These statements follow all the tables, so neither the order of the tables nor a
            // circle of relations matters.
            closing += "ALTER TABLE " + m_spooled[*relation.child].quoted + " ADD " + key + ";\n";
        }
    }
    // A stream that was written must be repositioned before it is read; this also flushes what is
    // still in the buffer.
    std::rewind(m_spool);
    std::string bytes;
    for (std::size_t i = 0; i < m_spooled.size(); ++i) {
        const SpooledTable& spooled = m_spooled[i];
        // The string is reused and takes exactly the length of this table's text, so the next read
        // starts at the next table.
        bytes.resize(spooled.head + spooled.tail);
        if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), m_spool) != bytes.size())
            throw std::runtime_error("the temporary file of the SQL tables cannot be read");
        put(m_out, std::string_view(bytes).substr(0, spooled.head));
        // Each key brings the comma that the last definition was left without, and the tail then
        // closes the bracket.
        for (const std::string& key : inline_[i])
            put(m_out, ",\n" + key);
        put(m_out, std::string_view(bytes).substr(spooled.head));
    }
    if (!closing.empty())
        put(m_out, commentLine("Relations") + closing + "\n");
    // Ends the transaction that begin opened; without it PostgreSQL and SQLite would keep nothing
    // of the script.
    if (m_dialect != SqlDialect::MySql)
        put(m_out, "COMMIT;\n");
}

} // namespace tabledoc::doc

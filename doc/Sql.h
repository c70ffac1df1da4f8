// The SQL export: a CREATE TABLE for each described table in the chosen dialect, each field a
// column in a type mapped from its native type, the descriptions carried as the dialect's
// comments. Every name is quoted and every text escaped as the dialect needs, so that no
// description, name or path can end a statement or start another.
#pragma once

#include "Export.h"
#include "Relations.h"

#include <cstdio>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tabledoc::doc {

enum class SqlDialect
{
    PostgreSql,
    Sqlite,
    MySql,
};

/// The dialect a name on the command line stands for: "postgresql", "sqlite", "mysql".
std::optional<SqlDialect> sqlDialectNamed(std::string_view name);
/// The dialect's name as people write it: "PostgreSQL", "SQLite", "MySQL".
std::string_view sqlDialectTitle(SqlDialect dialect);

/// A name quoted as the dialect quotes identifiers: "name" or `name`.
std::string sqlIdentifier(SqlDialect dialect, std::string_view name);

/// A text as a string literal of the dialect, quotes included: E'...' in PostgreSQL, '...'
/// elsewhere; no byte of the text can end it.
std::string sqlString(SqlDialect dialect, std::string_view text);
/// The same added to quoted.
void addSqlString(std::string& quoted, SqlDialect dialect, std::string_view text);

/// The SQL name a table file or a field maps to: lower case, letters, digits and "_" (any
/// other ASCII character as "_"), at most 63 bytes; table files lose their extension.
std::string sqlTableName(std::string_view tablePath);
std::string sqlColumnName(std::string_view fieldName);

/// The column type a field maps to in the dialect, from its native type where the engine read
/// it (format: "dBase" or "Paradox"), else from the page's Data type, size and decimals.
struct SqlType
{
    std::string type;
    std::string note; ///< what a reader of the script should know, or nothing
};
SqlType sqlTypeOf(SqlDialect dialect, std::string_view format, const data::FieldFacts* facts,
                  const PageField& field);

/// The script: a header naming the dictionaries and the date, then each table.
/// Each table's keys and plain-field indexes come with it, its declared relations as foreign
/// keys once every table is made, the implied ones as comments: the tables are held in a
/// temporary file until the relations are known.
class SqlExport : public ExportSink
{
public:
    SqlExport(std::ostream& out, SqlDialect dialect);
    ~SqlExport() override;
    void begin(const ExportInfo& info) override;
    void table(const ExportTable& table) override;
    void end() override;

private:
    // A table's statements as held: its CREATE TABLE up to where foreign keys may follow its
    // columns, and the rest; what its columns and keys are called.
    struct SpooledTable
    {
        std::size_t head = 0;
        std::size_t tail = 0;
        std::string quoted; ///< the table's quoted name; empty when none is made
        struct Column
        {
            std::string field;  ///< the field's name in upper case
            std::string quoted; ///< the quoted column
            std::string type;
        };
        std::vector<Column> columns;
        std::vector<std::vector<std::string>> keys; ///< its primary key and unique keys

        /// The column of a field named so in upper case, or of a quoted column; the last
        /// where two fields are named alike.
        const Column* columnOfField(std::string_view upperName) const;
        const Column* columnQuoted(std::string_view quotedColumn) const;
    };

    // The folded names taken: a table's few columns looked through, many names hashed.
    class TakenNames
    {
    public:
        /// Whether the name was not taken before; it is taken now.
        bool take(std::string folded);
        void clear();

    private:
        static constexpr std::size_t Few = 32;
        std::vector<std::string> m_few;
        std::unordered_set<std::string> m_many;
    };

    std::string unique(std::string name, TakenNames& taken, std::string& note);
    /// A table's statements, its head the first head bytes of text.
    void spool(SpooledTable& spooled, const std::string& text, std::size_t head);
    std::string foreignKey(const Relation& relation, std::string& why) const;

    std::ostream& m_out;
    SqlDialect m_dialect;
    TakenNames m_tables;  ///< the folded names taken
    TakenNames m_indexes; ///< the index names taken
    TakenNames m_columns; ///< the folded names of the table's columns
    std::FILE* m_spool = nullptr;
    std::unique_ptr<char[]> m_spoolBuffer; ///< the spool's buffer, larger than stdio's own
    std::vector<SpooledTable> m_spooled;
    RelationFinder m_relations;
};

} // namespace tabledoc::doc

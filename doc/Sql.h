// The SQL export: a CREATE TABLE for each described table in the chosen dialect, each field a
// column in a type mapped from its native type, the descriptions carried as the dialect's
// comments. Every name is quoted and every text escaped as the dialect needs, so that no
// description, name or path can end a statement or start another.
#pragma once

#include "Export.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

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
class SqlExport : public ExportSink
{
public:
    SqlExport(std::ostream& out, SqlDialect dialect) : m_out(out), m_dialect(dialect) {}
    void begin(const ExportInfo& info) override;
    void table(const ExportTable& table) override;
    void end() override;

private:
    std::string unique(std::string name, std::unordered_set<std::string>& taken, std::string& note);

    std::ostream& m_out;
    SqlDialect m_dialect;
    std::unordered_set<std::string> m_tables; ///< the folded names taken
};

} // namespace tabledoc::doc

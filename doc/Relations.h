// Which documented table refers to which: the relations the companion files declare (Paradox
// referential integrity and table lookups, Visual FoxPro persistent relations), and those a
// field's name, type and size imply where nothing is declared. Gathered from the tables of one
// run as they come, each held as the little the relations need, and worked out at its end.
#pragma once

#include "Page.h"
#include "TableKeys.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tabledoc::doc {

/// One documented table as the relations see it.
struct RelationTable
{
    std::string name;     ///< as the outputs name it: the page's path
    std::string location; ///< where its file was read, for finding the tables relations name
    std::string longName; ///< its name in its database container, where it has one
    struct Field
    {
        std::string name;
        std::uint16_t type = 0; ///< the logical type
        std::uint16_t size = 0;
        std::uint16_t decimals = 0;
    };
    std::vector<Field> fields;
    std::vector<std::string> primaryKey;
    /// The single fields a key makes unique: a one-field primary key, unique or candidate index.
    std::vector<std::string> uniqueFields;
    std::vector<data::DeclaredRelation> declared;
};

/// What the relations need of a page read with its facts; location is where its file was
/// read (the page's path when empty).
RelationTable relationTableOf(const Page& page, std::string_view location = {});

struct Relation
{
    bool implied = false;
    data::RelationKind declaredKind = data::RelationKind::ReferentialIntegrity;
    std::string name; ///< the rule's or relation's own name, where it has one
    /// The documented tables' names; for a side not among them, the name the declaration
    /// gives it.
    std::string parentTable;
    std::string childTable;
    /// The sides' places among the tables given, when they are among them.
    std::optional<std::size_t> parent;
    std::optional<std::size_t> child;
    std::vector<std::string> parentFields;
    std::vector<std::string> childFields;
    data::ReferentialAction updateRule = data::ReferentialAction::NotRecorded;
    data::ReferentialAction deleteRule = data::ReferentialAction::NotRecorded;
    bool deleteRuleInferred = false;
    /// Where it was read: the declaring file beside its table; empty for an implied one.
    std::string source;

    bool parentFound() const { return parent.has_value(); }
    bool childFound() const { return child.has_value(); }
};

/// "referential integrity", "table lookup", "persistent relation".
std::string_view relationKindText(data::RelationKind kind);

/// The tables of a run, and the relations between them.
class RelationFinder
{
public:
    /// implied: also the relations a field's name, type and size imply (--no-implied: not).
    explicit RelationFinder(bool implied = true) : m_implied(implied) {}
    void setImplied(bool implied) { m_implied = implied; }

    void add(RelationTable table);
    void add(const Page& page, std::string_view location = {})
    {
        add(relationTableOf(page, location));
    }

    const std::vector<RelationTable>& tables() const { return m_tables; }

    /// Every relation once: the declared ones in the order their tables came, each named by
    /// both its tables only once; then the implied ones, child by child. A field implies a
    /// relation where exactly one other table has a single-field key of its name (letter case
    /// aside), type and size, the field is not its own table's whole primary key, and nothing
    /// is declared between the two tables or on the field.
    std::vector<Relation> relations() const;

private:
    bool m_implied;
    std::vector<RelationTable> m_tables;
};

/// The relations that have the table at index on either side.
std::vector<const Relation*> relationsOf(const std::vector<Relation>& relations, std::size_t index);

/// The folder part of a table's name ("" for none), as the diagrams group tables by it.
std::string folderOfName(std::string_view name);

} // namespace tabledoc::doc

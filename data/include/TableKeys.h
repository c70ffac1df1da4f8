// What a table's companion files define: its indexes and keys, the checks on its values, the
// relations it declares and the descriptions kept beside it. Only definitions are read, never
// the keys in an index nor the rows of a table, and nothing in an expression is evaluated.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tabledoc::data {

/// A flag as a file records it: true or false, or nothing where the format has no place for
/// it (std::nullopt reads "not recorded").
using RecordedFlag = std::optional<bool>;

/// One index, or one tag of a multi-tag index file.
struct IndexDefinition
{
    std::string file; ///< the file's name as found in the folder: "EXAMPLE.CDX"
    std::string kind; ///< "NDX", "NTX", "MDX", "IDX", "CDX", "PX", "Xnn", "XGn"
    std::string tag;  ///< the tag or index name; empty where the file has none
    /// The key as written, never evaluated; Paradox: the field names joined by ", ".
    std::string expression;
    std::string filter; ///< the FOR condition as written; empty for none
    RecordedFlag unique;
    RecordedFlag descending;
    RecordedFlag candidate;     ///< Visual FoxPro candidate key (CDX, compact IDX)
    RecordedFlag caseSensitive; ///< Paradox secondary indexes
    RecordedFlag maintained;    ///< Paradox secondary indexes: kept up to date on every change
    bool primary = false;       ///< the table's primary key (Paradox .PX, the container's tag)
    /// The table's fields the expression names, in its header's spelling and in the order
    /// they appear; empty when a name in it is no field of the table or a function in it is
    /// not one that only reshapes a field (UPPER, STR, DTOS, LEFT, ...).
    std::vector<std::string> fields;
    /// The expression is nothing but these fields, alone or joined by "+".
    bool fieldsOnly = false;
    /// The file's own flag byte for the entry, kept for whoever must look at the raw file:
    /// the CDX/IDX options, the MDX key format, the Paradox file type.
    unsigned rawFlags = 0;
};

/// The checks a table makes on one field's values, or on a whole row when field is empty.
struct FieldRule
{
    std::string field; ///< the table's own header name; empty for a rule on the whole row
    RecordedFlag required;
    std::string min;            ///< as text: "10", "2024-01-31", "True"; empty for none
    std::string max;            ///< likewise
    std::string defaultValue;   ///< a value (Paradox, dBase 7) or an expression (Visual FoxPro)
    std::string picture;        ///< Paradox picture; Visual FoxPro input mask
    std::string lookupTable;    ///< Paradox: the table whose first field holds the allowed values
    std::string ruleExpression; ///< Visual FoxPro validation rule, dBase 7 constraint
    std::string message;        ///< the text shown when the rule fails
    std::string source;         ///< the file it was read from
};

/// What a referential rule does to the other table's rows.
enum class ReferentialAction : std::uint8_t
{
    NotRecorded,
    Cascade,
    Restrict, ///< Paradox "prohibit", Visual FoxPro "R"
    Ignore,
};

/// Where a declared relation comes from.
enum class RelationKind : std::uint8_t
{
    ReferentialIntegrity, ///< Paradox .VAL
    TableLookup,          ///< Paradox .VAL: values must exist in the first field of a table
    PersistentRelation,   ///< Visual FoxPro database container
};

/// A relation this table's companion files declare, with this table on one of its sides.
struct DeclaredRelation
{
    RelationKind kind = RelationKind::ReferentialIntegrity;
    std::string name; ///< the rule's or relation's own name, where it has one
    /// Tables as the files name them: Paradox file stems ("primary"), Visual FoxPro long
    /// names ("OrderDetails").
    std::string parentTable;
    std::string childTable;
    /// The tables' files in the folder, where they were found; empty when not.
    std::string parentFile;
    std::string childFile;
    /// Each table's own header names; empty where they could not be read (a note says why).
    std::vector<std::string> parentFields;
    std::vector<std::string> childFields;
    std::string parentTag; ///< Visual FoxPro: the tags the relation joins
    std::string childTag;
    ReferentialAction updateRule = ReferentialAction::NotRecorded;
    ReferentialAction deleteRule = ReferentialAction::NotRecorded;
    ReferentialAction insertRule = ReferentialAction::NotRecorded;
    /// The delete rule is not stored but follows from the format (Paradox never cascades a
    /// delete): shown, and said to be inferred.
    bool deleteRuleInferred = false;
    bool thisTableIsParent = false; ///< which side the table the record belongs to is on
    std::string source;             ///< the file it was read from
};

/// A property the table keeps for one of its fields beside the header.
struct FieldProperty
{
    std::string name; ///< dBase 7 custom property name: "STATUSMESSAGE"
    std::string value;
};

/// The descriptions a database container or a dBase 7 header keeps for one field.
struct FieldDescription
{
    std::string field;    ///< the table's own header name
    std::string longName; ///< only where it differs from the header name other than by case
    std::string comment;  ///< Visual FoxPro comment, dBase 7 STATUSMESSAGE
    std::string caption;
    std::string defaultValue;
    std::string inputMask;
    std::string format;
    std::vector<FieldProperty> properties; ///< dBase 7 custom properties, as stored
};

/// Everything the companion files of one table say about it.
struct TableKeys
{
    std::vector<IndexDefinition> indexes;
    std::vector<std::string> primaryKey; ///< the key's fields in order; empty for none
    std::string primaryKeySource;        ///< the file that names the primary key
    std::vector<FieldRule> rules;
    std::vector<DeclaredRelation> relations;
    std::string tableLongName; ///< Visual FoxPro: the table's name in its database
    std::string tableComment;
    std::vector<FieldDescription> fields; ///< only fields with something to say
    /// The companion files read, as found in the folder, in the order they were read.
    std::vector<std::string> filesRead;
    /// What could not be read or should be pointed out, each one plain sentence naming the
    /// file and, where it matters, the offset: "C.VAL: the file is out of date ...".
    std::vector<std::string> notes;
};

/// "cascade", "restrict", "ignore", "not recorded".
const char* referentialActionText(ReferentialAction action);

} // namespace tabledoc::data

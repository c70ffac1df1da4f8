/*
 * Works out which of a run's tables refer to which. relationTableOf reduces a page to the names,
 * fields and keys the search needs, RelationFinder::add stores the result, and relations() goes
 * over everything stored: first the declared relations, then, unless switched off, those a
 * single-field key implies. The first pass records the table pairs and child fields it has covered
 * and the second leaves these alone, so the order of the passes matters. A table is known by its
 * index in the finder's list, and one added after relations() ran is not in that result.
 */
#include "Relations.h"

#include "Ascii.h"

#include <algorithm>
#include <set>
#include <utility>

namespace tabledoc::doc {

namespace {

std::string upperText(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = system::upperAscii(c);
    return result;
}

bool sameName(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return system::upperAscii(x) == system::upperAscii(y);
           });
}

// A path as the lookups compare it: "/" for "\", no "./", no doubled "/", upper case.
std::string pathKey(std::string_view path)
{
    std::string key;
    key.reserve(path.size());
    for (const char c : path) {
        // The separator is unified before the test for doubling, so a mixed "\/" shrinks to one
        // "/" as well.
        const char d = c == '\\' ? '/' : system::upperAscii(c);
        if (d == '/' && !key.empty() && key.back() == '/')
            continue;
        key += d;
    }
    while (key.starts_with("./"))
        key.erase(0, 2);
    // Erasing two of the three characters leaves one slash: "DATA/./A.DB" becomes "DATA/A.DB". A
    // ".." step is not resolved, so two paths that differ by one do not match.
    for (std::size_t at = key.find("/./"); at != std::string::npos; at = key.find("/./"))
        key.erase(at, 2);
    return key;
}

void addUnique(std::vector<std::string>& names, const std::string& name)
{
    // The first spelling stays. relations() counts the entries per key, so a field listed twice
    // for one table would look like two tables.
    if (std::none_of(names.begin(), names.end(),
                     [&name](const std::string& n) { return sameName(n, name); }))
        names.push_back(name);
}

const RelationTable::Field* fieldNamed(const RelationTable& table, std::string_view name)
{
    for (const RelationTable::Field& field : table.fields)
        if (sameName(field.name, name))
            return &field;
    return nullptr;
}

// The key under which the implied pass matches fields. CustNo with type 1, size 4 and no decimals
// gives "CUSTNO", a NUL and "1:4:0", so the decimals have to agree too.
std::string fieldKey(std::string_view name, const RelationTable::Field& field)
{
    return upperText(name) + '\0' + std::to_string(field.type) + ':' + std::to_string(field.size) +
           ':' + std::to_string(field.decimals);
}

// Part of the key that finds repeated declarations. The order of the fields counts: A, B gives
// "A,B," and B, A gives "B,A,".
std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += upperText(name) + ',';
    return text;
}

} // namespace

// The separator stays on the end, so a file name can be appended directly: "data/orders.db" gives
// "data/".
std::string folderOfName(std::string_view name)
{
    const std::size_t slash = name.find_last_of("/\\");
    return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
}

std::string_view relationKindText(data::RelationKind kind)
{
    // ReferentialIntegrity leaves the switch for the last return, which also answers for a value
    // outside the listed ones.
    switch (kind) {
    case data::RelationKind::ReferentialIntegrity:
        break;
    case data::RelationKind::TableLookup:
        return "table lookup";
    case data::RelationKind::PersistentRelation:
        return "persistent relation";
    }
    return "referential integrity";
}

RelationTable relationTableOf(const Page& page, std::string_view location)
{
    RelationTable table;
    table.name = page.path;
    table.location = location.empty() ? page.path : std::string(location);
    // The facts' fields are preferred; the page's own rows serve only when there are no facts or
    // these list no fields. Fields numbered 0 are left out.
    if (page.facts && !page.facts->fields.empty()) {
        for (const data::FieldFacts& field : page.facts->fields)
            if (field.number != 0)
                table.fields.push_back({field.name, field.logicalType, field.size, field.decimals});
    } else {
        // Decimals below zero become 0, since the unsigned target would turn -1 into 65535.
        for (const PageField& field : page.fields)
            table.fields.push_back(
                {field.name, field.type, field.size,
                 static_cast<std::uint16_t>(field.decimals < 0 ? 0 : field.decimals)});
    }
    if (!page.facts)
        return table;
    const data::TableKeys& keys = page.facts->keys;
    table.longName = keys.tableLongName;
    table.primaryKey = keys.primaryKey;
    // A key of several fields makes only their combination unique, so none of its fields is listed
    // alone.
    if (keys.primaryKey.size() == 1)
        addUnique(table.uniqueFields, keys.primaryKey.front());
    for (const data::IndexDefinition& index : keys.indexes) {
        // An index whose uniqueness is not known counts as not unique.
        const bool unique =
            index.primary || index.unique.value_or(false) || index.candidate.value_or(false);
        // A filtered index makes only some rows unique.
        if (unique && index.filter.empty() && index.fieldsOnly && index.fields.size() == 1)
            addUnique(table.uniqueFields, index.fields.front());
    }
    table.declared = keys.relations;
    return table;
}

void RelationFinder::add(RelationTable table)
{
    m_tables.push_back(std::move(table));
}

std::vector<Relation> RelationFinder::relations() const
{
    std::unordered_map<std::string, std::size_t> byLocation;
    // emplace keeps the first entry, so when two tables share a location, relations resolve to the
    // one added first.
    for (std::size_t i = 0; i < m_tables.size(); ++i)
        byLocation.emplace(pathKey(m_tables[i].location), i);
    const auto find = [&](std::size_t from, const std::string& file) -> std::optional<std::size_t> {
        if (file.empty())
            return std::nullopt;
        // A declared file name is looked up beside the declaring table: "customer.db" named by
        // "C:\Data\orders.db" is sought as "C:/DATA/CUSTOMER.DB".
        const auto found = byLocation.find(pathKey(folderOfName(m_tables[from].location) + file));
        if (found == byLocation.end())
            return std::nullopt;
        return found->second;
    };

    std::vector<Relation> relations;
    std::set<std::string> seen;
    std::set<std::pair<std::size_t, std::size_t>> declaredPairs;
    std::set<std::pair<std::size_t, std::string>> declaredChildFields;
    for (std::size_t i = 0; i < m_tables.size(); ++i) {
        const RelationTable& table = m_tables[i];
        for (const data::DeclaredRelation& declared : table.declared) {
            Relation relation;
            relation.declaredKind = declared.kind;
            relation.name = declared.name;
            // The declaring table is one side by its own index; only the other side has to be
            // looked up, and it stays empty when that table is not in the run.
            relation.parent =
                declared.thisTableIsParent ? std::optional(i) : find(i, declared.parentFile);
            relation.child =
                declared.thisTableIsParent ? find(i, declared.childFile) : std::optional(i);
            const auto nameOf = [&](const std::optional<std::size_t>& side, const std::string& file,
                                    const std::string& declaredName) {
                if (side)
                    return m_tables[*side].name;
                // A side not among the tables is named by its file in the declaring table's
                // folder, or by the declared table name when no file is given.
                return file.empty() ? declaredName : folderOfName(table.name) + file;
            };
            relation.parentTable =
                nameOf(relation.parent, declared.parentFile, declared.parentTable);
            relation.childTable = nameOf(relation.child, declared.childFile, declared.childTable);
            relation.parentFields = declared.parentFields;
            relation.childFields = declared.childFields;
            relation.updateRule = declared.updateRule;
            relation.deleteRule = declared.deleteRule;
            relation.deleteRuleInferred = declared.deleteRuleInferred;
            relation.source = declared.source.empty() ? std::string()
                                                      : folderOfName(table.name) + declared.source;
            // Both its tables may name it: it counts once.
            const auto side = [](const std::optional<std::size_t>& at, const std::string& name) {
                // The "?" keeps a side known only by name apart from an index, so a table called
                // "3" is not taken for the table at index 3.
                return at ? std::to_string(*at) : "?" + upperText(name);
            };
            const std::string key = std::to_string(static_cast<int>(declared.kind)) + '|' +
                                    side(relation.parent, relation.parentTable) + '|' +
                                    side(relation.child, relation.childTable) + '|' +
                                    joined(relation.parentFields) + '|' +
                                    joined(relation.childFields) + '|' + upperText(declared.name);
            // The first declaration met is kept, with its rules and source; a later one with the
            // same key is dropped whole.
            if (!seen.insert(key).second)
                continue;
            // Stored child first, the order in which the implied pass asks.
            if (relation.parent && relation.child)
                declaredPairs.emplace(*relation.child, *relation.parent);
            if (relation.child)
                for (const std::string& field : relation.childFields)
                    declaredChildFields.emplace(*relation.child, upperText(field));
            relations.push_back(std::move(relation));
        }
    }
    if (!m_implied)
        return relations;

    // The tables each single-field key makes a row of, by the key's name, type and size.
    std::unordered_map<std::string, std::vector<std::pair<std::size_t, std::string>>> keyed;
    for (std::size_t i = 0; i < m_tables.size(); ++i)
        for (const std::string& name : m_tables[i].uniqueFields)
            if (const RelationTable::Field* field = fieldNamed(m_tables[i], name))
                keyed[fieldKey(field->name, *field)].emplace_back(i, field->name);
    if (keyed.empty())
        return relations;
    for (std::size_t child = 0; child < m_tables.size(); ++child) {
        const RelationTable& table = m_tables[child];
        for (const RelationTable::Field& field : table.fields) {
            // A table's own whole key names its rows, not another table's.
            if (table.primaryKey.size() == 1 && sameName(table.primaryKey.front(), field.name))
                continue;
            const auto found = keyed.find(fieldKey(field.name, field));
            if (found == keyed.end())
                continue;
            if (declaredChildFields.count({child, upperText(field.name)}) != 0)
                continue;
            // A field that would refer to several tables' keys refers to none of them clearly.
            std::size_t others = 0;
            // The child's own entry is not counted: it may hold a unique index on the very field
            // that refers to another table.
            for (const auto& candidate : found->second)
                others += candidate.first != child ? 1 : 0;
            if (others != 1)
                continue;
            // One entry besides the child's is left here, so at most one relation is added for the
            // field.
            for (const auto& [parent, parentField] : found->second) {
                if (parent == child || declaredPairs.count({child, parent}) != 0)
                    continue;
                // The rules stay at NotRecorded and the source stays empty, as nothing was
                // declared.
                Relation relation;
                relation.implied = true;
                relation.parent = parent;
                relation.child = child;
                relation.parentTable = m_tables[parent].name;
                relation.childTable = table.name;
                relation.parentFields = {parentField};
                relation.childFields = {field.name};
                relations.push_back(std::move(relation));
            }
        }
    }
    return relations;
}

std::vector<const Relation*> relationsOf(const std::vector<Relation>& relations, std::size_t index)
{
    std::vector<const Relation*> found;
    // The pointers lead into the caller's vector, which must outlive them and not be changed
    // meanwhile. An empty side equals no index, and a table related to itself is found once.
    for (const Relation& relation : relations)
        if (relation.parent == index || relation.child == index)
            found.push_back(&relation);
    return found;
}

} // namespace tabledoc::doc

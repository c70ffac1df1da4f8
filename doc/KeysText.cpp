/*
 * Puts a table's keys, indexes, rules and relations into short plain phrases. Nothing is escaped
 * here, so each output must escape the text for its own format. A value that is not recorded
 * becomes an empty text, and the functions build on that: ruleParts and relationLine leave out the
 * parts that come back empty. Field names are matched without regard to ASCII case.
 */
#include "KeysText.h"

#include "Ascii.h"

#include <algorithm>

namespace tabledoc::doc {

namespace {

// The sizes must be compared first: std::equal is given no end for b and would read past a shorter
// one.
bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return system::upperAscii(x) == system::upperAscii(y);
           });
}

bool names(const std::vector<std::string>& fields, std::string_view field)
{
    return std::any_of(fields.begin(), fields.end(),
                       [field](const std::string& name) { return sameName(name, field); });
}

} // namespace

// The views point at string literals, so they stay valid for as long as a caller keeps them.
std::string_view flagText(const data::RecordedFlag& flag)
{
    if (!flag)
        return {};
    return *flag ? "yes" : "no";
}

std::string ruleText(data::ReferentialAction action, bool inferred)
{
    // Tested before the note is added, so an unrecorded action stays empty whatever inferred says.
    if (action == data::ReferentialAction::NotRecorded)
        return {};
    std::string text = data::referentialActionText(action);
    if (inferred)
        text += " (no rule stored: Paradox never cascades a delete)";
    return text;
}

// Stored descriptions of fields do not count: a table that has only those has no keys.
bool hasKeys(const data::TableKeys& keys)
{
    return !keys.indexes.empty() || !keys.primaryKey.empty() || !keys.rules.empty() ||
           !keys.relations.empty();
}

// Gathers the marks in the fixed order PK, UQ, IX, FK. With a unique index on CODE alone and a
// plain one on CODE and NAME, CODE gets UQ IX and NAME gets IX.
std::string keyMarks(const data::TableKeys& keys, std::string_view field)
{
    std::vector<std::string_view> marks;
    if (names(keys.primaryKey, field))
        marks.push_back("PK");
    bool unique = false;
    bool indexed = false;
    for (const data::IndexDefinition& index : keys.indexes) {
        if (!names(index.fields, field))
            continue;
        // A filtered index is unique only among the rows it holds, and one over several fields
        // only for their combination, so both count as IX. An unrecorded flag counts as no. A
        // primary index adds neither mark, since PK comes from the primary key list.
        if (index.fields.size() == 1 && index.filter.empty() &&
            (index.unique.value_or(false) || index.candidate.value_or(false)) && !index.primary)
            unique = true;
        else if (!index.primary)
            indexed = true;
    }
    if (unique)
        marks.push_back("UQ");
    if (indexed)
        marks.push_back("IX");
    if (std::any_of(keys.relations.begin(), keys.relations.end(),
                    [field](const data::DeclaredRelation& relation) {
                        return !relation.thisTableIsParent && names(relation.childFields, field);
                    }))
        marks.push_back("FK");
    std::string text;
    for (const std::string_view mark : marks) {
        if (!text.empty())
            text += ' ';
        text += mark;
    }
    return text;
}

std::vector<std::pair<std::string_view, std::string>> ruleParts(const data::FieldRule& rule)
{
    std::vector<std::pair<std::string_view, std::string>> parts;
    // Tests whether the flag is recorded, not its value: a recorded false still gives a part, with
    // the text no.
    if (rule.required)
        parts.emplace_back("required", std::string(flagText(rule.required)));
    // Pointers put off copying a text until it is known not to be empty. The order of this list is
    // the order of the parts.
    const std::pair<std::string_view, const std::string*> texts[] = {
        {"minimum", &rule.min},
        {"maximum", &rule.max},
        {"default", &rule.defaultValue},
        {"picture", &rule.picture},
        {"lookup table", &rule.lookupTable},
        {"rule", &rule.ruleExpression},
        {"message", &rule.message},
    };
    for (const auto& [label, text] : texts)
        if (!text->empty())
            parts.emplace_back(label, *text);
    return parts;
}

// The first match wins. The pointer goes into keys, so it holds only while keys lives and its list
// is unchanged.
const data::FieldDescription* descriptionOf(const data::TableKeys& keys, std::string_view field)
{
    for (const data::FieldDescription& description : keys.fields)
        if (sameName(description.field, field))
            return &description;
    return nullptr;
}

// The long name is not used as a fallback.
std::string importedFieldText(const data::FieldDescription& description)
{
    return description.comment.empty() ? description.caption : description.comment;
}

std::string fieldList(const std::vector<std::string>& fields)
{
    std::string text;
    for (const std::string& field : fields) {
        if (!text.empty())
            text += ", ";
        text += field;
    }
    return text;
}

// Joins the referring side, the side referred to, the rules and the origin. With no update rule, a
// delete rule follows the semicolon directly, without a comma; with neither, the whole rules part
// is left out.
std::string relationLine(const Relation& relation)
{
    const auto side = [](const std::string& table, const std::vector<std::string>& fields,
                         bool found) {
        std::string text = table;
        if (!fields.empty())
            text += " (" + fieldList(fields) + ")";
        if (!found)
            text += " [not found]";
        return text;
    };
    std::string text = side(relation.childTable, relation.childFields, relation.childFound()) +
                       " refers to " +
                       side(relation.parentTable, relation.parentFields, relation.parentFound());
    std::string rules;
    if (const std::string update = ruleText(relation.updateRule); !update.empty())
        rules += "update " + update;
    if (const std::string del = ruleText(relation.deleteRule, relation.deleteRuleInferred);
        !del.empty())
        rules += (rules.empty() ? "" : ", ") + ("delete " + del);
    if (!rules.empty())
        text += "; " + rules;
    if (relation.implied)
        text += "; implied by the field's name, type and size, not declared";
    else
        text += "; " + std::string(relationKindText(relation.declaredKind)) +
                (relation.name.empty() ? "" : " " + relation.name) + " declared in " +
                relation.source;
    return text;
}

} // namespace tabledoc::doc

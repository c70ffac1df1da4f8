// The words every output uses for a table's keys, indexes, rules and relations, so that the
// site, Markdown, SQL and the window say the same of them.
#pragma once

#include "Page.h"
#include "Relations.h"
#include "TableKeys.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tabledoc::doc {

/// "yes", "no", or "" where the file does not record it.
std::string_view flagText(const data::RecordedFlag& flag);

/// "cascade", "restrict", "ignore"; "restrict (no rule stored: Paradox never cascades a
/// delete)" where the rule follows from the format; "" where none is recorded.
std::string ruleText(data::ReferentialAction action, bool inferred = false);

/// Whether the table's facts hold anything of its keys: indexes, a primary key, rules,
/// relations.
bool hasKeys(const data::TableKeys& keys);

/// The marks of a field in a field grid: "PK" (in the primary key), "UQ" (a unique or
/// candidate index's only field), "IX" (named by another index), "FK" (the referring side of
/// a declared relation); several joined by " ".
std::string keyMarks(const data::TableKeys& keys, std::string_view field);

/// The parts of a rule worth showing, each as a label and its text: "required", "minimum",
/// "maximum", "default", "picture", "lookup table", "rule", "message".
std::vector<std::pair<std::string_view, std::string>> ruleParts(const data::FieldRule& rule);

/// The descriptions the container (or a dBase 7 property) keeps for a field; nullptr if none.
const data::FieldDescription* descriptionOf(const data::TableKeys& keys, std::string_view field);

/// The text a field's description cell may be filled with: its comment, else its caption;
/// "" when there is neither.
std::string importedFieldText(const data::FieldDescription& description);

/// Field names joined by ", ".
std::string fieldList(const std::vector<std::string>& fields);

/// A relation in one line of plain words, from the side of the table named: "ORDERS.DB
/// (CUST_ID) refers to CUSTOMER.DB (CUST_ID); update cascade, delete restrict; declared by
/// ORDERS.VAL".
std::string relationLine(const Relation& relation);

} // namespace tabledoc::doc

// A table's keys, indexes, rules and relations in Markdown, under its fields, and the
// relations of many tables listed and drawn as a Mermaid diagram: what both Markdown outputs
// write.
#pragma once

#include "Page.h"
#include "Relations.h"

#include <string>
#include <vector>

namespace tabledoc::doc {

/// The Keys cell of each field of the page, in its order; empty when no field has a mark.
std::vector<std::string> markdownKeyCells(const Page& page);

/// The primary key, indexes and rules of the page's table, each a paragraph or a table
/// after a blank line; "" when its facts tell none.
std::string markdownKeys(const Page& page);

/// The relations given as a list, one line each.
std::string markdownRelationList(const std::vector<const Relation*>& relations);

/// A "## Relations" section: the relations listed, and drawn as one Mermaid diagram, else one
/// a folder, where a diagram stays small enough to be drawn; "" when there are none.
std::string markdownRelationsSection(const std::vector<RelationTable>& tables,
                                     const std::vector<Relation>& relations);

} // namespace tabledoc::doc

/*
 * Turns the relations between tables into diagram text, as a fenced Mermaid entity diagram or a
 * DOT graph, and trims a drawn SVG so that it can stand inside a page. Both writers first have
 * sidesOf gather the tables the relations touch, each under a key from sideKey, with the fields to
 * show. They then give each key an id that suits the output, write one node per key in the order
 * first met, and last one edge per relation, finding its ends again through sideKey. Field names
 * are compared without regard to ASCII case throughout, so the sets of marked fields hold
 * upper-case names and must be asked with upperText.
 */
#include "Diagrams.h"

#include "Ascii.h"
#include "Export.h"
#include "KeysText.h"
#include "Page.h"
#include "SafeMarkup.h"
#include "Utf8.h"

#include <algorithm>
#include <map>
#include <set>

namespace tabledoc::doc {

namespace {

bool sameName(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal is given no end for b and would read past a
    // shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return system::upperAscii(x) == system::upperAscii(y);
           });
}

// A word Mermaid takes as a name: letters, digits, "_" and "-", starting with a letter.
std::string mermaidWord(std::string_view text)
{
    std::string word;
    for (const char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-';
        // Works byte by byte, so a letter of two UTF-8 bytes becomes two underscores. "Order Date"
        // gives "Order_Date".
        word += plain ? c : '_';
    }
    // Covers the empty text too, which becomes "T_"; "2024" becomes "T_2024".
    if (word.empty() || !((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= 'a' && word[0] <= 'z')))
        word.insert(0, "T_");
    return word;
}

// The fields a table shows in a diagram: its primary key, then those its relations join on.
struct Shown
{
    std::vector<std::string> fields;
    std::set<std::string> keys;     // upper case
    std::set<std::string> refering; // upper case
};

std::string upperText(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = system::upperAscii(c);
    return result;
}

// Adds a field once, keeping the order and the spelling of its first showing: after "CustId", a
// later "CUSTID" changes nothing.
void show(Shown& shown, const std::string& field)
{
    if (std::none_of(shown.fields.begin(), shown.fields.end(),
                     [&field](const std::string& f) { return sameName(f, field); }))
        shown.fields.push_back(field);
}

// Each side of the relations, by its table's place or, for a table not documented, by name.
struct Sides
{
    std::vector<std::string> order; // the keys in the order first met
    std::map<std::string, Shown> shown;
    std::map<std::string, std::string> names;      // key -> table name as shown
    std::map<std::string, std::size_t> documented; // key -> index
};

std::string sideKey(const std::optional<std::size_t>& index, const std::string& name)
{
    // The "?" keeps the two kinds of key apart: the documented table at index 3 has key "3", while
    // an undocumented one named "3" has "?3".
    return index ? std::to_string(*index) : "?" + name;
}

// Collects the tables to draw and their fields. The indexes in focus and in the relations must be
// valid for tables, as they are used unchecked.
Sides sidesOf(const std::vector<RelationTable>& tables,
              const std::vector<const Relation*>& relations, std::optional<std::size_t> focus)
{
    Sides sides;
    const auto meet = [&](const std::optional<std::size_t>& index, const std::string& name) {
        const std::string key = sideKey(index, name);
        // emplace succeeds only at the first meeting of a key, so the name and primary key are
        // entered once, and the key fields stand before any that relations add.
        if (sides.shown.emplace(key, Shown{}).second) {
            sides.order.push_back(key);
            sides.names[key] = name;
            if (index) {
                sides.documented[key] = *index;
                for (const std::string& field : tables[*index].primaryKey) {
                    show(sides.shown[key], field);
                    sides.shown[key].keys.insert(upperText(field));
                }
            }
        }
        return key;
    };
    // Met before the relations, the focus table comes first in the order and is drawn even when no
    // relation touches it.
    if (focus)
        meet(focus, tables[*focus].name);
    for (const Relation* relation : relations) {
        const std::string parent = meet(relation->parent, relation->parentTable);
        const std::string child = meet(relation->child, relation->childTable);
        for (const std::string& field : relation->parentFields)
            show(sides.shown[parent], field);
        for (const std::string& field : relation->childFields) {
            show(sides.shown[child], field);
            // An implied relation still shows its child fields, but they get no FK mark.
            if (!relation->implied)
                sides.shown[child].refering.insert(upperText(field));
        }
    }
    return sides;
}

// Falls back to "field" for an undocumented table or a field its table does not list, so that a
// Mermaid attribute line always has a type word.
std::string typeOf(const std::vector<RelationTable>& tables, const Sides& sides,
                   const std::string& key, const std::string& field)
{
    const auto documented = sides.documented.find(key);
    if (documented == sides.documented.end())
        return "field";
    for (const RelationTable::Field& f : tables[documented->second].fields)
        if (sameName(f.name, field))
            return std::string(typeLabel(f.type));
    return "field";
}

// Text for DOT's HTML-like labels.
std::string dotHtml(std::string_view text)
{
    return escapeHtmlText(system::isValidUtf8(text) ? std::string(text)
                                                    : system::windows1252ToUtf8(text));
}

// Text for a DOT quoted string that is not read for escapes such as \N: quotes and
// backslashes left out, line ends as spaces.
std::string dotQuoted(std::string_view text)
{
    std::string quoted = "\"";
    const std::string utf8 =
        system::isValidUtf8(text) ? std::string(text) : system::windows1252ToUtf8(text);
    for (const char c : utf8) {
        if (c == '"' || c == '\\')
            quoted += '\'';
        else if (static_cast<unsigned char>(c) < 0x20)
            quoted += ' ';
        else
            quoted += c;
    }
    return quoted + "\"";
}

} // namespace

std::string mermaidDiagram(const std::vector<RelationTable>& tables,
                           const std::vector<const Relation*>& relations)
{
    if (relations.empty())
        return {};
    const Sides sides = sidesOf(tables, relations, std::nullopt);
    std::map<std::string, std::string> ids;
    std::set<std::string> taken;
    for (const std::string& key : sides.order) {
        const std::string base = mermaidWord(fileNameOf(sides.names.at(key)));
        std::string id = base;
        // The insert both tests and reserves the id. Two paths may end in the same file name, and
        // ids differing only in case count as equal: "Orders" then "ORDERS" give "Orders" and
        // "ORDERS_2".
        for (unsigned n = 2; !taken.insert(upperText(id)).second; ++n)
            id = base + "_" + std::to_string(n);
        ids[key] = id;
    }
    std::string text = "```mermaid\nerDiagram\n";
    for (const std::string& key : sides.order) {
        const Shown& shown = sides.shown.at(key);
        // A table without fields gets no block; the relation lines below still name it by its id.
        if (shown.fields.empty())
            continue;
        text += "    " + ids[key] + " {\n";
        for (const std::string& field : shown.fields) {
            text += "        " + mermaidWord(typeOf(tables, sides, key, field)) + " " +
                    mermaidWord(field);
            const bool primary = shown.keys.count(upperText(field)) != 0;
            const bool foreign = shown.refering.count(upperText(field)) != 0;
            if (primary && foreign)
                text += " PK, FK";
            else if (primary)
                text += " PK";
            else if (foreign)
                text += " FK";
            text += "\n";
        }
        text += "    }\n";
    }
    for (const Relation* relation : relations) {
        std::string label = fieldList(relation->childFields);
        if (relation->implied)
            label = "implied: " + label;
        // The label stands between double quotes on one line, so a quote or a line end inside it
        // would break the statement.
        for (char& c : label)
            if (c == '"' || static_cast<unsigned char>(c) < 0x20)
                c = '\'';
        // The parent stands on the left: one parent row to zero or more child rows, with a dotted
        // line when the relation is implied.
        text += "    " + ids[sideKey(relation->parent, relation->parentTable)] +
                (relation->implied ? " ||..o{ " : " ||--o{ ") +
                ids[sideKey(relation->child, relation->childTable)] + " : \"" + label + "\"\n";
    }
    text += "```\n";
    // Too long a diagram is given up whole, since a cut one would lose its closing fence; the
    // caller gets an empty text, as for no relations.
    if (text.size() > MaxMermaidBytes)
        return {};
    return text;
}

std::string dotGraph(const std::vector<RelationTable>& tables,
                     const std::vector<const Relation*>& relations, const GraphLinks& links)
{
    const Sides sides = sidesOf(tables, relations, links.focus);
    std::map<std::string, std::string> ids;
    // links.name goes in unquoted, so it must be a name DOT accepts as it stands.
    std::string text =
        "digraph " + links.name +
        " {\n"
        "  graph [rankdir=LR, bgcolor=\"transparent\", fontname=\"Helvetica,Arial,sans-serif\"];\n"
        "  node [shape=plaintext, fontname=\"Helvetica,Arial,sans-serif\", fontsize=10];\n"
        "  edge [fontname=\"Helvetica,Arial,sans-serif\", fontsize=9, color=\"#44546a\"];\n";
    for (const std::string& key : sides.order) {
        // Numbered by the ids given so far, "t0", "t1" and on, so table names need no cleaning or
        // check for duplicates here.
        const std::string id = "t" + std::to_string(ids.size());
        ids[key] = id;
        const auto documented = sides.documented.find(key);
        const bool found = documented != sides.documented.end();
        // An empty links.focus equals no index, so then no table is highlighted.
        const bool focus = found && links.focus == documented->second;
        const std::string& name = sides.names.at(key);
        const char* head = focus ? "#b7cde6" : found ? "#e3ebf4" : "#eeeeee";
        text += "  " + id +
                " [label=<<TABLE BORDER=\"0\" CELLBORDER=\"1\" CELLSPACING=\"0\" "
                "CELLPADDING=\"3\" COLOR=\"" +
                std::string(found ? "#44546a" : "#999999") + "\"><TR><TD BGCOLOR=\"" + head +
                "\"><B>" + dotHtml(fileNameOf(name)) + "</B>" +
                (found ? "" : " <I>(not documented)</I>") + "</TD></TR>";
        const Shown& shown = sides.shown.at(key);
        for (const std::string& field : shown.fields) {
            std::string marks;
            if (shown.keys.count(upperText(field)) != 0)
                marks += "PK";
            if (shown.refering.count(upperText(field)) != 0)
                marks += marks.empty() ? "FK" : " FK";
            text += "<TR><TD ALIGN=\"LEFT\">" + dotHtml(field) +
                    (marks.empty() ? "" : " <I>" + marks + "</I>") + "</TD></TR>";
        }
        text += "</TABLE>>, tooltip=" + dotQuoted(name);
        // The focus table gets no link, and neither does a table for which hrefOf returns an empty
        // text.
        if (found && links.hrefOf && !focus) {
            const std::string href = links.hrefOf(documented->second);
            if (!href.empty())
                text += ", URL=" + dotQuoted(href);
        }
        text += "];\n";
    }
    for (const Relation* relation : relations) {
        std::string label = fieldList(relation->childFields);
        if (relation->implied)
            label += " (implied)";
        // The arrow runs from child to parent, the reverse of the order in the Mermaid lines.
        text += "  " + ids[sideKey(relation->child, relation->childTable)] + " -> " +
                ids[sideKey(relation->parent, relation->parentTable)] + " [label=<" +
                dotHtml(label) + ">" + (relation->implied ? ", style=dashed" : "") + "];\n";
    }
    text += "}\n";
    return text;
}

std::string inlineSvg(std::string_view svg)
{
    // Whatever precedes the root element, such as an XML declaration or doctype, has no place
    // inside a page and is dropped.
    const std::size_t start = svg.find("<svg");
    if (start == std::string_view::npos)
        return {};
    std::string text;
    text.reserve(svg.size() - start);
    std::string_view rest = svg.substr(start);
    while (!rest.empty()) {
        const std::size_t comment = rest.find("<!--");
        if (comment == std::string_view::npos) {
            text += rest;
            break;
        }
        text += rest.substr(0, comment);
        // The search starts past the four characters of the opening mark, so its own dashes cannot
        // count towards the end. A comment never closed drops the rest of the text.
        const std::size_t end = rest.find("-->", comment + 4);
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 3);
    }
    // Several diagrams may stand on one page: their own ids would meet.
    for (std::size_t at = text.find(" id=\""); at != std::string::npos;
         at = text.find(" id=\"", at)) {
        // The pattern is five characters long, so at + 5 is where the value starts. Its leading
        // space goes too: <g id="a" class="b"> becomes <g class="b">, and the search resumes at
        // the same place.
        const std::size_t end = text.find('"', at + 5);
        if (end == std::string::npos)
            break;
        text.erase(at, end + 1 - at);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace tabledoc::doc

/*
 * Writes tables and failures as Markdown sections, one heading each, followed by one section on
 * the relations. For a table, the facts line comes first, then the notes, the field grid and the
 * keys; each page is also given to the relation finder, so end must come after the last table.
 * Wording comes from the KeysText functions, and the escaping for each place in the Markdown is
 * added here. A page without facts still gets its heading, a short facts line and its grid.
 */
#include "MarkdownOutput.h"

#include "Diagrams.h"
#include "Export.h"
#include "KeysText.h"
#include "MarkdownKeys.h"
#include "OutputText.h"
#include "SafeMarkup.h"

#include <map>
#include <ostream>

namespace tabledoc::doc {

namespace {

// Writes by length, so an empty text writes nothing and no terminating NUL is needed.
void put(std::ostream& out, std::string_view text)
{
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string md(std::string_view text, MarkdownPlace place = MarkdownPlace::Inline)
{
    return markdownText(text, place);
}

std::string cell(std::string_view text)
{
    return markdownText(text, MarkdownPlace::Cell);
}

// Turns the empty text of an unset flag into words, so that a blank cell is not mistaken for a no.
std::string cellFlag(const data::RecordedFlag& flag)
{
    const std::string_view text = flagText(flag);
    return text.empty() ? std::string("not recorded") : std::string(text);
}

} // namespace

// The cells run parallel to the page's fields, one for each row, so that the grid can index them
// by row. The list is either that long or empty, never partly filled.
std::vector<std::string> markdownKeyCells(const Page& page)
{
    std::vector<std::string> cells;
    if (!page.facts)
        return cells;
    bool any = false;
    for (const PageField& field : page.fields) {
        const data::FieldFacts* facts = fieldFactsOf(page, field);
        std::string marks = keyMarks(page.facts->keys, field.name);
        // The key flag of the field's facts stands in where the named keys, indexes and relations
        // give no mark at all.
        if (marks.empty() && facts && facts->key)
            marks = "PK";
        // Must come before the move below, which leaves marks without a dependable value.
        any = any || !marks.empty();
        cells.push_back(std::move(marks));
    }
    // An empty list tells the caller to leave out the whole Keys column.
    if (!any)
        cells.clear();
    return cells;
}

// Each part starts with a line break of its own, which makes a blank line after text that ends in
// one; Markdown needs it to tell a new paragraph or table from the rows above.
std::string markdownKeys(const Page& page)
{
    if (!page.facts)
        return {};
    const data::TableKeys& keys = page.facts->keys;
    std::string text;
    if (!keys.primaryKey.empty()) {
        text += "\n**Primary key:** " + md(fieldList(keys.primaryKey));
        if (!keys.primaryKeySource.empty())
            text += " (" + md(keys.primaryKeySource) + ")";
        text += "\n";
    }
    if (!keys.indexes.empty()) {
        text += "\n**Indexes**\n\n| File | Tag | Expression | Filter | Unique | Descending | "
                "Candidate | Fields |\n|---|---|---|---|---|---|---|---|\n";
        // For a primary index the Unique column says primary key in place of the flag. The cells
        // must stay in step with the eight headings above.
        for (const data::IndexDefinition& index : keys.indexes)
            text += "| " + cell(index.file) + " | " + cell(index.tag) + " | " +
                    cell(index.expression) + " | " + cell(index.filter) + " | " +
                    (index.primary ? std::string("primary key") : cellFlag(index.unique)) + " | " +
                    cellFlag(index.descending) + " | " + cellFlag(index.candidate) + " | " +
                    cell(fieldList(index.fields)) + " |\n";
    }
    if (!keys.rules.empty()) {
        text += "\n**Rules**\n\n| Field | Rule |\n|---|---|\n";
        for (const data::FieldRule& rule : keys.rules) {
            std::string parts;
            // The parts are joined as plain text and escaped once as a whole below; escaping each
            // value here as well would do it twice. A required field with a minimum of 0 reads:
            // required: yes; minimum: 0.
            for (const auto& [label, value] : ruleParts(rule))
                parts += (parts.empty() ? "" : "; ") + std::string(label) + ": " + value;
            text += "| " + (rule.field.empty() ? std::string("(each row)") : cell(rule.field)) +
                    " | " + cell(parts) + " |\n";
        }
    }
    return text;
}

// The line is plain text, so it is escaped here, for the start of a list item.
std::string markdownRelationList(const std::vector<const Relation*>& relations)
{
    std::string text;
    for (const Relation* relation : relations)
        text += "- " + md(relationLine(*relation), MarkdownPlace::Block) + "\n";
    return text;
}

// Lists the relations first, so that none is lost when a diagram is left out. An empty result of
// mermaidDiagram means that it drew nothing, and the work is then split by folder.
std::string markdownRelationsSection(const std::vector<RelationTable>& tables,
                                     const std::vector<Relation>& relations)
{
    if (relations.empty())
        return {};
    // Pointers into relations, which must not change while they are in use; the folder groups
    // below share them.
    std::vector<const Relation*> all;
    for (const Relation& relation : relations)
        all.push_back(&relation);
    std::string text = "\n## Relations\n\n" + markdownRelationList(all);
    std::string diagram = mermaidDiagram(tables, all);
    if (!diagram.empty())
        return text + "\n" + diagram;
    // One diagram a folder, each relation under the folder of the table that refers.
    std::map<std::string, std::vector<const Relation*>> byFolder;
    // Each relation lands in one group only, even when the table it refers to lies in another
    // folder. The map sorts the folders by name, so tables without a folder come first, under the
    // heading Tables.
    for (const Relation* relation : all)
        byFolder[folderOfName(relation->childTable)].push_back(relation);
    for (const auto& [folder, inFolder] : byFolder) {
        text += "\n### " +
                md(folder.empty() ? std::string("Tables") : folder, MarkdownPlace::Heading) +
                "\n\n";
        diagram = mermaidDiagram(tables, inFolder);
        text += diagram.empty() ? "*Too many relations to draw here; they are listed above.*\n"
                                : diagram;
    }
    return text;
}

// Builds the line of name and value pairs joined by semicolons. Without facts it holds only the
// field count and the record size, both taken from the page: fields: 3; record size: 40 bytes.
std::string markdownFactsLine(const Page& page)
{
    std::string line;
    // Drops a pair whose value is empty, so callers can pass a text without testing it. Only the
    // value is escaped; the names are fixed words.
    const auto add = [&line](std::string_view name, const std::string& value) {
        if (value.empty())
            return;
        if (!line.empty())
            line += "; ";
        line += name;
        line += ": ";
        line += markdownText(value, MarkdownPlace::Inline);
    };
    // The engine names the format of every table it reads: without it, nothing was told.
    const data::TableFacts* facts =
        page.facts && !page.facts->format.empty() ? &*page.facts : nullptr;
    if (facts) {
        // The version takes the place of the format where there is one; the two are not shown
        // together.
        add("format", facts->version.empty() ? facts->format : facts->version);
        add("records", std::to_string(facts->recordCount));
    }
    add("fields", std::to_string(page.fields.size()));
    add("record size", std::to_string(recordSize(page)) + " bytes");
    // The values below are read through facts, so this return must stay ahead of them.
    if (!facts)
        return line;
    add("code page", codePageText(*facts));
    if (facts->lastUpdate)
        add("last update", dateText(*facts->lastUpdate));
    // Named only when the table should have such a file, so that a missing one is noticed and a
    // table without one says nothing.
    if (facts->memo.expected)
        add("memo file", facts->memo.name + (facts->memo.present ? "" : " (missing)"));
    if (facts->index.expected)
        add("index", facts->index.name + (facts->index.present ? "" : " (missing)"));
    if (facts->keyed)
        add("key fields", std::to_string(facts->keyFields));
    if (facts->isProtected)
        add("protected", "yes");
    if (facts->encrypted)
        add("encrypted", "yes");
    return line;
}

// Builds the whole section in a string and writes it at once, then keeps the page's relations for
// end.
void MarkdownOutput::table(const Page& page)
{
    std::string text;
    text.reserve(400 + 80 * page.fields.size());
    // Shared with failure: each section but the first starts with a blank line, whichever kind
    // came before it.
    if (!m_first)
        text += '\n';
    m_first = false;
    text += "## ";
    text += markdownText(page.path, MarkdownPlace::Heading);
    text += "\n\n";
    text += markdownFactsLine(page);
    text += "\n\n";
    // Depends on the facts alone, not on a format being named, so notes can appear even under the
    // short facts line.
    if (page.facts)
        for (const std::string& note : page.facts->notes) {
            text += "- ";
            text += markdownText(note, MarkdownPlace::Block);
            text += '\n';
        }
    // The blank line ends the list; without it the grid's header would run on into the last note.
    if (page.facts && !page.facts->notes.empty())
        text += '\n';
    // Decides between two headers. The Keys column must be in the header, the rule line and each
    // row, or left out of all three.
    const std::vector<std::string> keys = markdownKeyCells(page);
    if (keys.empty())
        text +=
            "| Order | Field name | Data type | Size | Decimals | Native type | Description |\n"
            "|------:|------------|-----------|-----:|---------:|-------------|-------------|\n";
    else
        text += "| Order | Field name | Keys | Data type | Size | Decimals | Native type | "
                "Description |\n"
                "|------:|------------|------|-----------|-----:|---------:|-------------|"
                "-------------|\n";
    for (std::size_t row = 0; row < page.fields.size(); ++row) {
        const PageField& field = page.fields[row];
        const data::FieldFacts* facts = fieldFactsOf(page, field);
        text += "| ";
        text += std::to_string(field.number);
        text += " | ";
        text += markdownText(field.name, MarkdownPlace::Cell);
        text += " | ";
        if (!keys.empty()) {
            // The list has one entry for each field when it is not empty, so row is in range. The
            // marks are fixed letters and spaces and need no escaping.
            text += keys[row];
            text += " | ";
        }
        text += typeLabel(field.type);
        text += " | ";
        text += std::to_string(shownSize(field));
        text += " | ";
        text += std::to_string(field.decimals);
        text += " | ";
        // Without facts for the field the cell stays blank, but its separators are still written,
        // to keep the columns in place.
        if (facts)
            text += markdownText(facts->nativeType, MarkdownPlace::Cell);
        text += " | ";
        // The description may carry markup, so it goes through safeMarkdown and not through
        // markdownText like the other texts.
        text += safeMarkdown(field.description, MarkdownPlace::Cell);
        text += " |\n";
    }
    text += markdownKeys(page);
    put(m_out, text);
    m_relations.add(page);
}

// Relations join tables, so they can be written only after all tables were added. With none, the
// section is empty and nothing is written.
void MarkdownOutput::end()
{
    put(m_out, markdownRelationsSection(m_relations.tables(), m_relations.relations()));
}

// Takes a section of its own among the tables, but adds nothing to the relations.
void MarkdownOutput::failure(const Failure& failure)
{
    std::string text;
    if (!m_first)
        text += '\n';
    m_first = false;
    text += "## ";
    text += markdownText(failure.path, MarkdownPlace::Heading);
    text += "\n\nNot documented: ";
    text += markdownText(failure.reason, MarkdownPlace::Inline);
    text += '\n';
    put(m_out, text);
}

} // namespace tabledoc::doc

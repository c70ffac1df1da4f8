#include "MarkdownOutput.h"

#include "OutputText.h"

#include <ostream>

namespace tabledoc::doc {

namespace {

// Every ASCII punctuation character that starts or ends markup somewhere in GitHub's
// Markdown, autolinks and math included; each may be escaped with a backslash anywhere.
constexpr std::string_view MarkupCharacters = "\\`*_{}[]()<>#+-.!|~&:@$";

void put(std::ostream& out, std::string_view text)
{
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string factsLine(const Page& page)
{
    std::string line;
    const auto add = [&line](std::string_view name, const std::string& value) {
        if (value.empty())
            return;
        if (!line.empty())
            line += "; ";
        line += name;
        line += ": ";
        line += escapeMarkdown(value);
    };
    // The engine names the format of every table it reads: without it, nothing was told.
    const data::TableFacts* facts =
        page.facts && !page.facts->format.empty() ? &*page.facts : nullptr;
    if (facts) {
        add("format", facts->version.empty() ? facts->format : facts->version);
        add("records", std::to_string(facts->recordCount));
    }
    add("fields", std::to_string(page.fields.size()));
    add("record size", std::to_string(recordSize(page)) + " bytes");
    if (!facts)
        return line;
    add("code page", codePageText(*facts));
    if (facts->lastUpdate)
        add("last update", dateText(*facts->lastUpdate));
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

} // namespace

std::string escapeMarkdown(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 4);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            // A line end would end the cell or the heading; no control character shows.
            escaped += "\xEF\xBF\xBD";
            continue;
        }
        if (MarkupCharacters.find(c) != std::string_view::npos)
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

void MarkdownOutput::table(const Page& page)
{
    std::string text;
    text.reserve(400 + 80 * page.fields.size());
    if (!m_first)
        text += '\n';
    m_first = false;
    text += "## ";
    text += escapeMarkdown(page.path);
    text += "\n\n";
    text += factsLine(page);
    text += "\n\n";
    if (page.facts)
        for (const std::string& note : page.facts->notes) {
            text += "- ";
            text += escapeMarkdown(note);
            text += '\n';
        }
    if (page.facts && !page.facts->notes.empty())
        text += '\n';
    text += "| Order | Field name | Data type | Size | Decimals | Native type | Description |\n"
            "|------:|------------|-----------|-----:|---------:|-------------|-------------|\n";
    for (const PageField& field : page.fields) {
        const data::FieldFacts* facts = fieldFactsOf(page, field);
        text += "| ";
        text += std::to_string(field.number);
        text += " | ";
        text += escapeMarkdown(field.name);
        text += " | ";
        text += typeLabel(field.type);
        text += " | ";
        text += std::to_string(shownSize(field));
        text += " | ";
        text += std::to_string(field.decimals);
        text += " | ";
        if (facts)
            text += escapeMarkdown(facts->nativeType());
        text += " | ";
        text += escapeMarkdown(field.description);
        text += " |\n";
    }
    put(m_out, text);
}

void MarkdownOutput::failure(const Failure& failure)
{
    std::string text;
    if (!m_first)
        text += '\n';
    m_first = false;
    text += "## ";
    text += escapeMarkdown(failure.path);
    text += "\n\nNot documented: ";
    text += escapeMarkdown(failure.reason);
    text += '\n';
    put(m_out, text);
}

} // namespace tabledoc::doc

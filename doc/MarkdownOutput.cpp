#include "MarkdownOutput.h"

#include "OutputText.h"
#include "SafeMarkup.h"

#include <ostream>

namespace tabledoc::doc {

namespace {

void put(std::ostream& out, std::string_view text)
{
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace

std::string markdownFactsLine(const Page& page)
{
    std::string line;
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

void MarkdownOutput::table(const Page& page)
{
    std::string text;
    text.reserve(400 + 80 * page.fields.size());
    if (!m_first)
        text += '\n';
    m_first = false;
    text += "## ";
    text += markdownText(page.path, MarkdownPlace::Heading);
    text += "\n\n";
    text += markdownFactsLine(page);
    text += "\n\n";
    if (page.facts)
        for (const std::string& note : page.facts->notes) {
            text += "- ";
            text += markdownText(note, MarkdownPlace::Block);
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
        text += markdownText(field.name, MarkdownPlace::Cell);
        text += " | ";
        text += typeLabel(field.type);
        text += " | ";
        text += std::to_string(shownSize(field));
        text += " | ";
        text += std::to_string(field.decimals);
        text += " | ";
        if (facts)
            text += markdownText(facts->nativeType, MarkdownPlace::Cell);
        text += " | ";
        text += safeMarkdown(field.description, MarkdownPlace::Cell);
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
    text += markdownText(failure.path, MarkdownPlace::Heading);
    text += "\n\nNot documented: ";
    text += markdownText(failure.reason, MarkdownPlace::Inline);
    text += '\n';
    put(m_out, text);
}

} // namespace tabledoc::doc

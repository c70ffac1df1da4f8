/*
 * Maps a name to a format, and a format to its extension, its need for facts and its sink. Names
 * match exactly, so "HTML" gives nothing. In both switches the Html case breaks out to the return
 * at the end, which also serves a value outside the enumeration.
 */
#include "Outputs.h"

#include "HtmlOutput.h"
#include "JsonOutput.h"
#include "MarkdownOutput.h"

#include <memory>

namespace tabledoc::doc {

std::optional<Format> formatNamed(std::string_view name)
{
    if (name == "html")
        return Format::Html;
    if (name == "markdown" || name == "md")
        return Format::Markdown;
    if (name == "json")
        return Format::Json;
    return std::nullopt;
}

std::string_view formatExtension(Format format)
{
    switch (format) {
    case Format::Html:
        break;
    case Format::Markdown:
        return "md";
    case Format::Json:
        return "json";
    }
    return "html";
}

bool formatShowsFacts(Format format)
{
    return format != Format::Html;
}

std::unique_ptr<OutputSink> makeOutput(Format format, std::ostream& out, bool implied)
{
    switch (format) {
    case Format::Html:
        break;
    case Format::Markdown:
        return std::make_unique<MarkdownOutput>(out, implied);
    case Format::Json:
        return std::make_unique<JsonOutput>(out, implied);
    }
    // implied has no effect here: the HTML sink is not given it.
    return std::make_unique<HtmlOutput>(out);
}

} // namespace tabledoc::doc

#include "Replaceable.h"

#include "IndexPage.h"
#include "JsonOutput.h"
#include "MarkdownOutput.h"
#include "Reporting.h"

#include <sstream>

namespace tabledoc::cli {

namespace {

// What an output writes before its first table, rendered by the output itself.
std::string beginningOf(doc::OutputSink& sink, std::ostringstream& out)
{
    sink.begin();
    return out.str();
}

const std::string& jsonBeginning()
{
    static const std::string text = [] {
        std::ostringstream out;
        doc::JsonOutput json(out);
        return beginningOf(json, out);
    }();
    return text;
}

const std::string& indexBeginning()
{
    static const std::string text = [] {
        std::ostringstream out;
        doc::IndexPage index(out);
        index.begin();
        return out.str();
    }();
    return text;
}

// The heading rows of a Markdown section's field table: the last lines of a section of a
// table without fields.
const std::string& markdownFieldHeading()
{
    static const std::string text = [] {
        std::ostringstream out;
        doc::MarkdownOutput markdown(out);
        markdown.table(doc::Page{});
        const std::string section = out.str();
        std::size_t start = section.size();
        for (int lines = 0; lines < 3 && start > 0; ++lines)
            start = section.rfind('\n', start - 1);
        return section.substr(start == std::string::npos ? 0 : start);
    }();
    return text;
}

bool isHtmlPages(std::string_view bytes)
{
    const doc::Dictionary dictionary = doc::readDictionary(std::string(bytes));
    if (dictionary.pageCount() == 0)
        return false;
    for (const doc::DictionaryPiece& piece : dictionary.pieces)
        if (piece.kind == doc::DictionaryPiece::Kind::Text &&
            !doc::isBlankCell(dictionary.textOf(piece)))
            return false;
    return true;
}

bool isMarkdownSections(std::string_view bytes)
{
    if (!bytes.starts_with("## "))
        return false;
    const std::string_view firstSection = bytes.substr(0, bytes.find("\n## "));
    return firstSection.find(markdownFieldHeading()) != std::string_view::npos ||
           firstSection.find("\n\nNot documented: ") != std::string_view::npos;
}

} // namespace

std::size_t describedCells(const doc::Dictionary& dictionary)
{
    // One test of a cell, the reader's: what it counts as blank is no description.
    const auto described = [](const std::string& cell) { return !doc::isBlankCell(cell); };
    std::size_t count = 0;
    for (const doc::DictionaryPiece& piece : dictionary.pieces) {
        if (piece.kind != doc::DictionaryPiece::Kind::Page)
            continue;
        count += described(piece.page.alias) ? 1 : 0;
        count += described(piece.page.description) ? 1 : 0;
        for (const doc::ReadField& field : piece.page.fields)
            count += described(field.description) ? 1 : 0;
    }
    return count;
}

std::optional<std::string> describedReason(std::string bytes, std::string_view path)
{
    const std::size_t count = describedCells(doc::readDictionary(std::move(bytes)));
    if (count == 0)
        return std::nullopt;
    return "holds " + std::to_string(count) + (count == 1 ? " description" : " descriptions") +
           "; use '" + std::string(programName()) + " update " + std::string(path) +
           "' to bring it up to date, or --force to replace it";
}

bool isTabledocOutput(std::string_view bytes)
{
    return bytes.starts_with(indexBeginning()) || bytes.starts_with(jsonBeginning()) ||
           isMarkdownSections(bytes) || isHtmlPages(bytes);
}

} // namespace tabledoc::cli

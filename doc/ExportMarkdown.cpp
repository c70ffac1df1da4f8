/*
 * Writes an export as Markdown, either to one stream or to a folder with one file a table. Each
 * call of table renders a section and stores it at once, in a temporary file or in the table's own
 * file, and keeps in memory its contents line, its share of the totals and its relations. Only end
 * can write the opening part, because totals and contents are known after the last table; for a
 * stream it then copies the stored sections behind it. So begin comes first, then the tables, then
 * end once.
 */
#include "ExportOutputs.h"
#include "MarkdownKeys.h"
#include "MarkdownOutput.h"
#include "OutputText.h"
#include "SafeMarkup.h"

#include <ostream>
#include <stdexcept>

namespace tabledoc::doc {

namespace {

void put(std::ostream& out, std::string_view text)
{
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

constexpr std::string_view ContentsHeading = "Contents";
constexpr std::string_view UnreadableHeading = "Tables that could not be read";
// The most of a description the contents line shows.
constexpr std::size_t ContentsTextBytes = 120;

// Shortens text to at most limit bytes plus a three-byte ellipsis, without splitting a UTF-8
// character. With limit 120 and a two-byte character at bytes 119 and 120, byte 120 is a
// continuation byte, so end steps back to 119 and the whole character is dropped.
std::string cut(std::string text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    // text[end] is the first byte to be dropped; it exists because shorter texts have already
    // returned.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    text += "\xE2\x80\xA6";
    return text;
}

std::string md(std::string_view text, MarkdownPlace place = MarkdownPlace::Inline)
{
    return markdownText(text, place);
}

// An export without tables comes here with whole at 0, so percentOf has to accept that.
std::string counted(std::size_t part, std::size_t whole)
{
    return std::to_string(part) + " of " + std::to_string(whole) + " (" +
           std::to_string(percentOf(part, whole)) + "%)";
}

std::string totalsTable(const ExportTotals& t)
{
    // The blank line before the closing sentence ends the table; without it the sentence would be
    // read as one more row.
    return "| Tables | Fields | Records | Tables described | Fields described |\n"
           "|-------:|-------:|--------:|-----------------:|-----------------:|\n| " +
           std::to_string(t.tables) + " | " + std::to_string(t.fields) + " | " +
           std::to_string(t.records) + " | " + counted(t.tablesDescribed, t.tables) + " | " +
           counted(t.fieldsDescribed, t.fields) +
           " |\n\nA table counts as described when both "
           "its alias and its description are filled in.\n";
}

std::string header(const ExportInfo& info, const ExportTotals& totals)
{
    std::string text =
        "# " + md(info.title, MarkdownPlace::Heading) + "\n\nMade " + md(info.madeOn) + " from ";
    for (std::size_t i = 0; i < info.dictionaries.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += md(info.dictionaries[i]);
    }
    text += ".\n\n" + totalsTable(totals);
    return text;
}

// The body of a table's section, after its heading.
std::string section(const ExportTable& table)
{
    // Aliases and descriptions may hold markup and go through safeMarkdown; names, errors and
    // notes are plain text and go through md.
    const Page& page = table.page;
    std::string text;
    if (table.coverage.alias)
        text += "**Alias:** " + safeMarkdown(page.alias, MarkdownPlace::Inline) + "\n\n";
    if (table.coverage.description)
        text += safeMarkdown(page.description, MarkdownPlace::Block) + "\n\n";
    else
        text += "*No description yet.*\n\n";
    // An unreadable table gets only this note, even if pageDiffers is set too.
    if (!table.tableRead)
        text += "> The table could not be read (" + md(table.tableError) +
                "): this shows what the dictionary says of it.\n\n";
    else if (table.pageDiffers)
        text += "> The table has changed since its page was written: the fields are those of "
                "the page. `tabledoc update` brings the dictionary up to date.\n\n";
    const TableCoverage& coverage = table.coverage;
    text += markdownFactsLine(page) + "; described: " + std::to_string(coverage.cellsDescribed()) +
            " of " + std::to_string(coverage.cells()) + " cells (" +
            std::to_string(percentOf(coverage.cellsDescribed(), coverage.cells())) + "%)\n\n";
    if (page.facts)
        for (const std::string& note : page.facts->notes)
            text += "- " + md(note, MarkdownPlace::Block) + "\n";
    // The blank line closes the list, so that the table header below isn't taken as part of the
    // last note.
    if (page.facts && !page.facts->notes.empty())
        text += '\n';
    // Facts describe the table as it is now, so they are matched to the page's fields only when
    // the table was read and the page still agrees with it. Otherwise the native types stay blank
    // and keys are left out.
    const bool fieldFacts = table.tableRead && !table.pageDiffers;
    // The key marks and keys are the table's own only where the page still shows its fields.
    const std::vector<std::string> marks =
        fieldFacts ? markdownKeyCells(page) : std::vector<std::string>{};
    // The header has seven columns without marks and eight with them. The rows below make the same
    // choice, and Markdown needs both to agree.
    if (marks.empty())
        text +=
            "| Order | Field name | Data type | Native type | Size | Decimals | Description |\n"
            "|------:|------------|-----------|-------------|-----:|---------:|-------------|\n";
    else
        text += "| Order | Field name | Keys | Data type | Native type | Size | Decimals | "
                "Description |\n"
                "|------:|------------|------|-----------|-------------|-----:|---------:|"
                "-------------|\n";
    for (std::size_t row = 0; row < page.fields.size(); ++row) {
        const PageField& field = page.fields[row];
        const data::FieldFacts* facts = fieldFacts ? fieldFactsOf(page, field) : nullptr;
        // marks is indexed by row, so when it isn't empty it must hold one entry for each field of
        // the page.
        text += "| " + std::to_string(field.number) + " | " + md(field.name, MarkdownPlace::Cell) +
                " | " + (marks.empty() ? std::string() : marks[row] + " | ") +
                std::string(typeLabel(field.type)) + " | " +
                (facts ? md(facts->nativeType, MarkdownPlace::Cell) : std::string()) + " | " +
                std::to_string(shownSize(field)) + " | " + std::to_string(field.decimals) + " | " +
                safeMarkdown(field.description, MarkdownPlace::Cell) + " |\n";
    }
    if (fieldFacts)
        text += markdownKeys(page);
    return text;
}

} // namespace

// An open m_sections is also what tells the other methods that the output is one stream.
MarkdownExport::MarkdownExport(std::ostream& out) : m_out(&out)
{
    m_sections = std::tmpfile();
    if (!m_sections)
        throw std::runtime_error("no temporary file can be made for the Markdown sections");
}

// Leaves m_sections null, which selects the folder: table and end then write through m_files.
MarkdownExport::MarkdownExport(OutputFiles& files) : m_files(&files) {}

MarkdownExport::~MarkdownExport()
{
    // Closing a file made by tmpfile also deletes it.
    if (m_sections)
        std::fclose(m_sections);
}

// Gives repeated headings distinct anchors by counting uses of each base: a base "orders" gives
// "orders", then "orders-1", then "orders-2". Each call uses up a number, so it's called once per
// heading, in the order the headings stand in the document.
std::string MarkdownExport::anchorFor(const std::string& heading)
{
    const std::string base = headingAnchor(heading);
    unsigned& seen = m_anchors[base];
    const std::string anchor = seen == 0 ? base : base + "-" + std::to_string(seen);
    ++seen;
    return anchor;
}

void MarkdownExport::begin(const ExportInfo& info)
{
    m_relations.setImplied(info.impliedRelations);
    m_info = info;
    // README.md is claimed before any table's file is created, although it's written last.
    if (m_files)
        m_files->claim("README.md");
    // These headings come before the sections in the finished document, so they take their anchors
    // first. A table whose path gives the same base as one of them gets the suffix -1.
    if (m_sections) {
        anchorFor(info.title);
        anchorFor(std::string(ContentsHeading));
        anchorFor(std::string(UnreadableHeading));
        anchorFor("Relations");
    }
}

void MarkdownExport::table(const ExportTable& table)
{
    const Page& page = table.page;
    const std::string body = section(table);
    std::string link;
    if (m_sections) {
        const std::string text = "\n## " + md(page.path, MarkdownPlace::Heading) + "\n\n" + body;
        // A short write, such as on a full disk, stops the export here rather than leaving a
        // section incomplete.
        if (std::fwrite(text.data(), 1, text.size(), m_sections) != text.size())
            throw std::runtime_error("the temporary file of the Markdown sections cannot be "
                                     "written");
        link = "#" + anchorFor(page.path);
    } else {
        // m_paths has README.md reserved from the start, so the contents file's name is already
        // taken when tables get theirs.
        const std::string path = m_paths.pathFor(table.place.empty() ? page.path : table.place);
        // upFrom leads from the table's file back to the export's folder, where README.md lies, so
        // the link works from subfolders too.
        const std::string text = "# " + md(page.path, MarkdownPlace::Heading) + "\n\n[" +
                                 md(m_info.title) + "](" + hrefOfPath(upFrom(path)) +
                                 "README.md)\n\n" + body;
        std::unique_ptr<OutputFile> file = m_files->create(path);
        file->write(text);
        file->commit();
        link = hrefOfPath(path);
    }
    std::string entry = "- [" + md(page.path) + "](" + link + ")";
    // The order matters: markup is removed before the cut, so no tag is split, and escaping
    // follows it, so no escape is split either.
    if (table.coverage.alias)
        entry += " (" + md(cut(plainText(page.alias), ContentsTextBytes)) + ")";
    if (table.coverage.description)
        entry += ": " + md(cut(plainText(page.description), ContentsTextBytes));
    m_contents.push_back(entry + "\n");
    // An unreadable table is listed here in addition to its contents line, and it counts in the
    // totals and relations below as well.
    if (!table.tableRead)
        m_unreadable.push_back("- [" + md(page.path) + "](" + link + "): " + md(table.tableError) +
                               "\n");
    m_totals.add(table);
    m_relations.add(page, table.tableFile);
}

void MarkdownExport::end()
{
    std::string text = header(m_info, m_totals);
    text += "\n## " + std::string(ContentsHeading) + "\n\n";
    for (std::string& entry : m_contents) {
        text += entry;
        // Swapping with an empty string frees each entry once copied, so the contents aren't held
        // twice in full. This leaves m_contents with empty strings, one reason why end can't be
        // repeated.
        std::string().swap(entry);
    }
    if (!m_unreadable.empty()) {
        text += "\n## " + std::string(UnreadableHeading) + "\n\n";
        for (const std::string& entry : m_unreadable)
            text += entry;
    }
    text += markdownRelationsSection(m_relations.tables(), m_relations.relations());
    if (!m_sections) {
        std::unique_ptr<OutputFile> file = m_files->create("README.md");
        file->write(text);
        file->commit();
        return;
    }
    put(*m_out, text);
    // C requires repositioning between writing and reading the same stream; this also goes back to
    // the first section.
    std::rewind(m_sections);
    char buffer[65536];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, m_sections))
        put(*m_out, std::string_view(buffer, got));
    // fread returns 0 both at the end and on an error, so only this check tells a complete copy
    // from a broken one.
    if (std::ferror(m_sections))
        throw std::runtime_error("the temporary file of the Markdown sections cannot be read");
}

} // namespace tabledoc::doc

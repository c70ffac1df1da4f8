/*
 * Writes the HTML index of a split run straight to its stream. begin opens the document and the
 * table, each call of table adds a row at once, and end closes both. Failures may arrive between
 * tables, so they are held back and written by end as a second table. The calls must keep that
 * order for the HTML to nest properly.
 */
#include "IndexPage.h"

#include "OutputText.h"
#include "TextFormatting.h"

#include <ostream>

namespace tabledoc::doc {

namespace {

void put(std::ostream& out, std::string_view text)
{
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Puts text in as it is, so callers escape it first; that lets the first column pass a finished
// link.
std::string cell(std::string_view width, std::string_view text, std::string_view align = {})
{
    std::string line = "    <td width=\"";
    line += width;
    line += '"';
    if (!align.empty()) {
        line += " align=\"";
        line += align;
        line += '"';
    }
    line += '>';
    line += text;
    line += "</td>\r\n";
    return line;
}

} // namespace

// Works on bytes, not characters: "a b.html" becomes "./a%20b.html", and a two-byte UTF-8 letter
// becomes two escapes.
std::string hrefOf(std::string_view pagePath)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string href;
    href.reserve(pagePath.size());
    for (const char c : pagePath) {
        // Where char is signed, a byte above 0x7F would be negative and index outside Hex.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
            c == '/') {
            href += c;
        } else {
            href += '%';
            href += Hex[byte >> 4];
            href += Hex[byte & 0x0F];
        }
    }
    // A name such as "a:b" must not read as a scheme.
    return "./" + href;
}

void IndexPage::begin()
{
    // The seven columns and their widths are repeated in table and must be changed there too.
    put(m_out, "<html>\r\n"
               "  <head>\r\n"
               "    <meta charset=\"utf-8\">\r\n"
               "    <title>Tables</title>\r\n"
               "  </head>\r\n"
               "<body bgcolor=\"#C0C0C0\">\r\n"
               "<font face=\"tahoma\">\r\n"
               "<table border=\"1\" width=\"100%\">\r\n"
               "  <tr>\r\n"
               "    <td width=\"35%\">Table</td>\r\n"
               "    <td width=\"10%\">Format</td>\r\n"
               "    <td width=\"15%\">Version</td>\r\n"
               "    <td width=\"08%\">Fields</td>\r\n"
               "    <td width=\"08%\">Records</td>\r\n"
               "    <td width=\"09%\">Record size</td>\r\n"
               "    <td width=\"15%\">Code page</td>\r\n"
               "  </tr>\r\n");
}

void IndexPage::table(const Page& page, std::string_view pageFile, std::string_view shownPath)
{
    static const data::TableFacts NoFacts;
    // Facts with an empty format count as none. The row is still written, with the field count and
    // record size taken from the page.
    const bool told = page.facts && !page.facts->format.empty();
    const data::TableFacts& facts = told ? *page.facts : NoFacts;
    std::string row = "  <tr>\r\n";
    // The path is encoded for the URL first, then escaped for the attribute that holds it.
    row += cell("35%", "<a href=\"" + escapeHtml(hrefOf(pageFile)) + "\">" +
                           escapeHtml(shownPath.empty() ? std::string_view(page.path) : shownPath) +
                           "</a>");
    row += cell("10%", escapeHtml(facts.format));
    row += cell("15%", escapeHtml(facts.version));
    row += cell("08%", std::to_string(page.fields.size()), "right");
    // Blank rather than 0 without facts, so an unknown count doesn't look like an empty table.
    row += cell("08%", told ? std::to_string(facts.recordCount) : std::string(), "right");
    row += cell("09%", std::to_string(recordSize(page)), "right");
    row += cell("15%", escapeHtml(codePageText(facts)));
    row += "  </tr>\r\n";
    put(m_out, row);
}

void IndexPage::failure(const Failure& failure)
{
    // Copied, because the table of pages is still open and the caller's object may be gone by the
    // end.
    m_failures.push_back(failure);
}

void IndexPage::end()
{
    // Closes the table that begin opened, so it's needed even when no row was written. The second
    // table appears only if something failed.
    std::string text = "</table>\r\n";
    if (!m_failures.empty()) {
        text += "<p>Tables that could not be documented</p>\r\n"
                "<table border=\"1\" width=\"100%\">\r\n"
                "  <tr>\r\n"
                "    <td width=\"35%\">Table</td>\r\n"
                "    <td width=\"65%\">Why</td>\r\n"
                "  </tr>\r\n";
        for (const Failure& failure : m_failures) {
            text += "  <tr>\r\n";
            text += cell("35%", escapeHtml(failure.path));
            text += cell("65%", escapeHtml(failure.reason));
            text += "  </tr>\r\n";
        }
        text += "</table>\r\n";
    }
    text += "<hr>\r\n"
            "</body>\r\n"
            "</html>\r\n";
    put(m_out, text);
}

} // namespace tabledoc::doc

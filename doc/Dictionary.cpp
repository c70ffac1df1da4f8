#include "Dictionary.h"

#include "Utf8.h"

#include <algorithm>
#include <cstdint>

namespace tabledoc::doc {

namespace {

// The page as the renderer writes it, in the runs of fixed text between its cells. A page
// starts where this first run stands; the charset line is there on pages of today's tabledoc.
constexpr std::string_view PageStart = "<html>\r\n  <head>\r\n";
constexpr std::string_view CharsetLine = "    <meta charset=\"utf-8\">\r\n";
constexpr std::string_view TitleStart = "    <title>Table: ";
constexpr std::string_view TitleEnd = "</title>\r\n";
constexpr std::string_view BeforePathCell =
    "  </head>\r\n"
    "<body bgcolor=\"#C0C0C0\">\r\n"
    "<font face=\"tahoma\">\r\n"
    "<table border=\"1\" width=\"100%\">\r\n"
    "  <tr>\r\n"
    "    <td width=\"50%\" align=\"right\"><font face=\"Tahoma\"><b>Name of the "
    "table</b></font></td>\r\n"
    "    <td width=\"50%\">";
constexpr std::string_view BeforeAliasCell =
    "</td>\r\n"
    "  </tr>\r\n"
    "  <tr>\r\n"
    "    <td width=\"50%\" align=\"right\"><font face=\"Tahoma\"><b>Alias</b></font></td>\r\n"
    "    <td width=\"50%\">";
constexpr std::string_view BeforeDescriptionCell =
    "</td>\r\n"
    "  </tr>\r\n"
    "  <tr>\r\n"
    "    <td width=\"50%\" align=\"right\"><font "
    "face=\"Tahoma\"><b>Description</b></font></td>\r\n"
    "    <td width=\"50%\">";
constexpr std::string_view HeadingRow = "</td>\r\n"
                                        "  </tr>\r\n"
                                        "</table>\r\n"
                                        "<p></p>\r\n"
                                        "<table border=\"1\" width=\"100%\">\r\n"
                                        "  <tr>\r\n"
                                        "    <td width=\"05%\">Order</td>\r\n"
                                        "    <td width=\"15%\">Field name</td>\r\n"
                                        "    <td width=\"15%\">Data type</td>\r\n"
                                        "    <td width=\"10%\">Size</td>\r\n"
                                        "    <td width=\"10%\">Decimals</td>\r\n"
                                        "    <td width=\"45%\">Description</td>\r\n"
                                        "  </tr>\r\n";
constexpr std::string_view RowStart = "  <tr>\r\n"
                                      "    <td width=\"05%\" align=\"center\">";
constexpr std::string_view BeforeNameCell = "</td>\r\n"
                                            "    <td width=\"15%\">";
constexpr std::string_view BeforeTypeCell = "</td>\r\n"
                                            "    <td width=\"15%\">";
constexpr std::string_view BeforeSizeCell = "</td>\r\n"
                                            "    <td width=\"10%\" align=\"right\">";
constexpr std::string_view BeforeDecimalsCell = "</td>\r\n"
                                                "    <td width=\"10%\" align=\"right\">";
constexpr std::string_view BeforeFieldDescriptionCell = "</td>\r\n"
                                                        "    <td width=\"45%\">";
constexpr std::string_view RowEnd = "</td>\r\n"
                                    "  </tr>\r\n";
constexpr std::string_view ClosingStart = "</table>\r\n"
                                          "<p>Size of the registration : ";
constexpr std::string_view ClosingEnd = "</p>\r\n"
                                        "<hr>\r\n"
                                        "</body>\r\n"
                                        "</html>";
constexpr std::string_view LineEnd = "\r\n";
// The same start with bare LF line ends: a page after a line-end conversion, named as such.
constexpr std::string_view PageStartLf = "<html>\n  <head>\n";

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether text at pos holds the tag name (such as "<td" or "</table") in any letter case,
// ended as a tag name ends.
bool tagAt(std::string_view text, std::size_t pos, std::string_view name)
{
    if (text.size() - pos < name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (lower(text[pos + i]) != name[i])
            return false;
    }
    const std::size_t after = pos + name.size();
    return after == text.size() || text[after] == '>' || text[after] == '/' || isSpace(text[after]);
}

// Counts lines forward through the text; every offset asked for lies at or after the last.
class LineCounter
{
public:
    explicit LineCounter(std::string_view text) : m_text(text) {}

    std::size_t lineAt(std::size_t offset)
    {
        offset = std::min(offset, m_text.size());
        if (offset > m_pos) {
            m_line += static_cast<std::size_t>(
                std::count(m_text.begin() + static_cast<std::ptrdiff_t>(m_pos),
                           m_text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
            m_pos = offset;
        }
        return m_line;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_line = 1;
};

// Where in a page a step stands, put in words only when the step fails.
struct Place
{
    std::string_view text; ///< "after the Alias cell"
    std::size_t row = 0;   ///< the row of the field table it is in, from 1; 0 for none

    std::string words() const
    {
        std::string result(text);
        if (row != 0)
            result += " of row " + std::to_string(row);
        return result;
    }
};

// Reads one page from the start of a region that ends where the next page starts, so that a
// broken page costs no more than its own bytes.
class PageParser
{
public:
    explicit PageParser(std::string_view region) : m_region(region) {}

    bool parse(ReadPage& page);

    std::size_t end() const { return m_pos; }
    std::size_t failedAt() const { return m_failedAt; }
    const std::string& reason() const { return m_reason; }

private:
    bool literal(std::string_view expected, Place where);
    bool cell(std::string& out, Place what);
    bool row(ReadField& field, std::size_t number);
    bool fail(std::size_t at, std::string reason);

    std::string_view m_region;
    std::size_t m_pos = 0;
    std::size_t m_failedAt = 0;
    std::string m_reason;
};

bool PageParser::fail(std::size_t at, std::string reason)
{
    m_failedAt = at;
    m_reason = std::move(reason);
    return false;
}

bool PageParser::literal(std::string_view expected, Place where)
{
    const std::string_view rest = m_region.substr(m_pos);
    const std::size_t length = std::min(rest.size(), expected.size());
    const auto differs = std::mismatch(
        expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(length), rest.begin());
    const auto common = static_cast<std::size_t>(differs.first - expected.begin());
    if (common == expected.size()) {
        m_pos += expected.size();
        return true;
    }
    if (common == rest.size())
        return fail(m_pos + common, "the page stops " + where.words());
    return fail(m_pos + common, "the page is not as tabledoc writes it " + where.words());
}

// A cell ends at the first </td> that a browser would take as its end: not one inside a
// comment, and not one of a table nested in the cell. Every byte before it is the cell's.
bool PageParser::cell(std::string& out, Place what)
{
    const std::size_t start = m_pos;
    std::size_t nested = 0;
    std::size_t at = start;
    while (true) {
        const std::size_t open = m_region.find('<', at);
        if (open == std::string_view::npos)
            return fail(start, "the " + what.words() + " has no </td>");
        if (m_region.compare(open, 4, "<!--") == 0) {
            // "<!-->" and "<!--->" end where they stand, as in a browser.
            const std::size_t close = m_region.find("-->", open + 2);
            if (close == std::string_view::npos)
                return fail(open, "a comment in the " + what.words() + " has no -->");
            at = close + 3;
        } else if (tagAt(m_region, open, "</td")) {
            if (nested == 0) {
                out.assign(m_region.substr(start, open - start));
                m_pos = open;
                return true;
            }
            at = open + 4;
        } else if (tagAt(m_region, open, "<table")) {
            ++nested;
            at = open + 6;
        } else if (tagAt(m_region, open, "</table")) {
            if (nested > 0)
                --nested;
            at = open + 7;
        } else {
            at = open + 1;
        }
    }
}

bool PageParser::row(ReadField& field, std::size_t number)
{
    std::string name;
    if (!literal(RowStart, {"at the start", number}) ||
        !cell(field.order, {"Order cell", number}) ||
        !literal(BeforeNameCell, {"after the Order cell", number}) ||
        !cell(name, {"Field name cell", number}) ||
        !literal(BeforeTypeCell, {"after the Field name cell", number}) ||
        !cell(field.type, {"Data type cell", number}) ||
        !literal(BeforeSizeCell, {"after the Data type cell", number}) ||
        !cell(field.size, {"Size cell", number}) ||
        !literal(BeforeDecimalsCell, {"after the Size cell", number}) ||
        !cell(field.decimals, {"Decimals cell", number}) ||
        !literal(BeforeFieldDescriptionCell, {"after the Decimals cell", number}) ||
        !cell(field.description, {"Description cell", number}) ||
        !literal(RowEnd, {"after the Description cell", number}))
        return false;
    field.name = decodeHtml(name);
    return true;
}

bool PageParser::parse(ReadPage& page)
{
    if (!literal(PageStart, {"at its start"}))
        return false;
    if (m_region.substr(m_pos).starts_with(CharsetLine)) {
        page.charsetLine = true;
        m_pos += CharsetLine.size();
    }
    if (!literal(TitleStart, {"at its title"}))
        return false;
    const std::size_t titleEnd = m_region.find(TitleEnd, m_pos);
    if (titleEnd == std::string_view::npos)
        return fail(m_pos, "the page's title has no </title>");
    page.titlePath = decodeHtml(m_region.substr(m_pos, titleEnd - m_pos));
    m_pos = titleEnd + TitleEnd.size();

    std::string pathCell;
    if (!literal(BeforePathCell, {"after its title"}) ||
        !cell(pathCell, {"\"Name of the table\" cell"}))
        return false;
    page.path = decodeHtml(pathCell);
    if (!literal(BeforeAliasCell, {"after the \"Name of the table\" cell"}) ||
        !cell(page.alias, {"Alias cell"}) ||
        !literal(BeforeDescriptionCell, {"after the Alias cell"}) ||
        !cell(page.description, {"Description cell"}) ||
        !literal(HeadingRow, {"after the Description cell"}))
        return false;

    while (m_region.substr(m_pos).starts_with(RowStart)) {
        const std::size_t number = page.fields.size() + 1;
        if (!row(page.fields.emplace_back(), number))
            return false;
    }

    if (!literal(ClosingStart, page.fields.empty() ? Place{"after the heading row of its fields"}
                                                   : Place{"after its last row"}))
        return false;
    const std::size_t totalEnd = m_region.find('<', m_pos);
    if (totalEnd == std::string_view::npos)
        return fail(m_pos, "the page stops in its \"Size of the registration\" line");
    page.recordSize.assign(m_region.substr(m_pos, totalEnd - m_pos));
    m_pos = totalEnd;
    if (!literal(ClosingEnd, {"in its closing lines"}))
        return false;
    page.finalLineEnd = m_region.substr(m_pos).starts_with(LineEnd);
    if (page.finalLineEnd)
        m_pos += LineEnd.size();
    return true;
}

std::string noteFor(std::string_view text)
{
    if (text.find(PageStartLf) != std::string_view::npos)
        return "a page whose lines end in LF alone, not in CR LF as tabledoc writes them, is "
               "kept as text";
    return "text outside any page";
}

void appendUtf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The character a reference at text[0] == '&' stands for, and its length; 0 when it is not
// one the page can hold.
std::size_t decodeReference(std::string_view text, std::string& out)
{
    struct Named
    {
        std::string_view reference;
        char character;
    };
    static constexpr Named named[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''},
    };
    for (const Named& n : named) {
        if (text.starts_with(n.reference)) {
            out += n.character;
            return n.reference.size();
        }
    }
    if (text.size() < 4 || text[1] != '#')
        return 0;
    const bool hex = text[2] == 'x' || text[2] == 'X';
    std::size_t i = hex ? 3 : 2;
    const std::size_t digitsStart = i;
    std::uint32_t value = 0;
    // Seven digits reach past U+10FFFF in either base; more are refused, not wrapped.
    while (i < text.size() && i - digitsStart < 8) {
        const char c = text[i];
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint32_t>(c - '0');
        else if (hex && lower(c) >= 'a' && lower(c) <= 'f')
            digit = static_cast<std::uint32_t>(lower(c) - 'a' + 10);
        else
            break;
        value = value * (hex ? 16u : 10u) + digit;
        ++i;
    }
    if (i == digitsStart || i >= text.size() || text[i] != ';')
        return 0;
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    appendUtf8(out, value);
    return i + 1;
}

} // namespace

std::size_t Dictionary::pageCount() const
{
    return static_cast<std::size_t>(
        std::count_if(pieces.begin(), pieces.end(), [](const DictionaryPiece& piece) {
            return piece.kind == DictionaryPiece::Kind::Page;
        }));
}

Dictionary readDictionary(std::string bytes)
{
    Dictionary dictionary;
    if (data::isValidUtf8(bytes)) {
        dictionary.text = std::move(bytes);
    } else {
        dictionary.encoding = SourceEncoding::Windows1252;
        dictionary.text = data::windows1252ToUtf8(bytes);
    }
    const std::string_view text = dictionary.text;
    LineCounter lines(text);

    const auto addText = [&](std::size_t from, std::size_t to, std::size_t line, std::string note,
                             bool broken) {
        if (from == to)
            return;
        DictionaryPiece& piece = dictionary.pieces.emplace_back();
        piece.offset = from;
        piece.length = to - from;
        piece.line = line;
        const std::string_view part = text.substr(from, to - from);
        if (!note.empty())
            piece.note = std::move(note);
        else if (!isBlankCell(part))
            piece.note = noteFor(part);
        piece.brokenPage = broken;
    };

    std::size_t pos = 0;
    std::size_t start = text.find(PageStart);
    while (start != std::string_view::npos) {
        addText(pos, start, lines.lineAt(pos), {}, false);
        const std::size_t next = text.find(PageStart, start + PageStart.size());
        const std::size_t regionEnd = next == std::string_view::npos ? text.size() : next;
        PageParser parser(text.substr(start, regionEnd - start));
        ReadPage page;
        const std::size_t pageLine = lines.lineAt(start);
        if (parser.parse(page)) {
            DictionaryPiece& piece = dictionary.pieces.emplace_back();
            piece.kind = DictionaryPiece::Kind::Page;
            piece.offset = start;
            piece.length = parser.end();
            piece.line = pageLine;
            piece.page = std::move(page);
            pos = start + parser.end();
        } else {
            const std::size_t failedLine = lines.lineAt(start + parser.failedAt());
            std::string note = "a page kept as text";
            if (!page.path.empty())
                note += " (its table: " + page.path + ")";
            note += ": " + parser.reason() + " (line " + std::to_string(failedLine) + ")";
            addText(start, regionEnd, pageLine, std::move(note), true);
            pos = regionEnd;
        }
        start = next;
    }
    addText(pos, text.size(), lines.lineAt(pos), {}, false);
    return dictionary;
}

std::string writeDictionary(const Dictionary& dictionary)
{
    std::string text;
    text.reserve(dictionary.text.size());
    for (const DictionaryPiece& piece : dictionary.pieces)
        text += dictionary.textOf(piece);
    return text;
}

std::string decodeHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t amp = text.find('&', pos);
        if (amp == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, amp - pos));
        const std::size_t used = decodeReference(text.substr(amp), out);
        if (used == 0) {
            out += '&';
            pos = amp + 1;
        } else {
            pos = amp + used;
        }
    }
    return out;
}

bool isBlankCell(std::string_view cell)
{
    return std::all_of(cell.begin(), cell.end(), isSpace);
}

} // namespace tabledoc::doc

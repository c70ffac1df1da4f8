/*
 * Turns description cells, which may hold HTML, into HTML, Markdown or plain text in which only a
 * short list of tags keeps its meaning. A Scanner reads the cell once, decodes character
 * references, decides which tags count, and reports text, openings, closings and breaks to a
 * Visitor; one visitor per output format writes the result. Tags that are not accepted are
 * reported as ordinary text, so each visitor has to escape what it gets as text. A visitor's
 * result is complete only after Scanner::run, which closes what the cell left open. markdownText
 * skips the scanner and takes its input literally, and plainText does so for cells of plain ASCII.
 */
#include "SafeMarkup.h"

#include "Ascii.h"
#include "Utf8.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tabledoc::doc {

namespace {

// The values index TagNames, and kept() casts an index back to a Tag, so both lists must hold the
// same tags in the same order.
enum class Tag
{
    B,
    I,
    Em,
    Strong,
    Code,
    Br,
    A,
};

// Lower case, as parseTag lowers the names it compares with these.
constexpr std::array<std::string_view, 7> TagNames = {"b", "i", "em", "strong", "code", "br", "a"};

std::string_view nameOf(Tag tag)
{
    return TagNames[static_cast<std::size_t>(tag)];
}

bool isAsciiAlpha(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (system::lowerAscii(a[i]) != system::lowerAscii(b[i]))
            return false;
    return true;
}

// The named references a description is likely to hold: HTML's own five, no-break space,
// the Latin-1 letters and signs, and the typographic ones people paste.
struct NamedReference
{
    std::string_view name;
    char32_t point;
};

constexpr NamedReference NamedReferences[] = {
    {"amp", U'&'},     {"lt", U'<'},       {"gt", U'>'},       {"quot", U'"'},
    {"apos", U'\''},   {"nbsp", 0xA0},     {"iexcl", 0xA1},    {"cent", 0xA2},
    {"pound", 0xA3},   {"curren", 0xA4},   {"yen", 0xA5},      {"brvbar", 0xA6},
    {"sect", 0xA7},    {"uml", 0xA8},      {"copy", 0xA9},     {"ordf", 0xAA},
    {"laquo", 0xAB},   {"not", 0xAC},      {"shy", 0xAD},      {"reg", 0xAE},
    {"macr", 0xAF},    {"deg", 0xB0},      {"plusmn", 0xB1},   {"sup2", 0xB2},
    {"sup3", 0xB3},    {"acute", 0xB4},    {"micro", 0xB5},    {"para", 0xB6},
    {"middot", 0xB7},  {"cedil", 0xB8},    {"sup1", 0xB9},     {"ordm", 0xBA},
    {"raquo", 0xBB},   {"frac14", 0xBC},   {"frac12", 0xBD},   {"frac34", 0xBE},
    {"iquest", 0xBF},  {"Agrave", 0xC0},   {"Aacute", 0xC1},   {"Acirc", 0xC2},
    {"Atilde", 0xC3},  {"Auml", 0xC4},     {"Aring", 0xC5},    {"AElig", 0xC6},
    {"Ccedil", 0xC7},  {"Egrave", 0xC8},   {"Eacute", 0xC9},   {"Ecirc", 0xCA},
    {"Euml", 0xCB},    {"Igrave", 0xCC},   {"Iacute", 0xCD},   {"Icirc", 0xCE},
    {"Iuml", 0xCF},    {"ETH", 0xD0},      {"Ntilde", 0xD1},   {"Ograve", 0xD2},
    {"Oacute", 0xD3},  {"Ocirc", 0xD4},    {"Otilde", 0xD5},   {"Ouml", 0xD6},
    {"times", 0xD7},   {"Oslash", 0xD8},   {"Ugrave", 0xD9},   {"Uacute", 0xDA},
    {"Ucirc", 0xDB},   {"Uuml", 0xDC},     {"Yacute", 0xDD},   {"THORN", 0xDE},
    {"szlig", 0xDF},   {"agrave", 0xE0},   {"aacute", 0xE1},   {"acirc", 0xE2},
    {"atilde", 0xE3},  {"auml", 0xE4},     {"aring", 0xE5},    {"aelig", 0xE6},
    {"ccedil", 0xE7},  {"egrave", 0xE8},   {"eacute", 0xE9},   {"ecirc", 0xEA},
    {"euml", 0xEB},    {"igrave", 0xEC},   {"iacute", 0xED},   {"icirc", 0xEE},
    {"iuml", 0xEF},    {"eth", 0xF0},      {"ntilde", 0xF1},   {"ograve", 0xF2},
    {"oacute", 0xF3},  {"ocirc", 0xF4},    {"otilde", 0xF5},   {"ouml", 0xF6},
    {"divide", 0xF7},  {"oslash", 0xF8},   {"ugrave", 0xF9},   {"uacute", 0xFA},
    {"ucirc", 0xFB},   {"uuml", 0xFC},     {"yacute", 0xFD},   {"thorn", 0xFE},
    {"yuml", 0xFF},    {"OElig", 0x152},   {"oelig", 0x153},   {"Scaron", 0x160},
    {"scaron", 0x161}, {"euro", 0x20AC},   {"ndash", 0x2013},  {"mdash", 0x2014},
    {"lsquo", 0x2018}, {"rsquo", 0x2019},  {"sbquo", 0x201A},  {"ldquo", 0x201C},
    {"rdquo", 0x201D}, {"bdquo", 0x201E},  {"dagger", 0x2020}, {"Dagger", 0x2021},
    {"bull", 0x2022},  {"hellip", 0x2026}, {"permil", 0x2030}, {"trade", 0x2122},
    {"ensp", 0x2002},  {"emsp", 0x2003},   {"thinsp", 0x2009}, {"zwnj", 0x200C},
    {"zwj", 0x200D},   {"lrm", 0x200E},    {"rlm", 0x200F},
};

// A code point that no output may carry: a control character other than white space, a
// surrogate, a noncharacter; shown as U+FFFD.
bool isUnwanted(char32_t point)
{
    if (point < 0x20)
        return point != '\t' && point != '\n' && point != '\r' && point != '\f';
    if (point >= 0x7F && point <= 0x9F)
        return true;
    if (point >= 0xD800 && point <= 0xDFFF)
        return true;
    if (point >= 0xFDD0 && point <= 0xFDEF)
        return true;
    // The mask drops the lowest bit, so the last two code points of each plane match: 0x1FFFF &
    // 0xFFFE is 0xFFFE.
    return (point & 0xFFFE) == 0xFFFE || point > 0x10FFFF;
}

constexpr char32_t Replacement = 0xFFFD;

// Decodes one UTF-8 sequence of valid text at pos; advances pos.
char32_t nextPoint(std::string_view text, std::size_t& pos)
{
    const auto byte = static_cast<unsigned char>(text[pos]);
    // The first byte alone gives the length, which is why the text must be valid UTF-8 and pos
    // must stand at the start of a character. For 0xC3 0xA9 the length is 2 and the point (0x03 <<
    // 6) | 0x29 = 0xE9.
    std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    if (pos + length > text.size())
        length = text.size() - pos;
    char32_t point = length == 1   ? byte
                     : length == 2 ? byte & 0x1F
                     : length == 3 ? byte & 0x0F
                                   : byte & 0x07;
    for (std::size_t i = 1; i < length; ++i)
        point = (point << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
    pos += length;
    return point;
}

// A character reference at text (which starts with '&'): how many bytes it takes, 0 when it
// is none, and the code point it stands for.
std::size_t readReference(std::string_view text, char32_t& point)
{
    // A "&", one character and ";" are the least a reference can have.
    if (text.size() < 3)
        return 0;
    if (text[1] == '#') {
        std::size_t pos = 2;
        const bool hex = pos < text.size() && (text[pos] == 'x' || text[pos] == 'X');
        if (hex)
            ++pos;
        const std::size_t digitsStart = pos;
        std::uint32_t value = 0;
        // Eight digits are the limit, so even "FFFFFFFF" fits the 32-bit value without overflow. A
        // ninth digit stands where the ";" must be, and the whole is then no reference.
        while (pos < text.size() && pos - digitsStart < 8) {
            const char c = text[pos];
            int digit = -1;
            if (isAsciiDigit(c))
                digit = c - '0';
            else if (hex && system::lowerAscii(c) >= 'a' && system::lowerAscii(c) <= 'f')
                digit = system::lowerAscii(c) - 'a' + 10;
            if (digit < 0)
                break;
            value = value * (hex ? 16U : 10U) + static_cast<std::uint32_t>(digit);
            ++pos;
        }
        if (pos == digitsStart || pos >= text.size() || text[pos] != ';')
            return 0;
        // A well-formed number for an unwanted character still counts as a reference and is shown
        // as U+FFFD, so "&#0;" does not put a NUL into the output.
        point = value == 0 || isUnwanted(value) ? Replacement : value;
        // The count takes in the ";": "&#x41;" stops with pos at 5 and returns 6.
        return pos + 1;
    }
    std::size_t end = 1;
    // At most 11 characters of a name are read, which bounds the search for each stray "&"; the
    // names in the table are shorter.
    while (end < text.size() && end < 12 && (isAsciiAlpha(text[end]) || isAsciiDigit(text[end])))
        ++end;
    if (end >= text.size() || text[end] != ';')
        return 0;
    const std::string_view name = text.substr(1, end - 1);
    // Names are compared with their letter case, since "Eacute" and "eacute" are different
    // characters. An unknown name returns 0 and its "&" stays text.
    for (const NamedReference& reference : NamedReferences)
        if (reference.name == name) {
            point = reference.point;
            return end + 1;
        }
    return 0;
}

// What a scan of a cell meets, in order. Every kept tag that is opened is closed again.
class Visitor
{
public:
    virtual ~Visitor() = default;
    // The view holds only for the length of the call, as the scanner clears its buffer afterwards.
    // One stretch of text may come in several calls, so white space has to be collapsed across
    // them.
    virtual void text(std::string_view decoded) = 0;
    // href is empty for tags other than A; for A it is an address safeHref accepted.
    virtual void open(Tag tag, std::string_view href) = 0;
    virtual void close(Tag tag) = 0;
    // A break has no closing call.
    virtual void lineBreak() = 0;
};

// The address of a link that may be kept, cleaned as a browser reads it; empty when the
// link is not one of http, https or mailto.
std::string safeHref(std::string_view value)
{
    std::string decoded;
    // References are decoded before anything is judged, as a browser does it: "ht&#9;tp:" holds a
    // tab once decoded, the next step drops the tab, and the scheme reads "http:". Checking the
    // raw text would judge another address than the one followed.
    for (std::size_t pos = 0; pos < value.size();) {
        char32_t point = 0;
        const std::size_t used = value[pos] == '&' ? readReference(value.substr(pos), point) : 0;
        if (used != 0) {
            system::appendUtf8(decoded, point);
            pos += used;
            continue;
        }
        decoded += value[pos++];
    }
    // Browsers drop tabs and line ends anywhere in an address and trim what surrounds it.
    std::string cleaned;
    for (const char c : decoded)
        if (c != '\t' && c != '\n' && c != '\r')
            cleaned += c;
    std::size_t start = 0;
    while (start < cleaned.size() && static_cast<unsigned char>(cleaned[start]) <= 0x20)
        ++start;
    std::size_t end = cleaned.size();
    while (end > start && static_cast<unsigned char>(cleaned[end - 1]) <= 0x20)
        --end;
    cleaned = cleaned.substr(start, end - start);
    // Control characters at the ends were trimmed above; one still inside refuses the whole
    // address.
    for (const char c : cleaned)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return {};
    // The scheme may be in any letter case, but something must follow it, so "mailto:" alone is
    // refused. Addresses without a scheme, relative ones among them, are refused as well.
    for (const std::string_view scheme : {"http:", "https:", "mailto:"})
        if (cleaned.size() > scheme.size() &&
            equalsIgnoringCase(std::string_view(cleaned).substr(0, scheme.size()), scheme))
            return cleaned;
    return {};
}

// A tag at text (which starts with '<'): its length up to and with its '>', its name, whether
// it closes, and its href attribute. 0 when no tag starts there.
struct ParsedTag
{
    // Zero tells the caller there is no tag; the other members may be partly filled then and mean
    // nothing.
    std::size_t length = 0;
    std::string name;
    bool closing = false;
    bool hasHref = false;
    std::string href;
};

// Attributes are walked through even though only href is kept, because a quoted value may hold a
// ">" that does not end the tag.
ParsedTag parseTag(std::string_view text)
{
    ParsedTag tag;
    std::size_t pos = 1;
    if (pos < text.size() && text[pos] == '/') {
        tag.closing = true;
        ++pos;
    }
    if (pos >= text.size() || !isAsciiAlpha(text[pos]))
        return tag;
    while (pos < text.size() && (isAsciiAlpha(text[pos]) || isAsciiDigit(text[pos])))
        tag.name += system::lowerAscii(text[pos++]);
    // The name must end here: "<b-x>" is no tag, rather than a "b" with something behind it.
    if (pos < text.size() && !isHtmlSpace(text[pos]) && text[pos] != '/' && text[pos] != '>')
        return tag;
    while (pos < text.size()) {
        // A "/" between attributes counts as space, so "<br/>" reads like "<br>" and has length 5.
        while (pos < text.size() && (isHtmlSpace(text[pos]) || text[pos] == '/'))
            ++pos;
        if (pos >= text.size())
            return tag;
        if (text[pos] == '>') {
            tag.length = pos + 1;
            return tag;
        }
        std::string attribute;
        // The name may come out empty when a "=" stands first; the value branch then steps over
        // the "=", so each round moves on.
        while (pos < text.size() && !isHtmlSpace(text[pos]) && text[pos] != '=' &&
               text[pos] != '>' && text[pos] != '/')
            attribute += system::lowerAscii(text[pos++]);
        while (pos < text.size() && isHtmlSpace(text[pos]))
            ++pos;
        std::string value;
        if (pos < text.size() && text[pos] == '=') {
            ++pos;
            while (pos < text.size() && isHtmlSpace(text[pos]))
                ++pos;
            if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
                const char quote = text[pos++];
                const std::size_t close = text.find(quote, pos);
                // A quote that is never closed makes the whole no tag, and its "<" is shown as
                // text.
                if (close == std::string_view::npos)
                    return tag;
                value = text.substr(pos, close - pos);
                pos = close + 1;
            } else {
                // A value without quotes may hold "/", as addresses do, and ends at white space or
                // ">".
                while (pos < text.size() && !isHtmlSpace(text[pos]) && text[pos] != '>')
                    value += text[pos++];
            }
        }
        // The first href wins, as in browsers, even when it is empty.
        if (attribute == "href" && !tag.hasHref) {
            tag.hasHref = true;
            tag.href = value;
        }
    }
    return tag;
}

bool kept(std::string_view name, Tag& tag)
{
    // The index found is the Tag's value. For other names tag is left as it was.
    for (std::size_t i = 0; i < TagNames.size(); ++i)
        if (TagNames[i] == name) {
            tag = static_cast<Tag>(i);
            return true;
        }
    return false;
}

// A byte that stands for itself in every output: printable ASCII but markup's own two.
bool isPlainAscii(char c)
{
    return c >= 0x20 && c < 0x7F && c != '<' && c != '&';
}

// Reads the cell, handing its text and its kept tags to the visitor.
class Scanner
{
public:
    Scanner(std::string_view cell, Visitor& visitor) : m_visitor(visitor)
    {
        // One invalid byte makes the whole cell count as Windows-1252. After this the text is
        // valid UTF-8, which nextPoint relies on.
        if (!system::isValidUtf8(cell)) {
            // Kept in a member because m_cell is a view into it. Without conversion m_cell views
            // the caller's text, which must outlive the scanner.
            m_converted = system::windows1252ToUtf8(cell);
            cell = m_converted;
        }
        m_cell = cell;
    }

    void run()
    {
        std::size_t pos = 0;
        while (pos < m_cell.size()) {
            const char c = m_cell[pos];
            if (c == '<') {
                // markup() takes at least one byte, so the loop moves on even at a lone "<".
                pos += markup(pos);
                continue;
            }
            if (c == '&') {
                char32_t point = 0;
                // A reference's character goes into the text and is not scanned again: "&lt;b&gt;"
                // shows as "<b>" and opens nothing.
                const std::size_t used = readReference(m_cell.substr(pos), point);
                if (used != 0) {
                    system::appendUtf8(m_text, point);
                    pos += used;
                    continue;
                }
            }
            // A run of plain printable ASCII goes over whole.
            std::size_t end = pos;
            while (end < m_cell.size() && isPlainAscii(m_cell[end]))
                ++end;
            if (end > pos) {
                m_text.append(m_cell.substr(pos, end - pos));
                pos = end;
                continue;
            }
            // What reaches this point is white space other than the blank, a "&" that begins no
            // reference, a control character or a character beyond ASCII.
            const std::size_t start = pos;
            const char32_t point = nextPoint(m_cell, pos);
            if (isUnwanted(point))
                system::appendUtf8(m_text, Replacement);
            else
                m_text.append(m_cell.substr(start, pos - start));
        }
        // The last text must be handed on before the closings, or it would land behind them. Tags
        // left open are then closed from the innermost outwards.
        flush();
        while (!m_open.empty()) {
            m_visitor.close(m_open.back());
            m_open.pop_back();
        }
    }

private:
    void flush()
    {
        // Called before each tag event, so that text and tags arrive in the order of the cell;
        // empty text is not reported.
        if (!m_text.empty())
            m_visitor.text(m_text);
        m_text.clear();
    }

    // Markup at pos: a comment, a kept tag, or text; how many bytes it took.
    std::size_t markup(std::size_t pos)
    {
        const std::string_view rest = m_cell.substr(pos);
        if (rest.starts_with("<!--")) {
            // The search starts behind the opening "<!--", so its own dashes cannot end the
            // comment. An unclosed comment falls through and shows as text, as "!" starts no tag
            // name.
            const std::size_t end = rest.find("-->", 4);
            if (end != std::string_view::npos) {
                flush();
                return end + 3;
            }
        }
        const ParsedTag parsed = parseTag(rest);
        Tag tag = Tag::B;
        // take() stands last because it already reports to the visitor. On refusal only the "<" is
        // used up; the rest of the tag is then scanned as text, so "<table>" shows as written.
        if (parsed.length == 0 || !kept(parsed.name, tag) || !take(parsed, tag)) {
            m_text += '<';
            return 1;
        }
        return parsed.length;
    }

    // Hands a kept tag on; false when it must show as text: a link to another kind of
    // address, a link in a link, a closing tag of nothing open.
    bool take(const ParsedTag& parsed, Tag tag)
    {
        // "</br>" gives a break too. Br never enters m_open, having nothing to close.
        if (tag == Tag::Br) {
            flush();
            m_visitor.lineBreak();
            return true;
        }
        if (!parsed.closing) {
            std::string href;
            if (tag == Tag::A) {
                // Both tests come before flush() and open(), so a refused link leaves the visitor
                // and m_open untouched.
                href = safeHref(parsed.href);
                if (href.empty() || isOpen(Tag::A))
                    return false;
            }
            flush();
            m_visitor.open(tag, href);
            m_open.push_back(tag);
            return true;
        }
        // Without this test the loop below would empty the whole stack for a closing tag that
        // matches nothing.
        if (!isOpen(tag))
            return false;
        flush();
        // Whatever was opened inside it ends with it, as a browser ends it.
        while (!m_open.empty()) {
            // For "<b><i>x</b>" this closes i, then b. A later "</i>" finds nothing open and shows
            // as text.
            const Tag last = m_open.back();
            m_open.pop_back();
            m_visitor.close(last);
            if (last == tag)
                break;
        }
        return true;
    }

    bool isOpen(Tag tag) const
    {
        for (const Tag open : m_open)
            if (open == tag)
                return true;
        return false;
    }

    Visitor& m_visitor;
    std::string m_converted;
    std::string_view m_cell;
    std::string m_text;
    // The open tags, innermost last; it follows the open and close calls the visitor has had.
    std::vector<Tag> m_open;
};

class HtmlVisitor : public Visitor
{
public:
    std::string out;

    void text(std::string_view decoded) override { out += escapeHtmlText(decoded); }
    void open(Tag tag, std::string_view href) override
    {
        out += '<';
        out += nameOf(tag);
        if (tag == Tag::A) {
            out += " href=\"";
            // The address was decoded by safeHref and goes between double quotes, so it must be
            // escaped again or a quote in it would end the attribute.
            out += escapeHtmlText(href);
            out += "\" rel=\"noopener noreferrer\"";
        }
        out += '>';
    }
    void close(Tag tag) override
    {
        out += "</";
        out += nameOf(tag);
        out += '>';
    }
    void lineBreak() override { out += "<br>"; }
};

// Visible text with white space collapsed, each break a line end.
class PlainVisitor : public Visitor
{
public:
    std::string out;

    void text(std::string_view decoded) override
    {
        for (std::size_t pos = 0; pos < decoded.size();) {
            std::size_t end = pos;
            // Runs of visible ASCII are copied whole; other bytes go through nextPoint one
            // character at a time.
            while (end < decoded.size() && decoded[end] > 0x20 && decoded[end] < 0x7F)
                ++end;
            if (end > pos) {
                if (m_space && !out.empty() && out.back() != '\n')
                    out += ' ';
                m_space = false;
                out.append(decoded.substr(pos, end - pos));
                if (m_link)
                    m_linkText.append(decoded.substr(pos, end - pos));
                pos = end;
                continue;
            }
            const std::size_t start = pos;
            const char32_t point = nextPoint(decoded, pos);
            if (point < 0x80 && isHtmlSpace(static_cast<char>(point))) {
                // A space is only noted and is written before the next visible character. So none
                // appears at the start, at the end or after a line end, and "a <b> b" gets one
                // although its blanks come in two calls.
                m_space = true;
                continue;
            }
            if (m_space && !out.empty() && out.back() != '\n')
                out += ' ';
            m_space = false;
            out.append(decoded.substr(start, pos - start));
            if (m_link)
                m_linkText.append(decoded.substr(start, pos - start));
        }
    }
    void open(Tag tag, std::string_view href) override
    {
        if (tag == Tag::A) {
            m_link = true;
            m_href = href;
            m_linkText.clear();
        }
    }
    void close(Tag tag) override
    {
        if (tag != Tag::A)
            return;
        m_link = false;
        std::string_view shown = m_href;
        if (equalsIgnoringCase(shown.substr(0, 7), "mailto:"))
            shown.remove_prefix(7);
        // The address follows in brackets unless the link's text already is the address, with or
        // without "mailto:". A link reading "manual" becomes "manual (address)". m_linkText leaves
        // white space out.
        if (m_linkText != m_href && m_linkText != shown) {
            if (!out.empty() && out.back() != '\n')
                out += ' ';
            out += '(';
            out += shown;
            out += ')';
        }
    }
    void lineBreak() override
    {
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        out += '\n';
        // A space noted before the break would otherwise count for the next line.
        m_space = false;
    }

private:
    bool m_space = false;
    bool m_link = false;
    std::string m_href;
    std::string m_linkText;
};

bool isAlnumByte(char c)
{
    // Each byte of a character beyond ASCII counts as a letter, so no decoding is needed here.
    return isAsciiAlpha(c) || isAsciiDigit(c) || static_cast<unsigned char>(c) >= 0x80;
}

bool isAsciiPunctuation(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x21 && byte <= 0x2F) || (byte >= 0x3A && byte <= 0x40) ||
           (byte >= 0x5B && byte <= 0x60) || (byte >= 0x7B && byte <= 0x7E);
}

// Whether text at pos ('&') would be read as a character reference.
bool looksLikeReference(std::string_view text, std::size_t pos)
{
    // Looser than readReference: any name and any length will do, as a Markdown reader may know
    // more names than the table here. An escape too many is harmless, because "\&" shows as "&".
    std::size_t end = pos + 1;
    if (end < text.size() && text[end] == '#') {
        ++end;
        if (end < text.size() && (text[end] == 'x' || text[end] == 'X'))
            ++end;
    }
    const std::size_t start = end;
    while (end < text.size() && (isAsciiAlpha(text[end]) || isAsciiDigit(text[end])))
        ++end;
    return end > start && end < text.size() && text[end] == ';';
}

// Markdown written piece by piece: white space collapsed across the pieces, escapes chosen
// by what stands around each character.
class MarkdownWriter
{
public:
    explicit MarkdownWriter(MarkdownPlace place) : m_place(place) {}

    void text(std::string_view text)
    {
        for (std::size_t pos = 0; pos < text.size();) {
            const std::size_t start = pos;
            const char32_t point = nextPoint(text, pos);
            // Control characters count as white space here and join the pending space.
            if (point < 0x20 || point == 0x7F || (point < 0x80 && isHtmlSpace(char(point)))) {
                m_space = true;
                continue;
            }
            spaceIfPending();
            if (point >= 0x80) {
                if (isUnwanted(point))
                    system::appendUtf8(m_out, Replacement);
                else
                    m_out.append(text.substr(start, pos - start));
                // Stands for any letter beyond ASCII, so that an underscore after one counts as
                // being inside a word.
                m_prev = 'a';
                m_atStart = false;
                continue;
            }
            character(text, start);
        }
    }

    // For markup that is already finished: no escapes are added. It also ends the start of the
    // block, so a "#" or "-" after a tag needs no escape.
    void raw(std::string_view markup)
    {
        spaceIfPending();
        m_out += markup;
        m_prev = '>';
        m_atStart = false;
        m_digits = false;
    }

    std::string take() { return std::move(m_out); }

private:
    void spaceIfPending()
    {
        // White space before the first output is dropped, as it could indent the block.
        if (m_space && !m_out.empty()) {
            m_out += ' ';
            m_prev = ' ';
        }
        m_space = false;
    }

    void escaped(char c)
    {
        m_out += '\\';
        m_out += c;
    }

    void character(std::string_view text, std::size_t pos)
    {
        const char c = text[pos];
        // The look ahead ends with this piece; '\0' says that what follows is not known.
        const char next = pos + 1 < text.size() ? text[pos + 1] : '\0';
        const bool block = m_place == MarkdownPlace::Block && m_atStart;
        bool escape = false;
        switch (c) {
        case '\\':
            // Before a letter a backslash is literal in Markdown, so "C:\data" stays as it is. At
            // the end of a piece it is doubled, because markup may follow.
            escape = next == '\0' || isAsciiPunctuation(next);
            break;
        case '`':
        case '*':
        case '<':
        case '[':
        case ']':
        case '~':
        case '$':
            escape = true;
            break;
        case '_':
            // Between letters or digits an underscore starts no emphasis, so CUST_NO stays
            // readable while "_x" becomes "\_x".
            escape = !(isAlnumByte(m_prev) && isAlnumByte(next));
            break;
        case '&':
            escape = looksLikeReference(text, pos);
            break;
        case '|':
            // A bar would end the table cell.
            escape = m_place == MarkdownPlace::Cell;
            break;
        case '#':
            // In a heading a "#" after a space could be read as the closing row of signs, so
            // "Field #" becomes "Field \#".
            escape =
                block || (m_place == MarkdownPlace::Heading && (m_out.empty() || m_prev == ' '));
            break;
        case '-':
        case '+':
        case '>':
        case '=':
            escape = block;
            break;
        case '.':
        case ')':
            // m_digits still tells about the characters before this one: for "12." it is true,
            // giving "12\.", while in "v1." the leading letter keeps it false.
            escape = m_digits;
            break;
        default:
            break;
        }
        // "1. " or "1) " at the start of a block would begin a numbered list.
        const bool digit = isAsciiDigit(c);
        // Set only after the switch, which needs the old value for "." and ")".
        m_digits = digit && (m_atStart || m_digits) && m_place == MarkdownPlace::Block;
        if (escape)
            escaped(c);
        else
            m_out += c;
        m_prev = c;
        // Digits leave the start open, so that the whole number at the front of a block is
        // followed.
        m_atStart = m_atStart && digit;
    }

    MarkdownPlace m_place;
    std::string m_out;
    bool m_space = false;
    bool m_atStart = true;
    bool m_digits = false;
    // The last source character without its escape; the blank at first makes a leading underscore
    // count as outside a word.
    char m_prev = ' ';
};

class MarkdownVisitor : public Visitor
{
public:
    explicit MarkdownVisitor(MarkdownPlace place) : writer(place) {}
    MarkdownWriter writer;

    void text(std::string_view decoded) override { writer.text(decoded); }
    void open(Tag tag, std::string_view href) override
    {
        // Kept tags are written as inline HTML, which Markdown passes through, so the address
        // needs HTML escapes and no backslashes.
        std::string markup = "<";
        markup += nameOf(tag);
        if (tag == Tag::A) {
            markup += " href=\"";
            markup += escapeHtmlText(href);
            markup += '"';
        }
        markup += '>';
        writer.raw(markup);
    }
    void close(Tag tag) override
    {
        std::string markup = "</";
        markup += nameOf(tag);
        markup += '>';
        writer.raw(markup);
    }
    // Written as a tag because a real line end would break off a table row or a heading.
    void lineBreak() override { writer.raw("<br>"); }
};

} // namespace

// Both kinds of quote are escaped, so the result fits an attribute value as well as text.
// References in the input are not recognised: "&amp;" becomes "&amp;amp;", so callers pass decoded
// text.
std::string escapeHtmlText(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        switch (c) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '"':
            result += "&quot;";
            break;
        case '\'':
            result += "&#39;";
            break;
        default:
            result += c;
            break;
        }
    }
    return result;
}

std::string safeHtml(std::string_view cell)
{
    HtmlVisitor visitor;
    // The visitor outlives the scanner, which holds only a reference to it, and is read after
    // run() has closed all tags.
    Scanner(cell, visitor).run();
    return std::move(visitor.out);
}

std::string plainText(std::string_view cell)
{
    // Plain words, the most of descriptions, need no scanner: white space collapsed alone.
    bool plain = true;
    // A "<", a "&", a control character other than white space or a byte beyond ASCII sends the
    // cell to the scanner.
    for (const char c : cell)
        plain = plain && (isPlainAscii(c) || isHtmlSpace(c));
    if (plain) {
        std::string out;
        out.reserve(cell.size());
        std::size_t pos = 0;
        while (pos < cell.size()) {
            while (pos < cell.size() && isHtmlSpace(cell[pos]))
                ++pos;
            std::size_t end = pos;
            while (end < cell.size() && !isHtmlSpace(cell[end]))
                ++end;
            // Only white space was left, so no trailing blank is added.
            if (end == pos)
                break;
            if (!out.empty())
                out += ' ';
            out.append(cell.substr(pos, end - pos));
            pos = end;
        }
        return out;
    }
    PlainVisitor visitor;
    Scanner(cell, visitor).run();
    std::string& out = visitor.out;
    // Breaks at either end of the cell are dropped; those between words stay as line ends.
    while (!out.empty() && (out.back() == ' ' || out.back() == '\n'))
        out.pop_back();
    std::size_t start = 0;
    while (start < out.size() && out[start] == '\n')
        ++start;
    return out.substr(start);
}

std::string markdownText(std::string_view text, MarkdownPlace place)
{
    // Declared outside the branch because text becomes a view into it. The test is the same as the
    // scanner's.
    std::string converted;
    if (!system::isValidUtf8(text)) {
        converted = system::windows1252ToUtf8(text);
        text = converted;
    }
    MarkdownWriter writer(place);
    // Nothing is read as markup here: "<b>" comes out as "\<b>" and shows as written, where
    // safeMarkdown would keep the tag.
    writer.text(text);
    return writer.take();
}

std::string safeMarkdown(std::string_view cell, MarkdownPlace place)
{
    MarkdownVisitor visitor(place);
    // place decides only which characters of the text are escaped; the tags are written alike
    // everywhere.
    Scanner(cell, visitor).run();
    return visitor.writer.take();
}

// Other punctuation is dropped and each space gives its own hyphen, so "A & B" becomes "a--b".
// Letters beyond ASCII keep their bytes and their case. Equal headings give equal anchors; nothing
// here numbers them.
std::string headingAnchor(std::string_view text)
{
    std::string anchor;
    for (const char c : text) {
        if (c >= 'A' && c <= 'Z')
            anchor += system::lowerAscii(c);
        else if (isAsciiAlpha(c) || isAsciiDigit(c) || c == '_' || c == '-' ||
                 static_cast<unsigned char>(c) >= 0x80)
            anchor += c;
        else if (c == ' ')
            anchor += '-';
    }
    return anchor;
}

} // namespace tabledoc::doc

#include "Dictionary.h"

#include "PageText.h"
#include "Utf8.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>

namespace tabledoc::doc {

namespace {

// A run of the page's fixed text and the line ends in it, counted once, so that reading a page
// counts lines only in its cells.
struct Fixed
{
    std::string_view text;
    std::size_t lineEnds;

    constexpr Fixed(std::string_view fixed)
        : text(fixed),
          lineEnds(static_cast<std::size_t>(std::count(fixed.begin(), fixed.end(), '\n')))
    {
    }
};

// The page as the renderer writes it. A page starts where its first run stands; the charset
// line is there on pages of today's tabledoc.
constexpr std::string_view PageStart = pagetext::PageStart;
constexpr std::string_view CharsetLine = pagetext::CharsetLine;
constexpr Fixed TitleStart{pagetext::TitleStart};
constexpr std::string_view TitleEnd = pagetext::TitleEnd;
constexpr Fixed BeforePathCell{pagetext::BeforePathCell};
constexpr Fixed BeforeAliasCell{pagetext::BeforeAliasCell};
constexpr Fixed BeforeDescriptionCell{pagetext::BeforeDescriptionCell};
constexpr Fixed HeadingRow{pagetext::HeadingRow};
constexpr Fixed RowStart{pagetext::RowStart};
constexpr Fixed BeforeNameCell{pagetext::BeforeNameCell};
constexpr Fixed BeforeTypeCell{pagetext::BeforeTypeCell};
constexpr Fixed BeforeSizeCell{pagetext::BeforeSizeCell};
constexpr Fixed BeforeDecimalsCell{pagetext::BeforeDecimalsCell};
constexpr Fixed BeforeFieldDescriptionCell{pagetext::BeforeFieldDescriptionCell};
constexpr Fixed RowEnd{pagetext::RowEnd};
constexpr Fixed ClosingStart{pagetext::ClosingStart};
constexpr Fixed ClosingEnd{pagetext::ClosingEnd};
constexpr std::string_view LineEnd = pagetext::LineEnd;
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

// Bytes read eight at a time, in the byte order of the machine.
inline std::uint64_t wordAt(const char* p)
{
    std::uint64_t w = 0;
    std::memcpy(&w, p, 8);
    return w;
}

constexpr std::uint64_t EveryByte = 0x0101010101010101ULL;
constexpr std::uint64_t Low7Bits = 0x7F7F7F7F7F7F7F7FULL;

// The top bit of each byte of w that equals c, and no other bit.
inline std::uint64_t bytesEqual(std::uint64_t w, char c)
{
    const std::uint64_t x = w ^ (EveryByte * static_cast<unsigned char>(c));
    return ~(((x & Low7Bits) + Low7Bits) | x | Low7Bits);
}

// How many bytes of x have their top bit set, for an x with no other bits.
inline std::size_t topBits(std::uint64_t x)
{
    return static_cast<std::size_t>(((x >> 7) * EveryByte) >> 56);
}

// memcmp(a, b, n) == 0 without the call: most runs of the page are short, and comparing them
// is most of what reading a page costs.
inline bool sameBytes(const char* a, const char* b, std::size_t n)
{
    if (n < 8) {
        for (; n > 0; ++a, ++b, --n) {
            if (*a != *b)
                return false;
        }
        return true;
    }
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        if (((wordAt(a + i) ^ wordAt(b + i)) | (wordAt(a + i + 8) ^ wordAt(b + i + 8)) |
             (wordAt(a + i + 16) ^ wordAt(b + i + 16)) |
             (wordAt(a + i + 24) ^ wordAt(b + i + 24))) != 0)
            return false;
    }
    for (; i + 8 < n; i += 8) {
        if (wordAt(a + i) != wordAt(b + i))
            return false;
    }
    // The last word overlaps the one before.
    return wordAt(a + n - 8) == wordAt(b + n - 8);
}

// The line feeds in text.
inline std::size_t lineEndsIn(std::string_view text)
{
    std::size_t count = 0;
    std::size_t at = 0;
    const char* p = text.data();
    while (text.size() - at >= 8) {
        // Each line feed puts one bit in its byte's lane; 255 words fill a lane at most.
        const std::size_t words = std::min<std::size_t>((text.size() - at) / 8, 255);
        std::uint64_t lanes = 0;
        for (std::size_t i = 0; i < words; ++i)
            lanes += bytesEqual(wordAt(p + at + 8 * i), '\n') >> 7;
        constexpr std::uint64_t EvenBytes = 0x00FF00FF00FF00FFULL;
        const std::uint64_t pairs = (lanes & EvenBytes) + ((lanes >> 8) & EvenBytes);
        count += static_cast<std::size_t>((pairs * 0x0001000100010001ULL) >> 48);
        at += 8 * words;
    }
    for (; at < text.size(); ++at)
        count += p[at] == '\n' ? 1U : 0U;
    return count;
}

// The first '<' at or after from. A cell is mostly a few bytes, too few for a call to pay.
inline std::size_t findTagOpen(std::string_view text, std::size_t from)
{
    std::size_t at = from;
    for (const std::size_t near = std::min(text.size(), from + 32); near - at >= 8; at += 8) {
        if (const std::uint64_t found = bytesEqual(wordAt(text.data() + at), '<'); found != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return at + static_cast<std::size_t>(std::countr_zero(found) / 8);
            break;
        }
    }
    return text.find('<', at);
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
            m_line += lineEndsIn(m_text.substr(m_pos, offset - m_pos));
            m_pos = offset;
        }
        return m_line;
    }

    /// Moves on from the last offset asked for to offset, over lineEnds line ends counted
    /// elsewhere.
    void skip(std::size_t offset, std::size_t lineEnds)
    {
        m_pos = offset;
        m_line += lineEnds;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_line = 1;
};

// Where in a page a step stands, put in words only when the step fails.
struct Place
{
    // Two words, so that it travels in registers.
    const char* text;    ///< "after the Alias cell"
    std::size_t row = 0; ///< the row of the field table it is in, from 1; 0 for none

    std::string words() const
    {
        std::string result(text);
        if (row != 0)
            result += " of row " + std::to_string(row);
        return result;
    }
};

// Reads one page from the start of text. No cell, title or comment runs on past the start of
// another page, so a broken page costs no more than its own bytes and a page never holds
// another's start.
class PageParser
{
public:
    explicit PageParser(std::string_view text) : m_region(text) {}

    bool parse(ReadPage& page);

    std::size_t end() const { return m_pos; }
    /// The line ends in the page read.
    std::size_t lineEnds() const { return m_lineEnds; }
    std::size_t failedAt() const { return m_failedAt; }
    const std::string& reason() const { return m_reason; }

private:
    // The common case inline, where reading a page spends its time; what is unusual is out
    // of line.
    bool literal(const Fixed& expected, Place where)
    {
        if (!at(expected.text))
            return mismatch(expected.text, where);
        m_pos += expected.text.size();
        m_lineEnds += expected.lineEnds;
        return true;
    }
    bool mismatch(std::string_view expected, Place where);
    bool cell(std::string_view& out, Place what)
    {
        if constexpr (std::endian::native == std::endian::little) {
            // Most cells are a few bytes closed by </td>: found in the first words read, their
            // line feeds counted from the same words.
            const char* text = m_region.data();
            std::size_t lineEnds = 0;
            for (std::size_t at = m_pos; m_region.size() - at >= 8 && at - m_pos < 32; at += 8) {
                const std::uint64_t word = wordAt(text + at);
                const std::uint64_t opens = bytesEqual(word, '<');
                const std::uint64_t feeds = bytesEqual(word, '\n');
                if (opens == 0) {
                    lineEnds += topBits(feeds);
                    continue;
                }
                const std::size_t open = at + static_cast<std::size_t>(std::countr_zero(opens) / 8);
                if (m_region.size() - open < 5 || std::memcmp(text + open, "</td>", 5) != 0)
                    break;
                const std::uint64_t first = opens & (~opens + 1);
                out = m_region.substr(m_pos, open - m_pos);
                m_lineEnds += lineEnds + topBits(feeds & (first - 1));
                m_pos = open;
                return true;
            }
        }
        return markedCell(out, what);
    }
    bool markedCell(std::string_view& out, Place what);
    bool row(std::vector<ReadField>& fields);
    bool fail(std::size_t at, std::string reason);
    bool endCell(std::string_view& out, std::size_t start, std::size_t end)
    {
        out = m_region.substr(start, end - start);
        m_lineEnds += lineEndsIn(out);
        m_pos = end;
        return true;
    }
    bool at(std::string_view expected) const
    {
        return m_region.size() - m_pos >= expected.size() &&
               sameBytes(m_region.data() + m_pos, expected.data(), expected.size());
    }
    bool pageStartAt(std::size_t at) const
    {
        return m_region.size() - at >= PageStart.size() &&
               sameBytes(m_region.data() + at, PageStart.data(), PageStart.size());
    }
    std::size_t commentEnd(std::size_t open) const;

    std::string_view m_region;
    std::size_t m_pos = 0;
    std::size_t m_lineEnds = 0;
    std::size_t m_failedAt = 0;
    std::string m_reason;
};

bool PageParser::fail(std::size_t at, std::string reason)
{
    m_failedAt = at;
    m_reason = std::move(reason);
    return false;
}

bool PageParser::mismatch(std::string_view expected, Place where)
{
    const std::string_view rest = m_region.substr(m_pos);
    const std::size_t length = std::min(rest.size(), expected.size());
    const auto differs = std::mismatch(
        expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(length), rest.begin());
    const auto common = static_cast<std::size_t>(differs.first - expected.begin());
    // Another page starting here is this one stopping short, whatever it has in common.
    for (std::size_t at = m_region.find('<', std::max<std::size_t>(m_pos, 1));
         at != std::string_view::npos && at <= m_pos + common; at = m_region.find('<', at + 1)) {
        if (pageStartAt(at))
            return fail(at, "the page stops " + where.words());
    }
    if (common == rest.size())
        return fail(m_pos + common, "the page stops " + where.words());
    return fail(m_pos + common, "the page is not as tabledoc writes it " + where.words());
}

// Just after the --> that closes the comment opened at open, or npos. As in a browser,
// "<!-->" and "<!--->" close where they stand.
std::size_t PageParser::commentEnd(std::size_t open) const
{
    for (std::size_t at = m_region.find('>', open + 4); at != std::string_view::npos;
         at = m_region.find('>', at + 1)) {
        // The '>' of "<html>" that starts another page.
        if (at >= open + 9 && pageStartAt(at - 5))
            return std::string_view::npos;
        if (m_region[at - 1] == '-' && m_region[at - 2] == '-')
            return at + 1;
    }
    return std::string_view::npos;
}

// A cell ends at the first </td> that a browser would take as its end: not one inside a
// comment, and not one of a table nested in the cell. Every byte before it is the cell's.
bool PageParser::markedCell(std::string_view& out, Place what)
{
    const std::size_t start = m_pos;
    std::size_t nested = 0;
    std::size_t at = start;
    while (true) {
        const std::size_t open = findTagOpen(m_region, at);
        if (open == std::string_view::npos)
            return fail(start, "the " + what.words() + " has no </td>");
        const char next = open + 1 < m_region.size() ? m_region[open + 1] : '\0';
        if (next == 'h' && pageStartAt(open))
            return fail(start, "the " + what.words() + " has no </td>");
        if (next == '!' && m_region.compare(open, 4, "<!--") == 0) {
            at = commentEnd(open);
            if (at == std::string_view::npos)
                return fail(open, "a comment in the " + what.words() + " has no -->");
        } else if (next == '/' && tagAt(m_region, open, "</td")) {
            if (nested == 0) {
                return endCell(out, start, open);
            }
            at = open + 4;
        } else if (lower(next) == 't' && tagAt(m_region, open, "<table")) {
            ++nested;
            at = open + 6;
        } else if (next == '/' && tagAt(m_region, open, "</table")) {
            if (nested > 0)
                --nested;
            at = open + 7;
        } else {
            at = open + 1;
        }
    }
}

bool PageParser::row(std::vector<ReadField>& fields)
{
    const std::size_t number = fields.size() + 1;
    std::string_view order, name, type, size, decimals, description;
    // The caller saw the row start.
    m_pos += RowStart.text.size();
    m_lineEnds += RowStart.lineEnds;
    if (!cell(order, {"Order cell", number}) ||
        !literal(BeforeNameCell, {"after the Order cell", number}) ||
        !cell(name, {"Field name cell", number}) ||
        !literal(BeforeTypeCell, {"after the Field name cell", number}) ||
        !cell(type, {"Data type cell", number}) ||
        !literal(BeforeSizeCell, {"after the Data type cell", number}) ||
        !cell(size, {"Size cell", number}) ||
        !literal(BeforeDecimalsCell, {"after the Size cell", number}) ||
        !cell(decimals, {"Decimals cell", number}) ||
        !literal(BeforeFieldDescriptionCell, {"after the Decimals cell", number}) ||
        !cell(description, {"Description cell", number}) ||
        !literal(RowEnd, {"after the Description cell", number}))
        return false;
    fields.push_back({std::string(order), decodeHtml(name), std::string(type), std::string(size),
                      std::string(decimals), std::string(description),
                      static_cast<std::size_t>(description.data() - m_region.data())});
    return true;
}

bool PageParser::parse(ReadPage& page)
{
    static constexpr Fixed Start{PageStart};
    if (!literal(Start, {"at its start"}))
        return false;
    if (m_region.substr(m_pos).starts_with(CharsetLine)) {
        page.charsetLine = true;
        m_pos += CharsetLine.size();
        ++m_lineEnds;
    }
    if (!literal(TitleStart, {"at its title"}))
        return false;
    std::size_t titleEnd = m_region.find('<', m_pos);
    while (titleEnd != std::string_view::npos && !pageStartAt(titleEnd) &&
           !m_region.substr(titleEnd).starts_with(TitleEnd))
        titleEnd = m_region.find('<', titleEnd + 1);
    if (titleEnd == std::string_view::npos || pageStartAt(titleEnd))
        return fail(m_pos, "the page's title has no </title>");
    const std::string_view title = m_region.substr(m_pos, titleEnd - m_pos);
    page.titlePath = decodeHtml(title);
    m_lineEnds += static_cast<std::size_t>(std::count(title.begin(), title.end(), '\n')) + 1;
    m_pos = titleEnd + TitleEnd.size();

    std::string_view pathCell, alias, description;
    if (!literal(BeforePathCell, {"after its title"}) ||
        !cell(pathCell, {"\"Name of the table\" cell"}))
        return false;
    page.path = decodeHtml(pathCell);
    if (!literal(BeforeAliasCell, {"after the \"Name of the table\" cell"}) ||
        !cell(alias, {"Alias cell"}) || !literal(BeforeDescriptionCell, {"after the Alias cell"}) ||
        !cell(description, {"Description cell"}) ||
        !literal(HeadingRow, {"after the Description cell"}))
        return false;
    page.alias = alias;
    page.description = description;
    page.aliasAt = static_cast<std::size_t>(alias.data() - m_region.data());
    page.descriptionAt = static_cast<std::size_t>(description.data() - m_region.data());

    while (at(RowStart.text)) {
        if (!row(page.fields))
            return false;
    }

    if (!literal(ClosingStart, page.fields.empty() ? Place{"after the heading row of its fields"}
                                                   : Place{"after its last row"}))
        return false;
    const std::size_t totalEnd = m_region.find('<', m_pos);
    if (totalEnd == std::string_view::npos)
        return fail(m_pos, "the page stops in its \"Size of the registration\" line");
    page.recordSize.assign(m_region.substr(m_pos, totalEnd - m_pos));
    m_lineEnds +=
        static_cast<std::size_t>(std::count(page.recordSize.begin(), page.recordSize.end(), '\n'));
    m_pos = totalEnd;
    if (!literal(ClosingEnd, {"in its closing lines"}))
        return false;
    page.finalLineEnd = m_region.substr(m_pos).starts_with(LineEnd);
    if (page.finalLineEnd) {
        m_pos += LineEnd.size();
        ++m_lineEnds;
    }
    return true;
}

std::string noteFor(std::string_view text)
{
    if (text.find(PageStartLf) != std::string_view::npos)
        return "a page whose lines end in LF alone, not in CR LF as tabledoc writes them, is "
               "kept as text";
    return "text outside any page";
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
    data::appendUtf8(out, value);
    return i + 1;
}

// Whether text is UTF-8, by the engine's check, run only over the stretches that are not
// ASCII: no sequence holds an ASCII byte, so the whole is valid when each stretch is.
bool isUtf8(std::string_view text)
{
    constexpr std::uint64_t HighBits = 0x8080808080808080ULL;
    const std::size_t size = text.size();
    std::size_t at = 0;
    while (at < size) {
        while (size - at >= 32) {
            std::uint64_t words[4];
            std::memcpy(words, text.data() + at, 32);
            if (((words[0] | words[1] | words[2] | words[3]) & HighBits) != 0)
                break;
            at += 32;
        }
        while (at < size && static_cast<unsigned char>(text[at]) < 0x80)
            ++at;
        std::size_t end = at;
        while (end < size && static_cast<unsigned char>(text[end]) >= 0x80)
            ++end;
        if (end > at && !data::isValidUtf8(text.substr(at, end - at)))
            return false;
        at = end;
    }
    return true;
}

// Where the next page starts at or after from; the page's first lines are long enough for a
// search that skips most bytes of the text between.
std::size_t findPageStart(std::string_view text, std::size_t from)
{
    static const std::boyer_moore_horspool_searcher searcher(PageStart.begin(), PageStart.end());
    const auto found =
        std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), searcher);
    return found == text.end() ? std::string_view::npos
                               : static_cast<std::size_t>(found - text.begin());
}

} // namespace

std::size_t Dictionary::pageCount() const
{
    return static_cast<std::size_t>(
        std::count_if(pieces.begin(), pieces.end(), [](const DictionaryPiece& piece) {
            return piece.kind == DictionaryPiece::Kind::Page;
        }));
}

std::string dictionaryText(std::string bytes, SourceEncoding& encoding)
{
    if (isUtf8(bytes)) {
        encoding = SourceEncoding::Utf8;
        return bytes;
    }
    encoding = SourceEncoding::Windows1252;
    return data::windows1252ToUtf8(bytes);
}

Dictionary readDictionary(std::string bytes)
{
    Dictionary dictionary;
    dictionary.text = dictionaryText(std::move(bytes), dictionary.encoding);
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
    std::size_t start = findPageStart(text, 0);
    while (start != std::string_view::npos) {
        addText(pos, start, lines.lineAt(pos), {}, false);
        PageParser parser(text.substr(start));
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
            lines.skip(pos, parser.lineEnds());
            start = findPageStart(text, pos);
        } else {
            // Up to the next page, which the parser did not pass.
            const std::size_t next = findPageStart(text, start + PageStart.size());
            const std::size_t regionEnd = next == std::string_view::npos ? text.size() : next;
            // A step may fail a byte or two into the next page's first line.
            const std::size_t failedLine =
                lines.lineAt(std::min(start + parser.failedAt(), regionEnd));
            std::string note = "a page kept as text";
            if (!page.path.empty())
                note += " (its table: " + page.path + ")";
            note += ": " + parser.reason() + " (line " + std::to_string(failedLine) + ")";
            addText(start, regionEnd, pageLine, std::move(note), true);
            pos = regionEnd;
            start = next;
        }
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

std::vector<std::size_t> blankCells(const Dictionary& dictionary)
{
    std::vector<std::size_t> cells;
    for (const DictionaryPiece& piece : dictionary.pieces) {
        if (piece.kind != DictionaryPiece::Kind::Page)
            continue;
        const ReadPage& page = piece.page;
        if (isBlankCell(page.alias))
            cells.push_back(piece.offset + page.aliasAt);
        if (isBlankCell(page.description))
            cells.push_back(piece.offset + page.descriptionAt);
        for (const ReadField& field : page.fields) {
            if (isBlankCell(field.description))
                cells.push_back(piece.offset + field.descriptionAt);
        }
    }
    return cells;
}

std::string decodeHtml(std::string_view text)
{
    if (text.find('&') == std::string_view::npos)
        return std::string(text);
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

#include "Dictionary.h"

#include "Ascii.h"
#include "PageText.h"
#include "Utf8.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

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
constexpr Fixed CharsetLine{pagetext::CharsetLine};
constexpr Fixed TitleStart{pagetext::TitleStart};
constexpr Fixed TitleEnd{pagetext::TitleEnd};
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
constexpr Fixed ClosingRule{pagetext::ClosingRule};
constexpr Fixed IndexLinkStart{pagetext::IndexLinkStart};
constexpr Fixed IndexLinkEnd{pagetext::IndexLinkEnd};
constexpr Fixed ClosingEnd{pagetext::ClosingEnd};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// The blanks a cell may have around its text that a reader of the page does not see.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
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
constexpr std::uint64_t HighBits = 0x8080808080808080ULL;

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

// The first '<' or '>' at or after from, eight bytes at a time.
std::size_t findAngle(std::string_view text, std::size_t from)
{
    std::size_t at = from;
    if constexpr (std::endian::native == std::endian::little) {
        for (; text.size() - at >= 8; at += 8) {
            const std::uint64_t word = wordAt(text.data() + at);
            if (const std::uint64_t found = bytesEqual(word, '<') | bytesEqual(word, '>');
                found != 0)
                return at + static_cast<std::size_t>(std::countr_zero(found) / 8);
        }
    }
    for (; at < text.size(); ++at) {
        if (text[at] == '<' || text[at] == '>')
            return at;
    }
    return std::string_view::npos;
}

// Whether text at pos holds the tag name (such as "<td" or "</table") in any letter case,
// ended as a tag name ends.
bool tagAt(std::string_view text, std::size_t pos, std::string_view name)
{
    if (text.size() - pos < name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (system::lowerAscii(text[pos + i]) != name[i])
            return false;
    }
    const std::size_t after = pos + name.size();
    return after == text.size() || text[after] == '>' || text[after] == '/' || isSpace(text[after]);
}

// Whether an <html> tag at pos, the '<' of which is there, starts a page: as tabledoc writes
// the start, wherever it stands; else at the start of a line or just after a page's </html>,
// followed by the page's head, however an editor changed the letters and the blanks. A note of the
// user's that is a whole HTML document of its own has a <body> next, not a head; "<html>" typed
// into a cell does not stand at the start of a line.
bool pageStartAt(std::string_view text, std::size_t pos)
{
    if (text.size() - pos < 6 || system::lowerAscii(text[pos + 1]) != 'h' ||
        system::lowerAscii(text[pos + 2]) != 't' || system::lowerAscii(text[pos + 3]) != 'm' ||
        system::lowerAscii(text[pos + 4]) != 'l')
        return false;
    const char after = text[pos + 5];
    if (isAsciiLetter(after) || (after >= '0' && after <= '9') || after == '-' || after == '_' ||
        after == ':' || after == '.')
        return false;
    if (text.size() - pos >= PageStart.size() &&
        sameBytes(text.data() + pos, PageStart.data(), PageStart.size()))
        return true;
    std::size_t lineStart = pos;
    while (lineStart > 0 && (text[lineStart - 1] == ' ' || text[lineStart - 1] == '\t'))
        --lineStart;
    // Or where the page before it ends, as pages joined without a line end between them.
    const auto afterPage = [&] {
        constexpr std::string_view End = "</html>";
        if (lineStart < End.size())
            return false;
        for (std::size_t i = 0; i < End.size(); ++i) {
            if (system::lowerAscii(text[lineStart - End.size() + i]) != End[i])
                return false;
        }
        return true;
    };
    if (lineStart > 0 && text[lineStart - 1] != '\n' && text[lineStart - 1] != '\r' && !afterPage())
        return false;
    const std::size_t next = text.find('<', pos + 5);
    return next != std::string_view::npos &&
           (tagAt(text, next, "<head") || tagAt(text, next, "<meta") ||
            tagAt(text, next, "<title"));
}

// Where the next page starts at or after from.
std::size_t findPageStart(std::string_view text, std::size_t from)
{
    for (std::size_t at = text.find('<', from); at != std::string_view::npos;
         at = text.find('<', at + 1)) {
        if (pageStartAt(text, at))
            return at;
    }
    return std::string_view::npos;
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

// The length of the well-formed UTF-8 sequence at text[at], a byte of 0x80 or more; 0 when
// none starts there.
std::size_t utf8Length(std::string_view text, std::size_t at)
{
    const auto b = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0)
            low = 0xA0; // no overlong forms
        if (b == 0xED)
            high = 0x9F; // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0)
            low = 0x90;
        if (b == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (text.size() - at < length)
        return 0;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if (second < low || second > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// The code point of the well-formed sequence of length bytes at text[at].
char32_t codePointAt(std::string_view text, std::size_t at, std::size_t length)
{
    const auto byte = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(text[at + i]));
    };
    if (length == 1)
        return byte(0);
    char32_t point = byte(0) & (length == 2 ? 0x1FU : length == 3 ? 0x0FU : 0x07U);
    for (std::size_t i = 1; i < length; ++i)
        point = (point << 6) | (byte(i) & 0x3FU);
    return point;
}

// Where the next byte of 0x80 or more stands at or after from, or the end.
std::size_t nextHighByte(std::string_view text, std::size_t from)
{
    std::size_t at = from;
    while (text.size() - at >= 32) {
        std::uint64_t words[4];
        std::memcpy(words, text.data() + at, 32);
        if (((words[0] | words[1] | words[2] | words[3]) & HighBits) != 0)
            break;
        at += 32;
    }
    while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80)
        ++at;
    return at;
}

// Calls found(offset, byte) for every byte of text that is not part of well-formed UTF-8.
template <class Found>
void forEachBadByte(std::string_view text, Found&& found)
{
    std::size_t at = nextHighByte(text, 0);
    while (at < text.size()) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            at = nextHighByte(text, at);
            continue;
        }
        if (const std::size_t length = utf8Length(text, at); length != 0) {
            at += length;
            continue;
        }
        found(at, static_cast<unsigned char>(text[at]));
        ++at;
    }
}

// Bytes as text: the well-formed UTF-8 as it is, each other byte read as Windows-1252.
std::string decodeBytes(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t high = nextHighByte(bytes, at);
        out.append(bytes.substr(at, high - at));
        at = high;
        while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) >= 0x80) {
            if (const std::size_t length = utf8Length(bytes, at); length != 0) {
                out.append(bytes.substr(at, length));
                at += length;
                continue;
            }
            std::size_t end = at + 1;
            while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 0x80 &&
                   utf8Length(bytes, end) == 0)
                ++end;
            out += system::windows1252ToUtf8(bytes.substr(at, end - at));
            at = end;
        }
    }
    // What a string that grew past its first guess holds beyond its text, given back.
    if (out.capacity() - out.size() > 64 && out.capacity() > out.size() + out.size() / 8)
        out.shrink_to_fit();
    return out;
}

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

// Where a loose comparison of the page's fixed text parted from the text.
struct Mismatch
{
    std::size_t at = 0;       ///< in the text
    std::size_t expected = 0; ///< where the tag or the words that differ start in the fixed text
    std::size_t found = 0;    ///< and in the text
};

// Reads one page from the start of text. No cell, title or comment runs on past the start of
// another page, so a broken page costs no more than its own bytes and a page never holds
// another's start.
class PageParser
{
public:
    /// decode: the text holds bytes that are not UTF-8, which its cells are to be read with.
    /// words: the reason of a failure is wanted in words.
    PageParser(std::string_view text, bool decode, bool words)
        : m_region(text), m_decode(decode), m_words(words)
    {
    }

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
            return looseLiteral(expected.text, where);
        m_pos += expected.text.size();
        m_lineEnds += expected.lineEnds;
        return true;
    }
    bool looseLiteral(std::string_view expected, Place where);
    /// Whether expected stands at m_pos, as written or as an editor left it; steps over it
    /// when it does.
    bool optional(const Fixed& expected);
    std::size_t matchLoosely(std::string_view expected, std::size_t from, Mismatch& why) const;
    std::string mismatchWords(std::string_view expected, const Mismatch& why) const;
    bool cell(std::string_view& out, Place what)
    {
        m_cellStray = std::string_view::npos;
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
                m_cellEnd = open;
                return true;
            }
        }
        return markedCell(out, what);
    }
    bool markedCell(std::string_view& out, Place what);
    bool row(std::vector<ReadField>& fields);
    template <class Words>
    bool fail(std::size_t at, Words&& words)
    {
        m_failedAt = at;
        if (m_words)
            m_reason = words();
        return false;
    }
    bool endCell(std::string_view& out, std::size_t start, std::size_t end)
    {
        out = m_region.substr(start, end - start);
        m_lineEnds += lineEndsIn(out);
        m_pos = end;
        m_cellEnd = end;
        return true;
    }
    // Where the text of a cell that ran into the cells after it ends: before the blanks that
    // lead to the first tag of another cell or row, where its </td> belongs.
    std::size_t strayTextEnd(std::size_t start, std::size_t stray) const
    {
        while (stray > start && isSpace(m_region[stray - 1]))
            --stray;
        return stray;
    }
    bool at(std::string_view expected) const
    {
        return m_region.size() - m_pos >= expected.size() &&
               sameBytes(m_region.data() + m_pos, expected.data(), expected.size());
    }
    bool pageStartHere(std::size_t at) const { return at > 0 && pageStartAt(m_region, at); }
    std::size_t commentEnd(std::size_t open) const;
    std::string cellText(std::string_view cell) const
    {
        return m_decode ? decodeBytes(cell) : std::string(cell);
    }
    /// The same with the cell's character references decoded.
    std::string decodedText(std::string_view cell) const
    {
        return m_decode ? decodeHtml(decodeBytes(cell)) : decodeHtml(cell);
    }

    std::string_view m_region;
    bool m_decode;
    bool m_words;
    std::size_t m_pos = 0;
    std::size_t m_lineEnds = 0;
    std::size_t m_failedAt = 0;
    std::string m_reason;
    // The last cell read: where it ended, and the first tag in it at its own level that
    // belongs to another cell or row, which tells a cell whose </td> went missing.
    std::size_t m_cellEnd = std::string_view::npos;
    std::size_t m_cellStart = 0;
    std::size_t m_cellStray = std::string_view::npos;
    Place m_cellPlace{""};
};

// Compares the fixed text with the text from from as HTML reads it and a text editor leaves
// it: blanks where the fixed text has some between tags may be any blanks or none, blanks in
// a tag or in words any blanks but not none, and tags in any letter case. The end of the
// match, or npos with why set.
std::size_t PageParser::matchLoosely(std::string_view expected, std::size_t from,
                                     Mismatch& why) const
{
    const std::size_t size = m_region.size();
    const auto skipBlanks = [&](std::size_t at) {
        while (at < size && isSpace(m_region[at]))
            ++at;
        return at;
    };
    std::size_t i = 0;
    std::size_t j = from;
    bool inTag = false;
    why = {from, 0, from};
    while (i < expected.size()) {
        const char e = expected[i];
        if (isSpace(e)) {
            std::size_t next = i;
            while (next < expected.size() && isSpace(expected[next]))
                ++next;
            const bool betweenTags = !inTag && (i == 0 || expected[i - 1] == '>' ||
                                                next == expected.size() || expected[next] == '<');
            const std::size_t after = skipBlanks(j);
            if (after == j && !betweenTags) {
                why.at = j;
                return std::string_view::npos;
            }
            i = next;
            j = after;
            continue;
        }
        if (!inTag && e == '<') {
            j = skipBlanks(j);
            why.expected = i;
            why.found = j;
            inTag = true;
        } else if (inTag && e == '>') {
            j = skipBlanks(j);
        } else if (!inTag && i > 0 && expected[i - 1] == '>') {
            j = skipBlanks(j);
            why.expected = i;
            why.found = j;
        }
        if (j >= size ||
            (inTag ? system::lowerAscii(m_region[j]) != system::lowerAscii(e) : m_region[j] != e)) {
            why.at = j;
            return std::string_view::npos;
        }
        if (e == '>')
            inTag = false;
        ++i;
        ++j;
    }
    return j;
}

// "found '<html lang="en">' where tabledoc writes '<html>'": the tag or the words that differ.
std::string PageParser::mismatchWords(std::string_view expected, const Mismatch& why) const
{
    // A tag to its '>', words to the next tag, neither past the end of its line.
    const auto unit = [](std::string_view in, std::size_t from, std::size_t limit) {
        const bool tag = in[from] == '<';
        std::size_t end = from;
        while (end < in.size() && end - from < limit && in[end] != '\n' && in[end] != '\r') {
            if (tag && in[end] == '>') {
                ++end;
                break;
            }
            if (!tag && in[end] == '<')
                break;
            ++end;
        }
        std::string_view part = in.substr(from, end - from);
        while (!part.empty() && isSpace(part.back()))
            part.remove_suffix(1);
        return std::pair{part, end < in.size() && end - from == limit};
    };
    const auto [wanted, wantedCut] = unit(expected, why.expected, expected.size());
    (void)wantedCut;
    std::string found;
    if (why.found >= m_region.size()) {
        found = "the end of the text";
    } else if (m_region[why.found] == '\r' || m_region[why.found] == '\n') {
        found = "a line end";
    } else {
        const auto [part, cut] = unit(m_region, why.found, 60);
        found = "'" + cellText(part) + (cut ? "...'" : "'");
    }
    return "found " + found + " where tabledoc writes '" + std::string(wanted) + "'";
}

bool PageParser::looseLiteral(std::string_view expected, Place where)
{
    Mismatch why;
    const std::size_t end = matchLoosely(expected, m_pos, why);
    if (end != std::string_view::npos) {
        m_lineEnds += lineEndsIn(m_region.substr(m_pos, end - m_pos));
        m_pos = end;
        return true;
    }
    // The cell before ran into the cells after it: its </td> is missing where its text ends.
    if (m_cellEnd == m_pos && m_cellStray != std::string_view::npos) {
        return fail(strayTextEnd(m_cellStart, m_cellStray),
                    [&] { return "the " + m_cellPlace.words() + " has no </td>"; });
    }
    // Another page starting here is this one stopping short, whatever it has in common.
    for (std::size_t at = m_region.find('<', std::max<std::size_t>(m_pos, 1));
         at != std::string_view::npos && at <= why.at; at = m_region.find('<', at + 1)) {
        if (pageStartHere(at))
            return fail(at, [&] { return "the page stops " + where.words(); });
    }
    if (why.at >= m_region.size())
        return fail(why.at, [&] { return "the page stops " + where.words(); });
    return fail(why.at, [&] {
        return "the page is not as tabledoc writes it " + where.words() + ": " +
               mismatchWords(expected, why);
    });
}

bool PageParser::optional(const Fixed& expected)
{
    if (at(expected.text)) {
        m_pos += expected.text.size();
        m_lineEnds += expected.lineEnds;
        return true;
    }
    Mismatch why;
    const std::size_t end = matchLoosely(expected.text, m_pos, why);
    if (end == std::string_view::npos)
        return false;
    m_lineEnds += lineEndsIn(m_region.substr(m_pos, end - m_pos));
    m_pos = end;
    return true;
}

// Just after the --> that closes the comment opened at open, or npos. As in a browser,
// "<!-->" and "<!--->" close where they stand.
std::size_t PageParser::commentEnd(std::size_t open) const
{
    for (std::size_t at = findAngle(m_region, open + 4); at != std::string_view::npos;
         at = findAngle(m_region, at + 1)) {
        if (m_region[at] == '<') {
            if (pageStartHere(at))
                return std::string_view::npos;
        } else if (m_region[at - 1] == '-' && m_region[at - 2] == '-') {
            return at + 1;
        }
    }
    return std::string_view::npos;
}

// A cell ends at the first </td> that a browser would take as its end: not one inside a
// comment, and not one of a table nested in the cell. Every byte before it is the cell's.
bool PageParser::markedCell(std::string_view& out, Place what)
{
    const std::size_t start = m_pos;
    std::size_t nested = 0;
    std::size_t stray = std::string_view::npos;
    std::size_t at = start;
    const auto noEnd = [&](std::size_t failedAt) {
        return fail(failedAt, [&] { return "the " + what.words() + " has no </td>"; });
    };
    m_cellStart = start;
    m_cellPlace = what;
    while (true) {
        const std::size_t open = findTagOpen(m_region, at);
        if (open == std::string_view::npos)
            return noEnd(stray == std::string_view::npos ? start : strayTextEnd(start, stray));
        const char next = open + 1 < m_region.size() ? m_region[open + 1] : '\0';
        if (system::lowerAscii(next) == 'h' && pageStartHere(open))
            return noEnd(stray == std::string_view::npos ? start : strayTextEnd(start, stray));
        if (next == '!' && m_region.compare(open, 4, "<!--") == 0) {
            at = commentEnd(open);
            if (at == std::string_view::npos)
                return fail(open,
                            [&] { return "a comment in the " + what.words() + " has no -->"; });
        } else if (next == '/' && tagAt(m_region, open, "</td")) {
            if (nested == 0) {
                m_cellStray = stray;
                return endCell(out, start, open);
            }
            at = open + 4;
        } else if (system::lowerAscii(next) == 't' && tagAt(m_region, open, "<table")) {
            ++nested;
            at = open + 6;
        } else if (next == '/' && tagAt(m_region, open, "</table")) {
            if (nested > 0)
                --nested;
            else if (stray == std::string_view::npos)
                stray = open;
            at = open + 7;
        } else {
            if (nested == 0 && stray == std::string_view::npos &&
                ((system::lowerAscii(next) == 't' &&
                  (tagAt(m_region, open, "<td") || tagAt(m_region, open, "<tr"))) ||
                 (next == '/' && tagAt(m_region, open, "</tr"))))
                stray = open;
            at = open + 1;
        }
    }
}

bool PageParser::row(std::vector<ReadField>& fields)
{
    const std::size_t number = fields.size() + 1;
    std::string_view order, name, type, size, decimals, description;
    if (!literal(RowStart, {"at the start", number}) || !cell(order, {"Order cell", number}) ||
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
    fields.push_back({cellText(order), decodedText(name), cellText(type), cellText(size),
                      cellText(decimals), cellText(description),
                      static_cast<std::size_t>(description.data() - m_region.data())});
    return true;
}

bool PageParser::parse(ReadPage& page)
{
    static constexpr Fixed Start{PageStart};
    if (!literal(Start, {"at its start"}))
        return false;
    page.charsetLine = optional(CharsetLine);
    if (!literal(TitleStart, {"at its title"}))
        return false;
    std::size_t titleEnd = m_region.find('<', m_pos);
    while (titleEnd != std::string_view::npos && !pageStartHere(titleEnd) &&
           !tagAt(m_region, titleEnd, "</title"))
        titleEnd = m_region.find('<', titleEnd + 1);
    if (titleEnd == std::string_view::npos || pageStartHere(titleEnd))
        return fail(m_pos, [] { return "the page's title has no </title>"; });
    const std::string_view title = m_region.substr(m_pos, titleEnd - m_pos);
    page.titlePath = decodedText(trimmed(title));
    m_lineEnds += lineEndsIn(title);
    m_pos = titleEnd;

    std::string_view pathCell, alias, description;
    if (!literal(TitleEnd, {"after its title"}) || !literal(BeforePathCell, {"after its title"}) ||
        !cell(pathCell, {"\"Name of the table\" cell"}))
        return false;
    page.path = decodedText(trimmed(pathCell));
    if (!literal(BeforeAliasCell, {"after the \"Name of the table\" cell"}) ||
        !cell(alias, {"Alias cell"}) || !literal(BeforeDescriptionCell, {"after the Alias cell"}) ||
        !cell(description, {"Description cell"}) ||
        !literal(HeadingRow, {"after the Description cell"}))
        return false;
    page.alias = cellText(alias);
    page.description = cellText(description);
    page.aliasAt = static_cast<std::size_t>(alias.data() - m_region.data());
    page.descriptionAt = static_cast<std::size_t>(description.data() - m_region.data());

    // A row starts where the closing does not: "<tr>" against "</table>".
    while (true) {
        if (!at(RowStart.text)) {
            const std::size_t next = m_region.find('<', m_pos);
            if (next == std::string_view::npos || !tagAt(m_region, next, "<tr"))
                break;
        }
        if (!row(page.fields))
            return false;
    }
    // What a vector that grew one row at a time holds beyond its rows, given back.
    if (page.fields.capacity() - page.fields.size() > 8)
        page.fields.shrink_to_fit();

    if (!literal(ClosingStart, page.fields.empty() ? Place{"after the heading row of its fields"}
                                                   : Place{"after its last row"}))
        return false;
    const std::size_t totalEnd = m_region.find('<', m_pos);
    if (totalEnd == std::string_view::npos)
        return fail(m_pos,
                    [] { return "the page stops in its \"Size of the registration\" line"; });
    const std::string_view total = m_region.substr(m_pos, totalEnd - m_pos);
    page.recordSize = cellText(trimmed(total));
    m_lineEnds += lineEndsIn(total);
    m_pos = totalEnd;
    if (!literal(ClosingRule, {"in its closing lines"}))
        return false;
    if (optional(IndexLinkStart)) {
        const std::size_t quote = m_region.find_first_of("\"<", m_pos);
        if (quote == std::string_view::npos || m_region[quote] != '"')
            return fail(m_pos, [] { return "the page's link to the index has no closing quote"; });
        const std::string_view link = m_region.substr(m_pos, quote - m_pos);
        page.indexLink = decodedText(link);
        m_lineEnds += lineEndsIn(link);
        m_pos = quote;
        if (!literal(IndexLinkEnd, {"in its link to the index"}))
            return false;
    }
    if (!literal(ClosingEnd, {"in its closing lines"}))
        return false;
    if (at("\r\n")) {
        m_pos += 2;
        ++m_lineEnds;
    } else if (at("\n")) {
        ++m_pos;
        ++m_lineEnds;
    } else {
        page.finalLineEnd = false;
    }
    const std::size_t firstLineEnd = m_region.substr(0, m_pos).find('\n');
    page.lfLineEnds = firstLineEnd != std::string_view::npos &&
                      (firstLineEnd == 0 || m_region[firstLineEnd - 1] != '\r');
    return true;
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
        else if (hex && system::lowerAscii(c) >= 'a' && system::lowerAscii(c) <= 'f')
            digit = static_cast<std::uint32_t>(system::lowerAscii(c) - 'a' + 10);
        else
            break;
        value = value * (hex ? 16u : 10u) + digit;
        ++i;
    }
    if (i == digitsStart || i >= text.size() || text[i] != ';')
        return 0;
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    system::appendUtf8(out, value);
    return i + 1;
}

// Characters a browser shows as nothing or as white space: the controls, the spaces of
// Unicode, the joiners, marks and fillers that take no room.
bool isInvisible(char32_t point)
{
    struct Range
    {
        char32_t first, last;
    };
    static constexpr Range ranges[] = {
        {0x0000, 0x0020}, {0x007F, 0x00A0}, {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C},
        {0x115F, 0x1160}, {0x1680, 0x1680}, {0x180E, 0x180E}, {0x2000, 0x200F}, {0x2028, 0x202F},
        {0x205F, 0x2064}, {0x2066, 0x206F}, {0x3000, 0x3000}, {0x3164, 0x3164}, {0xFE00, 0xFE0F},
        {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0},
    };
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [point](const Range& r) { return point >= r.first && point <= r.last; });
}

// The length of a character reference at text[0] == '&' that stands for white space or for
// nothing visible; 0 for any other, which a browser shows as something.
std::size_t invisibleReference(std::string_view text)
{
    static constexpr std::string_view names[] = {
        "&nbsp;",
        "&ensp;",
        "&emsp;",
        "&emsp13;",
        "&emsp14;",
        "&numsp;",
        "&puncsp;",
        "&thinsp;",
        "&hairsp;",
        "&ThinSpace;",
        "&VeryThinSpace;",
        "&MediumSpace;",
        "&ThickSpace;",
        "&ZeroWidthSpace;",
        "&NegativeVeryThinSpace;",
        "&NegativeThinSpace;",
        "&NegativeMediumSpace;",
        "&NegativeThickSpace;",
        "&NonBreakingSpace;",
        "&NoBreak;",
        "&Tab;",
        "&NewLine;",
        "&shy;",
        "&zwj;",
        "&zwnj;",
        "&lrm;",
        "&rlm;",
        "&InvisibleTimes;",
        "&InvisibleComma;",
        "&ApplyFunction;",
        "&ic;",
        "&it;",
        "&af;",
        "&nbsp",
    };
    for (const std::string_view name : names) {
        if (text.starts_with(name))
            return name.size();
    }
    if (text.size() < 3 || text[1] != '#')
        return 0;
    const bool hex = text[2] == 'x' || text[2] == 'X';
    std::size_t i = hex ? 3 : 2;
    const std::size_t digitsStart = i;
    std::uint32_t value = 0;
    while (i < text.size() && i - digitsStart < 8) {
        const char c = system::lowerAscii(text[i]);
        if (c >= '0' && c <= '9')
            value = value * (hex ? 16u : 10u) + static_cast<std::uint32_t>(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            value = value * 16u + static_cast<std::uint32_t>(c - 'a' + 10);
        else
            break;
        ++i;
    }
    if (i == digitsStart || !isInvisible(value))
        return 0;
    // As in a browser, the ';' may be missing.
    return i < text.size() && text[i] == ';' ? i + 1 : i;
}

// The words of a line's bytes that are not UTF-8, made as they are found.
class BadBytesOfLine
{
public:
    void add(unsigned char byte)
    {
        ++m_count;
        if (m_count > 4)
            return;
        static constexpr char Hex[] = "0123456789ABCDEF";
        if (!m_words.empty())
            m_words += ", ";
        m_words += Hex[byte >> 4];
        m_words += Hex[byte & 0xF];
        m_words += " as ";
        const char single = static_cast<char>(byte);
        m_words += system::windows1252ToUtf8(std::string_view(&single, 1));
    }
    std::string words() const
    {
        return std::string(m_count == 1 ? "a byte that is not UTF-8" : "bytes that are not UTF-8") +
               ", read as Windows-1252: " + m_words + (m_count > 4 ? ", ..." : "");
    }

private:
    std::size_t m_count = 0;
    std::string m_words;
};

// Every line of text that holds bytes that are not UTF-8: the first MaxNamedNotes as notes,
// in order, the rest counted.
std::vector<TextNote> notUtf8Notes(std::string_view text, std::size_t& lineCount)
{
    std::vector<TextNote> notes;
    LineCounter lines(text);
    std::size_t lastLine = 0;
    BadBytesOfLine bytes;
    const auto finish = [&] {
        if (!notes.empty() && notes.back().line == lastLine)
            notes.back().note = bytes.words();
    };
    forEachBadByte(text, [&](std::size_t at, unsigned char byte) {
        const std::size_t line = lines.lineAt(at);
        if (line != lastLine) {
            finish();
            ++lineCount;
            lastLine = line;
            bytes = {};
            if (notes.size() < MaxNamedNotes)
                notes.push_back({TextNote::Kind::NotUtf8, line, at, {}, {}, {}});
        }
        bytes.add(byte);
    });
    finish();
    return notes;
}

} // namespace

std::size_t Dictionary::pageCount() const
{
    return static_cast<std::size_t>(
        std::count_if(pieces.begin(), pieces.end(), [](const DictionaryPiece& piece) {
            return piece.kind == DictionaryPiece::Kind::Page;
        }));
}

DecodedText decodeText(std::string bytes)
{
    DecodedText decoded;
    LineCounter lines(bytes);
    std::size_t lastLine = 0;
    forEachBadByte(bytes, [&](std::size_t at, unsigned char) {
        const std::size_t line = lines.lineAt(at);
        if (line == lastLine)
            return;
        lastLine = line;
        ++decoded.notUtf8LineCount;
        if (decoded.notUtf8Lines.size() < MaxNamedNotes)
            decoded.notUtf8Lines.push_back(line);
    });
    decoded.text = decoded.notUtf8LineCount == 0 ? std::move(bytes) : decodeBytes(bytes);
    return decoded;
}

std::string lineList(const std::vector<std::size_t>& lines, std::size_t total)
{
    constexpr std::size_t Shown = 10;
    const std::size_t shown = std::min({lines.size(), total, Shown});
    if (shown == 0)
        return {};
    std::string out = total == 1 ? "line " : "lines ";
    for (std::size_t i = 0; i < shown; ++i) {
        if (i != 0)
            out += i + 1 == shown && shown == total ? " and " : ", ";
        out += std::to_string(lines[i]);
    }
    if (shown < total)
        out += " and " + std::to_string(total - shown) + " more";
    return out;
}

namespace {

// The table a page that does not read is of, by its title: "<title>Table: PATH</title>" in any
// letter case, what the page is about however an editor broke the rest.
std::string titledTable(std::string_view text, bool decode)
{
    constexpr std::string_view Open = "<title>table:";
    for (std::size_t at = text.find('<'); at != std::string_view::npos;
         at = text.find('<', at + 1)) {
        if (text.size() - at < Open.size())
            return {};
        bool same = true;
        for (std::size_t i = 0; i < Open.size() && same; ++i)
            same = system::lowerAscii(text[at + i]) == Open[i];
        if (!same)
            continue;
        const std::size_t from = at + Open.size();
        const std::size_t end = text.find('<', from);
        if (end == std::string_view::npos)
            return {};
        const std::string_view title = trimmed(text.substr(from, end - from));
        return decodeHtml(decode ? decodeBytes(title) : std::string(title));
    }
    return {};
}

} // namespace

Dictionary readDictionary(std::string bytes)
{
    Dictionary dictionary;
    dictionary.text = std::move(bytes);
    const std::string_view text = dictionary.text;
    std::vector<TextNote> notUtf8 = notUtf8Notes(text, dictionary.notUtf8Lines);
    const bool decode = dictionary.notUtf8Lines != 0;
    LineCounter lines(text);
    std::vector<TextNote>& notes = dictionary.notes;

    // The text not yet put in a piece: from textStart, on textLine; whether it is page starts
    // that failed to read, and the first word about it.
    std::size_t textStart = 0;
    std::size_t textLine = 1;
    bool broken = false;
    std::string firstNote;
    const auto noteOutside = [&](std::size_t to) {
        if (isBlankCell(text.substr(textStart, to - textStart)))
            return;
        notes.push_back(
            {TextNote::Kind::Text, textLine, textStart, "text outside any page", {}, {}});
        firstNote = notes.back().note;
    };
    const auto addText = [&](std::size_t to) {
        if (to == textStart)
            return;
        DictionaryPiece& piece = dictionary.pieces.emplace_back();
        piece.offset = textStart;
        piece.length = to - textStart;
        piece.line = textLine;
        piece.note = std::move(firstNote);
        piece.brokenPage = broken;
    };

    std::size_t start = findPageStart(text, 0);
    while (start != std::string_view::npos) {
        const std::size_t pageLine = lines.lineAt(start);
        if (!broken)
            noteOutside(start);
        PageParser parser(text.substr(start), decode, dictionary.brokenPages < MaxNamedNotes);
        ReadPage page;
        if (parser.parse(page)) {
            addText(start);
            DictionaryPiece& piece = dictionary.pieces.emplace_back();
            piece.kind = DictionaryPiece::Kind::Page;
            piece.offset = start;
            piece.length = parser.end();
            piece.line = pageLine;
            piece.page = std::move(page);
            textStart = start + parser.end();
            lines.skip(textStart, parser.lineEnds());
            textLine = lines.lineAt(textStart);
            broken = false;
            firstNote.clear();
            start = findPageStart(text, textStart);
            continue;
        }
        // It stays text, with what follows it up to the next page that reads; the text before
        // it is a piece of its own.
        if (!broken) {
            addText(start);
            textStart = start;
            textLine = pageLine;
            firstNote.clear();
        }
        const std::size_t next = findPageStart(text, start + 1);
        if (dictionary.brokenPages++ < MaxNamedNotes) {
            // A step may fail a byte or two into the next page's first line.
            const std::size_t failedLine = lines.lineAt(std::min(
                start + parser.failedAt(), next == std::string_view::npos ? text.size() : next));
            std::string note = "a page kept as text";
            if (!page.path.empty())
                note += " (its table: " + page.path + ")";
            std::string tablePath = page.path;
            if (tablePath.empty())
                tablePath = titledTable(
                    text.substr(start,
                                (next == std::string_view::npos ? text.size() : next) - start),
                    decode);
            note += ": " + parser.reason() + " (line " + std::to_string(failedLine) + ")";
            notes.push_back(
                {TextNote::Kind::BrokenPage, pageLine, start, std::move(note), {}, tablePath});
            if (!broken)
                firstNote = notes.back().note;
        } else if (!broken) {
            firstNote = "a page kept as text";
        }
        broken = true;
        start = next;
    }
    if (!broken)
        noteOutside(text.size());
    addText(text.size());

    if (!notUtf8.empty()) {
        std::vector<TextNote> merged;
        merged.reserve(notes.size() + notUtf8.size());
        std::merge(std::make_move_iterator(notes.begin()), std::make_move_iterator(notes.end()),
                   std::make_move_iterator(notUtf8.begin()), std::make_move_iterator(notUtf8.end()),
                   std::back_inserter(merged),
                   [](const TextNote& a, const TextNote& b) { return a.offset < b.offset; });
        notes = std::move(merged);
    }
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
        if (!isDescribed(page.alias))
            cells.push_back(piece.offset + page.aliasAt);
        if (!isDescribed(page.description))
            cells.push_back(piece.offset + page.descriptionAt);
        for (const ReadField& field : page.fields) {
            if (!isDescribed(field.description))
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

bool isDescribed(std::string_view cell)
{
    std::size_t at = 0;
    while (at < cell.size()) {
        const auto c = static_cast<unsigned char>(cell[at]);
        if (c == '<') {
            if (cell.compare(at, 4, "<!--") == 0) {
                // As in a browser, "<!-->" and "<!--->" close where they stand.
                const std::size_t end = cell.find("-->", at + 2);
                if (end == std::string_view::npos)
                    return false;
                at = end + 3;
                continue;
            }
            const char next = at + 1 < cell.size() ? cell[at + 1] : '\0';
            if (!isAsciiLetter(next) && next != '/' && next != '!' && next != '?')
                return true; // a '<' that opens no tag is shown as it is
            // What scripts and styles hold is not shown.
            for (const auto& [open, close] :
                 {std::pair{"<script", "</script"}, std::pair{"<style", "</style"}}) {
                if (tagAt(cell, at, open)) {
                    std::size_t end = at + 1;
                    while ((end = cell.find('<', end)) != std::string_view::npos &&
                           !tagAt(cell, end, close))
                        ++end;
                    if (end == std::string_view::npos)
                        return false;
                    at = end;
                    break;
                }
            }
            // The tag, to its '>' outside quotes; one left open shows nothing.
            char quote = '\0';
            std::size_t end = at + 1;
            for (; end < cell.size(); ++end) {
                const char t = cell[end];
                if (quote != '\0') {
                    if (t == quote)
                        quote = '\0';
                } else if (t == '"' || t == '\'') {
                    if (cell[end - 1] == '=' || isSpace(cell[end - 1]))
                        quote = t;
                } else if (t == '>') {
                    break;
                }
            }
            if (end >= cell.size())
                return false;
            at = end + 1;
            continue;
        }
        if (c == '&') {
            const std::size_t used = invisibleReference(cell.substr(at));
            if (used == 0)
                return true;
            at += used;
            continue;
        }
        if (c < 0x80) {
            if (!isInvisible(c))
                return true;
            ++at;
            continue;
        }
        const std::size_t length = utf8Length(cell, at);
        if (length == 0 || !isInvisible(codePointAt(cell, at, length)))
            return true;
        at += length;
    }
    return false;
}

} // namespace tabledoc::doc

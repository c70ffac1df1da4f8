/*
 * Builds the wording of summaries as plain strings: control characters made visible, counts joined
 * to their nouns, and notes turned into prefixed lines. appendNotes draws on the other two,
 * passing file names and note texts through shownText and its closing counts through plural. No
 * state is kept between calls.
 */
#include "SummaryText.h"

namespace tabledoc::doc {

std::string shownText(std::string_view text)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A carriage return counts as a line end only right before a newline, so "a\rb" comes out
        // as "a\x0Db".
        const bool lineEnd = c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
        // U+0080..U+009F, the C1 controls, are C2 80..C2 9F in UTF-8.
        const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if ((c < 0x20 && c != '\t' && !lineEnd) || c == 0x7F) {
            out += "\\x";
            out += Hex[c >> 4];
            out += Hex[c & 0xF];
        } else if (c1) {
            const auto next = static_cast<unsigned char>(text[++i]);
            out += "\\u00";
            out += Hex[next >> 4];
            out += Hex[next & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string plural(std::size_t count, std::string_view one, std::string_view many)
{
    return std::to_string(count) + ' ' + std::string(count == 1 ? one : many);
}

void appendNotes(std::string& out, const std::vector<TextNote>& notes, std::size_t brokenPages,
                 std::size_t notUtf8Lines, const std::string& file)
{
    const std::string in = file.empty() ? std::string() : shownText(file) + ": ";
    std::size_t namedBroken = 0;
    std::size_t namedNotUtf8 = 0;
    for (const TextNote& note : notes) {
        out += (note.file.empty() ? in : shownText(note.file) + ": ") + "line " +
               std::to_string(note.line) + ": " + shownText(note.note) + "\n";
        namedBroken += note.kind == TextNote::Kind::BrokenPage ? 1 : 0;
        namedNotUtf8 += note.kind == TextNote::Kind::NotUtf8 ? 1 : 0;
    }
    // Comparing first keeps the unsigned subtraction from wrapping. With 5 broken pages and 3 of
    // them named, the line says "2 more pages".
    if (brokenPages > namedBroken)
        out += in + "... and " + plural(brokenPages - namedBroken, "more page", "more pages") +
               " that tabledoc cannot read, kept as text\n";
    if (notUtf8Lines > namedNotUtf8)
        out += in + "... and " + plural(notUtf8Lines - namedNotUtf8, "more line", "more lines") +
               " with bytes that are not UTF-8, read as Windows-1252\n";
}

} // namespace tabledoc::doc

/*
 * Turns dictionary text into the page model the exports use and counts how much of it is
 * described. forEachPage cuts the text at page starts, has readDictionary parse one span at a time
 * and hands out ReadPage values; pageOfRead converts such a page into a Page, reading numbers and
 * type codes back from cell text. coverageOf then measures the Page, and ExportTotals::add sums
 * tables whose coverage and facts the caller has already set. The functions share no state beyond
 * constants.
 */
#include "Export.h"

#include "Ascii.h"
#include "SafeMarkup.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace tabledoc::doc {

namespace {

// The label each logical type is read back from: the first code the page writes it for.
constexpr std::array<std::pair<std::string_view, std::uint16_t>, 9> LabelTypes = {{
    {"Character", data::fldZSTRING},
    {"Date", data::fldDATE},
    {"Blob", data::fldBLOB},
    {"Boolean", data::fldBOOL},
    {"Numeric", data::fldFLOAT},
    {"BCD", data::fldBCD},
    {"Time", data::fldTIME},
    {"80-bit IEEE pf", data::fldFLOATIEEE},
    {"Pre-fastned bytes", data::fldVARBYTES},
}};

template <class T>
T numberOf(std::string_view cell)
{
    // std::from_chars does not skip leading blanks, so without this loop a padded cell such as "
    // 12" would read as 0.
    std::size_t start = 0;
    while (start < cell.size() && (cell[start] == ' ' || cell[start] == '\t'))
        ++start;
    // On failure from_chars leaves value untouched, so an empty cell, a cell without digits or an
    // out-of-range number gives 0: "70000" as uint16_t is 0. Text after the digits is ignored.
    T value{};
    std::from_chars(cell.data() + start, cell.data() + cell.size(), value);
    return value;
}

// Whether a line starting at pos opens a page: "<html", in any letter case.
bool pageStartsAt(std::string_view text, std::size_t pos)
{
    // The caller must keep pos within text, or the unsigned subtraction below would wrap.
    static constexpr std::string_view Start = "<html";
    if (text.size() - pos < Start.size() || text[pos] != '<')
        return false;
    for (std::size_t i = 0; i < Start.size(); ++i)
        if (system::lowerAscii(text[pos + i]) != Start[i])
            return false;
    return true;
}

// The reader's note of a broken page in a piece that starts on line first of the whole text:
// its lines, counted from the piece, counted from the text's start.
UnreadPage unreadPageOf(const TextNote& note, std::size_t first)
{
    UnreadPage unread{note.line + first - 1, note.note};
    constexpr std::string_view LineMark = " (line ";
    // Searched from the back, because the table path or the reason earlier in the note could hold
    // the same words.
    const std::size_t mark = unread.note.rfind(LineMark);
    if (mark == std::string::npos || !unread.note.ends_with(')'))
        return unread;
    const char* from = unread.note.data() + mark + LineMark.size();
    const char* to = unread.note.data() + unread.note.size() - 1;
    std::size_t line = 0;
    const auto [end, error] = std::from_chars(from, to, line);
    // The number is rewritten only if everything between the mark and the closing parenthesis is
    // digits; otherwise the note stays as the reader gave it.
    if (error == std::errc() && end == to && line > 0)
        unread.note = unread.note.substr(0, mark) + std::string(LineMark) +
                      std::to_string(line + first - 1) + ")";
    return unread;
}

// How many page starts a broken piece may be joined with before it is given up: a
// description may hold a line that starts as a page does.
constexpr std::size_t MaxJoinedStarts = 8;

} // namespace

TableCoverage coverageOf(const Page& page)
{
    TableCoverage coverage;
    coverage.alias = isDescribed(page.alias);
    coverage.description = isDescribed(page.description);
    coverage.fields = page.fields.size();
    for (const PageField& field : page.fields)
        if (isDescribed(field.description))
            ++coverage.fieldsDescribed;
    return coverage;
}

unsigned percentOf(std::size_t part, std::size_t whole)
{
    // Also keeps the division below from dividing by zero.
    if (whole == 0)
        return 100;
    // Multiplies before dividing, in 64 bits, so the fraction survives until the final rounding:
    // 199 of 200 gives 99.
    return static_cast<unsigned>((static_cast<unsigned long long>(part) * 100U) / whole);
}

std::uint16_t typeOfLabel(std::string_view label)
{
    // The match is exact, letter case and blanks included.
    for (const auto& [name, type] : LabelTypes)
        if (name == label)
            return type;
    return data::fldUNKNOWN;
}

Page pageOfRead(const ReadPage& read)
{
    Page page;
    page.path = read.path;
    page.alias = read.alias;
    page.description = read.description;
    page.fields.reserve(read.fields.size());
    for (const ReadField& row : read.fields) {
        PageField& field = page.fields.emplace_back();
        field.number = numberOf<std::uint16_t>(row.order);
        field.name = row.name;
        field.type = typeOfLabel(row.type);
        field.size = numberOf<std::uint16_t>(row.size);
        field.decimals = numberOf<std::int16_t>(row.decimals);
        field.description = row.description;
    }
    return page;
}

void ExportTotals::add(const ExportTable& table)
{
    ++tables;
    if (table.coverage.tableDescribed())
        ++tablesDescribed;
    fields += table.coverage.fields;
    fieldsDescribed += table.coverage.fieldsDescribed;
    // Records are summed only for tables that carry facts, so the total can be lower than what the
    // tables hold.
    if (table.page.facts)
        records += table.page.facts->recordCount;
    if (!table.tableRead)
        ++tablesNotRead;
}

void forEachPage(std::string_view text, const std::function<void(const ReadPage&)>& onPage,
                 const std::function<void(const UnreadPage&)>& onUnread, std::size_t firstLine)
{
    std::vector<std::size_t> starts;
    // pos moves from line start to line start, so "<html" in the middle of a line never opens a
    // page.
    for (std::size_t pos = 0; pos < text.size();) {
        if (pageStartsAt(text, pos))
            starts.push_back(pos);
        const std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    // The end of the text closes the last span. Without any page start, last is 0 and the loop
    // below does not run.
    starts.push_back(text.size());
    const std::size_t last = starts.size() - 1;
    const auto pagesOf = [&](std::size_t from, std::size_t to, bool& broken) {
        Dictionary read =
            readDictionary(std::string(text.substr(starts[from], starts[to] - starts[from])));
        broken = !read.pieces.empty() && read.pieces.front().brokenPage;
        return read;
    };
    // The line each piece read starts on, counted as the pieces are read in order.
    std::size_t lineAt = firstLine;
    // Newlines are counted onward from the previous position, so lineOf must be called with
    // positions that never go back; at only grows, which ensures that.
    std::size_t countedTo = 0;
    const auto lineOf = [&](std::size_t pos) {
        lineAt += static_cast<std::size_t>(
            std::count(text.begin() + static_cast<std::ptrdiff_t>(countedTo),
                       text.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
        countedTo = pos;
        return lineAt;
    };
    std::size_t at = 0;
    while (at < last) {
        for (std::size_t joined = 1;; ++joined) {
            bool broken = false;
            Dictionary read = pagesOf(at, at + joined, broken);
            // joined counts the broken start itself, so the widest try spans eight starts.
            const bool givingUp = broken && (joined >= MaxJoinedStarts || at + joined >= last);
            // The joined read is discarded and the first start read alone, so that the starts
            // after it get their own try.
            if (givingUp && joined > 1)
                read = pagesOf(at, at + 1, broken);
            if (broken && !givingUp)
                continue;
            for (const DictionaryPiece& piece : read.pieces)
                if (piece.kind == DictionaryPiece::Kind::Page)
                    onPage(piece.page);
            if (onUnread)
                for (const TextNote& note : read.notes)
                    if (note.brokenPage())
                        onUnread(unreadPageOf(note, lineOf(starts[at])));
            // A page that reads only when joined with the next two starts moves at by 3, since
            // those starts lie inside it; a given-up start moves it by 1.
            at += givingUp ? 1 : joined;
            break;
        }
    }
}

std::string_view fileNameOf(std::string_view path)
{
    // Trailing separators go first, so "data/" gives "data"; a path of separators alone gives an
    // empty view. The result points into path's characters.
    while (!path.empty() && (path.back() == '/' || path.back() == '\\'))
        path.remove_suffix(1);
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string oneLine(std::string_view text)
{
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up would compare below 0x20 and be blanked
        // without this cast.
        const auto byte = static_cast<unsigned char>(c);
        line += byte < 0x20 || byte == 0x7F ? ' ' : c;
    }
    return line;
}

} // namespace tabledoc::doc

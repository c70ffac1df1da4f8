#include "DescribeIndex.h"

#include "CellText.h"
#include "Positions.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace tabledoc::doc {

namespace {

// How far from an edit a page's start may stand and still be changed by it: past this, the
// reader finds the same page starts as before. Far longer than any page's first lines.
constexpr std::size_t Margin = 256;

// The most pages an update keeps read in full.
constexpr std::size_t KeptPages = 2;

// A broken page's note as the reader words it: "a page kept as text (its table: PATH): REASON
// (line N)". The reason and the line are taken apart; a note worded otherwise stays whole.
void takeFault(std::string_view note, std::size_t pageLine, IndexedPage& page)
{
    constexpr std::string_view LineMark = " (line ";
    const std::size_t mark = note.rfind(LineMark);
    std::size_t line = 0;
    if (mark != std::string_view::npos && note.ends_with(')')) {
        const char* first = note.data() + mark + LineMark.size();
        const char* last = note.data() + note.size() - 1;
        const auto [end, error] = std::from_chars(first, last, line);
        if (error != std::errc() || end != last)
            line = 0;
    }
    if (line != 0) {
        note = note.substr(0, mark);
        // The reader counts lines from the start of what it read; the page starts on pageLine.
        page.faultLine = line >= pageLine ? line - pageLine + 1 : 1;
    }
    constexpr std::string_view Kept = "a page kept as text";
    constexpr std::string_view Table = " (its table: ";
    if (note.starts_with(Kept)) {
        std::string_view rest = note.substr(Kept.size());
        if (rest.starts_with(Table)) {
            const std::size_t close = rest.find("): ", Table.size());
            if (close != std::string_view::npos) {
                page.path = rest.substr(Table.size(), close - Table.size());
                rest = rest.substr(close + 1);
            }
        }
        if (rest.starts_with(": "))
            note = rest.substr(2);
        else if (rest.empty())
            note = "it does not read as a page";
    }
    page.fault = note;
}

// A page of the text read: one that reads, or a page start that does not, up to the next.
struct Span
{
    std::size_t offset = 0;
    std::size_t end = 0;
    DictionaryPiece* page = nullptr; ///< for one that reads
    std::string_view note;           ///< for one that does not
    std::size_t line = 1;
};

// The pages of a dictionary as read, in order. The reader keeps broken pages, and what
// follows them up to the next page that reads, as text; it names each of their starts.
std::vector<Span> spansOf(Dictionary& dictionary)
{
    std::vector<Span> spans;
    auto note = dictionary.notes.begin();
    for (DictionaryPiece& piece : dictionary.pieces) {
        const std::size_t end = piece.offset + piece.length;
        if (piece.kind == DictionaryPiece::Kind::Page) {
            spans.push_back({piece.offset, end, &piece, {}, piece.line});
            continue;
        }
        if (!piece.brokenPage)
            continue;
        const std::size_t first = spans.size();
        for (; note != dictionary.notes.end() && note->offset < end; ++note) {
            if (note->offset < piece.offset || !note->brokenPage())
                continue;
            if (spans.size() > first)
                spans.back().end = note->offset;
            spans.push_back({note->offset, end, nullptr, note->note, note->line});
        }
        // Past the starts the reader names one by one, the rest of the piece is one page.
        if (spans.size() == first)
            spans.push_back({piece.offset, end, nullptr, piece.note, piece.line});
        else if (spans[first].offset != piece.offset)
            spans.insert(spans.begin() + static_cast<std::ptrdiff_t>(first),
                         Span{piece.offset, spans[first].offset, nullptr, piece.note, piece.line});
    }
    return spans;
}

std::uint32_t narrow(std::size_t value)
{
    return static_cast<std::uint32_t>(value);
}

} // namespace

StringText::StringText(std::string text) : m_text(std::move(text)), m_size(positionCount(m_text)) {}

std::size_t StringText::byteAt(std::size_t position) const
{
    std::size_t at = 0;
    std::size_t counted = 0;
    while (counted < position && at < m_text.size()) {
        const auto byte = static_cast<unsigned char>(m_text[at]);
        if (byte == '\r' && at + 1 < m_text.size() && m_text[at + 1] == '\n') {
            at += 2;
            ++counted;
            continue;
        }
        std::size_t length = 1;
        if (byte >= 0xF0)
            length = 4;
        else if (byte >= 0xE0)
            length = 3;
        else if (byte >= 0xC0)
            length = 2;
        counted += byte >= 0xF0 ? 2 : 1;
        at = std::min(m_text.size(), at + length);
    }
    return at;
}

std::string StringText::slice(std::size_t from, std::size_t to) const
{
    const std::size_t begin = byteAt(from);
    return m_text.substr(begin, byteAt(to) - begin);
}

void StringText::replace(std::size_t from, std::size_t to, std::string_view text)
{
    const std::size_t begin = byteAt(from);
    m_text.replace(begin, byteAt(to) - begin, text);
    m_size = positionCount(m_text);
}

void DescribeIndex::count(const IndexedPage& page, int sign)
{
    const auto apply = [sign](std::size_t& total, std::size_t amount) {
        total = sign > 0 ? total + amount : total - amount;
    };
    if (page.broken) {
        apply(m_coverage.broken, 1);
        return;
    }
    apply(m_coverage.pages, 1);
    apply(m_coverage.cells, page.cells.size());
    apply(m_coverage.described, page.described);
}

std::vector<IndexedPage> DescribeIndex::readPages(const PositionedText& text, std::size_t from,
                                                  std::size_t to,
                                                  std::vector<ReadPage>* pages) const
{
    // A little past the end too: the reader's words about a broken page quote the bytes after
    // its fault, which may lie past the next page's start.
    std::string bytes = text.slice(from, to);
    const std::size_t limit = bytes.size();
    bytes += text.slice(to, std::min(text.size(), to + Margin));
    Dictionary dictionary = readDictionary(std::move(bytes));
    std::vector<Span> spans = spansOf(dictionary);
    while (!spans.empty() && spans.back().offset >= limit)
        spans.pop_back();
    if (!spans.empty())
        spans.back().end = std::min(spans.back().end, limit);
    // Only what the pages kept are given.
    if (spans.size() > KeptPages)
        pages = nullptr;
    // Every offset the pages need, in increasing order, turned into positions in one pass.
    std::vector<std::size_t> offsets;
    for (const Span& span : spans) {
        offsets.push_back(span.offset);
        if (span.page != nullptr) {
            const ReadPage& page = span.page->page;
            const auto cell = [&](std::size_t at, const std::string& cellText) {
                offsets.push_back(span.offset + at);
                offsets.push_back(span.offset + at + cellText.size());
            };
            cell(page.aliasAt, page.alias);
            cell(page.descriptionAt, page.description);
            for (const ReadField& field : page.fields)
                cell(field.descriptionAt, field.description);
        }
        offsets.push_back(span.end);
    }
    const std::vector<std::size_t> positions = textPositions(dictionary.text, offsets);

    std::vector<IndexedPage> result;
    std::size_t next = 0;
    for (const Span& span : spans) {
        IndexedPage& indexed = result.emplace_back();
        const std::size_t start = positions[next++];
        indexed.start = from + start;
        if (span.page != nullptr) {
            ReadPage& page = span.page->page;
            indexed.path = page.path;
            indexed.cells.reserve(FirstFieldCell + page.fields.size());
            const auto cell = [&](const std::string& cellText) {
                const std::size_t cellFrom = positions[next++];
                const std::size_t cellTo = positions[next++];
                const bool described = describedCell(cellText);
                indexed.cells.push_back(
                    {narrow(cellFrom - start), narrow(cellTo - cellFrom), described});
                indexed.described += described ? 1 : 0;
            };
            cell(page.alias);
            cell(page.description);
            for (const ReadField& field : page.fields)
                cell(field.description);
            if (pages != nullptr)
                pages->push_back(std::move(page));
        } else {
            indexed.broken = true;
            takeFault(span.note, span.line, indexed);
            if (pages != nullptr)
                pages->emplace_back();
        }
        indexed.length = positions[next++] - start;
    }
    return result;
}

void DescribeIndex::reset(const PositionedText& text)
{
    m_size = text.size();
    m_coverage = {};
    m_fresh.clear();
    m_pages = readPages(text, 0, m_size, nullptr);
    for (const IndexedPage& page : m_pages)
        count(page, 1);
}

PagesReplaced DescribeIndex::update(const PositionedText& text, std::size_t position,
                                    std::size_t removed, std::size_t added)
{
    const std::size_t newSize = text.size();
    // The edit area may count the end of its text into a change that replaced all of it.
    position = std::min({position, m_size, newSize});
    removed = std::min(removed, m_size - position);
    added = std::min(added, newSize - position);
    if (m_size - removed + added != newSize) {
        if (m_size + added >= newSize && m_size + added - newSize <= m_size - position)
            removed = m_size + added - newSize;
        else
            added = newSize - (m_size - removed);
    }

    // The old pages the edit may touch, with a margin either side; the region read again runs
    // from the first one's start to the last one's end, so that no page is cut.
    const std::size_t oldFrom = position > Margin ? position - Margin : 0;
    const std::size_t oldTo = std::min(m_size, position + removed + Margin);
    auto firstIt = std::partition_point(m_pages.begin(), m_pages.end(), [&](const IndexedPage& p) {
        return p.start + p.length <= oldFrom;
    });
    auto endIt = std::partition_point(firstIt, m_pages.end(),
                                      [&](const IndexedPage& p) { return p.start < oldTo; });
    std::size_t first = static_cast<std::size_t>(firstIt - m_pages.begin());
    std::size_t end = static_cast<std::size_t>(endIt - m_pages.begin());
    std::size_t from = oldFrom;
    std::size_t to = oldTo;
    if (first < end) {
        from = std::min(from, m_pages[first].start);
        to = std::max(to, m_pages[end - 1].start + m_pages[end - 1].length);
    }
    if (first == end || from < m_pages[first].start) {
        // Between pages the reader finds a page's start only at the start of a line, or where
        // the page before ends: a region begun inside a line would see a start there that
        // the whole text does not.
        const std::size_t bound =
            first > 0 ? m_pages[first - 1].start + m_pages[first - 1].length : 0;
        const std::string before = text.slice(bound, from);
        const std::size_t lineEnd = before.rfind('\n');
        from -= positionCount(lineEnd == std::string::npos
                                  ? std::string_view(before)
                                  : std::string_view(before).substr(lineEnd + 1));
    }

    std::vector<IndexedPage> fresh;
    std::vector<ReadPage> read;
    for (;;) {
        const std::size_t newTo = to - removed + added;
        read.clear();
        fresh = readPages(text, from, newTo, &read);
        // A page that runs to the region's end may run on past it, now that the edit changed
        // it: the next page's region is read with it.
        const bool cut = !fresh.empty() && fresh.back().start + fresh.back().length == newTo &&
                         newTo < newSize && (end == m_pages.size() || m_pages[end].start != to);
        if (!cut)
            break;
        if (end < m_pages.size()) {
            to = m_pages[end].start + m_pages[end].length;
            ++end;
        } else {
            to = m_size;
        }
    }

    for (std::size_t i = first; i < end; ++i)
        count(m_pages[i], -1);
    for (const IndexedPage& page : fresh)
        count(page, 1);
    const std::size_t oldCount = end - first;
    const std::size_t newCount = fresh.size();
    for (std::size_t i = end; i < m_pages.size(); ++i)
        m_pages[i].start = m_pages[i].start - removed + added;
    m_pages.erase(m_pages.begin() + static_cast<std::ptrdiff_t>(first),
                  m_pages.begin() + static_cast<std::ptrdiff_t>(end));
    m_pages.insert(m_pages.begin() + static_cast<std::ptrdiff_t>(first),
                   std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    m_size = newSize;

    // Kept for the grid, which shows the page an edit was made in; not the pages of a text
    // replaced whole, which would double what the text takes.
    m_fresh.clear();
    if (read.size() == fresh.size())
        for (std::size_t i = 0; i < read.size(); ++i)
            if (!m_pages[first + i].broken)
                m_fresh.emplace_back(first + i, std::move(read[i]));
    return {first, oldCount, newCount};
}

std::size_t DescribeIndex::pageAt(std::size_t position) const
{
    if (m_pages.empty())
        return NoPage;
    const auto after = std::partition_point(
        m_pages.begin(), m_pages.end(), [&](const IndexedPage& p) { return p.start <= position; });
    return after == m_pages.begin() ? 0 : static_cast<std::size_t>(after - m_pages.begin()) - 1;
}

std::optional<ReadPage> DescribeIndex::read(const PositionedText& text, std::size_t index) const
{
    const IndexedPage& page = m_pages[index];
    if (page.broken)
        return std::nullopt;
    for (const auto& [at, fresh] : m_fresh)
        if (at == index)
            return fresh;
    Dictionary dictionary = readDictionary(text.slice(page.start, page.start + page.length));
    if (dictionary.pieces.empty() || dictionary.pieces.front().kind != DictionaryPiece::Kind::Page)
        return std::nullopt;
    return std::move(dictionary.pieces.front().page);
}

std::optional<CellRef> DescribeIndex::firstBlank(std::size_t page) const
{
    const std::vector<CellSpan>& cells = m_pages[page].cells;
    for (std::size_t cell = 0; cell < cells.size(); ++cell)
        if (!cells[cell].described)
            return CellRef{page, cell};
    return std::nullopt;
}

std::optional<CellRef> DescribeIndex::nextBlank(CellRef from) const
{
    if (m_pages.empty())
        return std::nullopt;
    from.page = std::min(from.page, m_pages.size() - 1);
    const std::vector<CellSpan>& here = m_pages[from.page].cells;
    for (std::size_t cell = from.cell + 1; cell < here.size(); ++cell)
        if (!here[cell].described)
            return CellRef{from.page, cell};
    for (std::size_t step = 1; step <= m_pages.size(); ++step) {
        const std::size_t page = (from.page + step) % m_pages.size();
        const std::vector<CellSpan>& cells = m_pages[page].cells;
        // Back on the page it started from, only the cells up to from remain.
        const std::size_t last =
            page == from.page ? std::min(from.cell + 1, cells.size()) : cells.size();
        for (std::size_t cell = 0; cell < last; ++cell)
            if (!cells[cell].described)
                return CellRef{page, cell};
    }
    return std::nullopt;
}

std::size_t DescribeIndex::cellStart(CellRef cell) const
{
    const IndexedPage& page = m_pages[cell.page];
    return page.start + page.cells[cell.cell].at;
}

std::size_t DescribeIndex::cellEnd(CellRef cell) const
{
    const IndexedPage& page = m_pages[cell.page];
    return page.start + page.cells[cell.cell].at + page.cells[cell.cell].length;
}

std::optional<std::size_t> DescribeIndex::cellAt(std::size_t page, std::size_t position) const
{
    const IndexedPage& indexed = m_pages[page];
    if (position < indexed.start)
        return std::nullopt;
    const std::size_t offset = position - indexed.start;
    const auto after =
        std::partition_point(indexed.cells.begin(), indexed.cells.end(),
                             [&](const CellSpan& cell) { return cell.at <= offset; });
    if (after == indexed.cells.begin())
        return std::nullopt;
    return static_cast<std::size_t>(after - indexed.cells.begin()) - 1;
}

std::optional<CellEdit> DescribeIndex::edit(const PositionedText& text, CellRef cell,
                                            std::string_view raw) const
{
    if (cell.page >= m_pages.size() || m_pages[cell.page].broken ||
        cell.cell >= m_pages[cell.page].cells.size())
        return std::nullopt;
    const std::size_t from = cellStart(cell);
    const std::size_t to = cellEnd(cell);
    if (text.slice(from, to) == raw)
        return std::nullopt;
    return CellEdit{from, to, std::string(raw)};
}

} // namespace tabledoc::doc

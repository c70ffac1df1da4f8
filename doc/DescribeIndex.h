// The pages of a document as the window's Describe panel sees them: where each page and each of
// its cells to fill in stand in the text, which are described, and the edit of the text that
// writes a cell. Kept up to date edit by edit, reading again only the pages an edit touched.
#pragma once

#include "Dictionary.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::doc {

/// A text read through positions as the edit area's cursor counts them: one for each UTF-16
/// unit, one for each line end.
class PositionedText
{
public:
    virtual ~PositionedText() = default;
    /// The number of positions: the end of the text.
    virtual std::size_t size() const = 0;
    /// The text between two positions, UTF-8, each line end CR LF.
    virtual std::string slice(std::size_t from, std::size_t to) const = 0;
};

/// A UTF-8 text with CR LF line ends in a string, read and edited through positions.
class StringText : public PositionedText
{
public:
    explicit StringText(std::string text = {});
    std::size_t size() const override { return m_size; }
    std::string slice(std::size_t from, std::size_t to) const override;
    const std::string& text() const { return m_text; }
    /// Replaces the positions from, to by text, as the edit area would.
    void replace(std::size_t from, std::size_t to, std::string_view text);

private:
    std::size_t byteAt(std::size_t position) const;

    std::string m_text;
    std::size_t m_size = 0;
};

/// A cell of a page to fill in: the summary's Alias (0) and Description (1), then the
/// description of each field in order (2 and on).
inline constexpr std::size_t AliasCell = 0;
inline constexpr std::size_t DescriptionCell = 1;
inline constexpr std::size_t FirstFieldCell = 2;

/// Where a cell's text stands, from its page's first position.
struct CellSpan
{
    std::uint32_t at = 0;
    std::uint32_t length = 0;
    bool described = false;
};

/// A page of the text: one the reader reads, or one it cannot (broken), which the panel shows
/// but never writes into.
struct IndexedPage
{
    std::size_t start = 0;  ///< the position of its first character
    std::size_t length = 0; ///< its positions; a broken page runs to the next page
    std::string path;       ///< the table's path as the page names it; for a broken page, if read
    bool broken = false;
    /// For a broken page: what is wrong, and the line of it, from the page's first line (1).
    std::string fault;
    std::size_t faultLine = 0;
    std::vector<CellSpan> cells; ///< empty for a broken page
    std::size_t described = 0;   ///< the cells described
};

/// Which pages an update replaced: from first, count old pages by count new ones; the pages
/// after them only moved.
struct PagesReplaced
{
    std::size_t first = 0;
    std::size_t oldCount = 0;
    std::size_t newCount = 0;
};

/// A cell of the document.
struct CellRef
{
    std::size_t page = 0;
    std::size_t cell = 0;
    friend bool operator==(const CellRef&, const CellRef&) = default;
};

/// The edit of the text that writes a cell: the positions to replace, and the text (UTF-8,
/// CR LF) to put there.
struct CellEdit
{
    std::size_t from = 0;
    std::size_t to = 0;
    std::string text;
};

/// How much of the document is described: its pages read and the cells of them.
struct Coverage
{
    std::size_t pages = 0;  ///< the pages read, each documenting one table
    std::size_t broken = 0; ///< the pages the reader cannot read
    std::size_t cells = 0;
    std::size_t described = 0;
};

class DescribeIndex
{
public:
    /// Nothing before the first reset: the index of an empty text.
    static constexpr std::size_t NoPage = static_cast<std::size_t>(-1);

    /// Reads the whole text again.
    void reset(const PositionedText& text);
    /// After the text changed at position, where removed positions gave way to added ones,
    /// reads again the pages the change may touch. removed is taken from the change in size
    /// where the two disagree.
    PagesReplaced update(const PositionedText& text, std::size_t position, std::size_t removed,
                         std::size_t added);

    /// The positions of the text as last read.
    std::size_t size() const { return m_size; }
    std::size_t pageCount() const { return m_pages.size(); }
    const IndexedPage& page(std::size_t index) const { return m_pages[index]; }
    /// The page the cursor at position is on: the last one starting at or before it, the first
    /// before them all; NoPage when there is none.
    std::size_t pageAt(std::size_t position) const;
    const Coverage& coverage() const { return m_coverage; }

    /// A page read in full, for its fields' names, types and sizes; from the last update when
    /// it read that page. nullopt for a broken page.
    std::optional<ReadPage> read(const PositionedText& text, std::size_t index) const;

    /// The first cell of the page not described, or nullopt.
    std::optional<CellRef> firstBlank(std::size_t page) const;
    /// The next cell of the document after from not described, round the end to the start;
    /// from itself only when it is the only one left.
    std::optional<CellRef> nextBlank(CellRef from) const;

    /// The positions of a cell in the text, from its start to its end.
    std::size_t cellStart(CellRef cell) const;
    std::size_t cellEnd(CellRef cell) const;
    /// The cell whose text holds position, or whose text starts nearest before it, in page.
    std::optional<std::size_t> cellAt(std::size_t page, std::size_t position) const;

    /// The edit that makes the cell hold raw; nullopt when it holds it already or its page is
    /// broken.
    std::optional<CellEdit> edit(const PositionedText& text, CellRef cell,
                                 std::string_view raw) const;

private:
    std::vector<IndexedPage> readPages(const PositionedText& text, std::size_t from, std::size_t to,
                                       std::vector<ReadPage>* pages) const;
    void count(const IndexedPage& page, int sign);

    std::vector<IndexedPage> m_pages;
    std::size_t m_size = 0;
    Coverage m_coverage;
    /// The pages the last update read, in full, by their index then.
    std::vector<std::pair<std::size_t, ReadPage>> m_fresh;
};

} // namespace tabledoc::doc

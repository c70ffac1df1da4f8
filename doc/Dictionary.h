// The reader side of the page: a saved dictionary's text back into its pages and the text
// between them, every cell exactly as the user left it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::doc {

/// One row of a page's field table as read. Every cell but the name is exactly the text
/// between its opening tag and its `</td>`, read as decodeText reads bytes.
struct ReadField
{
    std::string order;             ///< the Order cell, "0001"
    std::string name;              ///< the Field name cell with its entities decoded
    std::string type;              ///< the Data type cell, a label such as "Character"
    std::string size;              ///< the Size cell, "0040"
    std::string decimals;          ///< the Decimals cell, "000"
    std::string description;       ///< the Description cell, line ends and markup included
    std::size_t descriptionAt = 0; ///< where that cell's bytes start, from the page's first byte
};

/// One page as read.
struct ReadPage
{
    /// The table's path, from the "Name of the table" cell without the blanks around it and
    /// with its entities decoded: the cell is what the reader of the page sees and what a user
    /// corrects; the title is not shown.
    std::string path;
    /// The title's path, read the same way; differs from path only when someone edited one.
    std::string titlePath;
    std::string alias;       ///< the Alias cell exactly
    std::string description; ///< the Description cell exactly
    std::size_t aliasAt = 0; ///< where the Alias cell's bytes start, from the page's first byte
    std::size_t descriptionAt = 0; ///< the same for the Description cell
    std::vector<ReadField> fields;
    std::string recordSize; ///< the number after "Size of the registration : ", unpadded by blanks
    /// A split run's page: the URL of its link to the index, decoded; empty without one.
    std::string indexLink;
    bool charsetLine = false; ///< written by a tabledoc that declares UTF-8
    bool finalLineEnd = true; ///< the page's last line ends (the text may end without)
    /// Its lines end in LF alone, as an editor or a checkout may leave them; else in CR LF, as
    /// tabledoc writes them.
    bool lfLineEnds = false;
};

/// Something in a dictionary's text that is not a page, or not as the page says, worth a word.
struct TextNote
{
    enum class Kind
    {
        Text,       ///< text outside any page that is not blank
        BrokenPage, ///< text that starts as a page does, but does not read as one
        NotUtf8,    ///< a line that holds bytes that are not UTF-8, read as Windows-1252
    };
    Kind kind = Kind::Text;
    std::size_t line = 1;   ///< where it starts, from 1
    std::size_t offset = 0; ///< the same in Dictionary::text
    std::string note;       ///< in words: what it is, what is wrong and where
    /// The file it is in, where a dictionary is read from several (a split folder); empty
    /// otherwise. The reader leaves it empty.
    std::string file;
    /// BrokenPage: the path of its table, where the page was read that far; its table has a
    /// page all the same, if one that does not read.
    std::string tablePath;

    bool brokenPage() const { return kind == Kind::BrokenPage; }
};

/// How many notes of each kind a dictionary names one by one; the rest are counted, so that
/// a file of a million broken pages costs no more to read than its bytes.
inline constexpr std::size_t MaxNamedNotes = 1000;

/// A run of the dictionary's text: a page, or text that is not one.
struct DictionaryPiece
{
    enum class Kind
    {
        Text,
        Page,
    };
    Kind kind = Kind::Text;
    std::size_t offset = 0; ///< where it starts in Dictionary::text
    std::size_t length = 0;
    std::size_t line = 1; ///< the line it starts on, from 1
    /// For text that is not blank: the first note about it, such as why it is not a page.
    std::string note;
    /// Whether some of it starts as a page does, so that a failing check can tell a broken
    /// page from a note of the user's.
    bool brokenPage = false;
    ReadPage page; ///< for a page
};

/// A whole dictionary as read: its bytes and the pieces that cover them, in order, without gaps.
struct Dictionary
{
    std::string text; ///< the bytes exactly as given; cells are decoded as they are read
    std::vector<DictionaryPiece> pieces;
    /// In the text's order: each text outside the pages that is not blank, and up to
    /// MaxNamedNotes page starts that do not read as pages and lines that are not UTF-8.
    std::vector<TextNote> notes;
    std::size_t brokenPages = 0;  ///< every page start that does not read as a page
    std::size_t notUtf8Lines = 0; ///< every line that holds bytes that are not UTF-8

    std::string_view textOf(const DictionaryPiece& piece) const
    {
        return std::string_view(text).substr(piece.offset, piece.length);
    }
    std::size_t pageCount() const;
};

/// Bytes as text: what is UTF-8 stays byte for byte; each run of bytes that are not is read as
/// Windows-1252, the old single-byte tool's encoding, and the lines that held one are named.
struct DecodedText
{
    std::string text;
    std::vector<std::size_t> notUtf8Lines; ///< the first MaxNamedNotes of them, from 1
    std::size_t notUtf8LineCount = 0;      ///< all of them
};

/// The text of a dictionary file's bytes, as the window loads it.
DecodedText decodeText(std::string bytes);

/// Lines in words for a message: "line 4", "lines 4 and 9", "lines 4, 9, 12 and 30 more".
std::string lineList(const std::vector<std::size_t>& lines, std::size_t total);

/// Reads a dictionary from the bytes of its file. Never fails: what is not a page is text.
/// Linear in the size of bytes, however the pages in it are broken, and holding little more
/// than the bytes themselves.
Dictionary readDictionary(std::string bytes);

/// The dictionary's text from its pieces: for a dictionary as read, its bytes exactly.
std::string writeDictionary(const Dictionary& dictionary);

/// Where the cells to fill in that are not described yet start in the dictionary's text, in
/// order: each page's Alias and Description cells, then its fields' descriptions.
std::vector<std::size_t> blankCells(const Dictionary& dictionary);

/// Text without HTML's character references: the five named ones the page and the old tool
/// use (&amp; &lt; &gt; &quot; &apos;) and numeric ones of a Unicode scalar value. Anything
/// else, a bare ampersand too, stays as it stands, so a path the old tool wrote unescaped
/// reads back unchanged.
std::string decodeHtml(std::string_view text);

/// Whether a cell holds nothing at all but spaces, tabs and line ends: nothing typed into it
/// that a rebuild could lose.
bool isBlankCell(std::string_view cell);

/// Whether a cell is described: it holds text a reader of the page sees, once tags, comments
/// and white space (spaces, line ends, U+00A0 and the other Unicode spaces, and the entities
/// that stand for them, &nbsp; &#32; ...) are set aside. "<br>", "&nbsp;" or "<!-- TODO -->"
/// alone is not a description.
bool isDescribed(std::string_view cell);

} // namespace tabledoc::doc

// The reader side of the page: a saved dictionary's text back into its pages and the text
// between them, every cell exactly as the user left it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::doc {

/// How the dictionary's bytes were read.
enum class SourceEncoding
{
    Utf8,        ///< the bytes are well-formed UTF-8 and are the text as they stand
    Windows1252, ///< they are not: the old single-byte tool's, read as Windows-1252
};

/// One row of a page's field table as read. Every cell but the name is exactly the bytes
/// between its opening tag and its `</td>`.
struct ReadField
{
    std::string order;             ///< the Order cell, "0001"
    std::string name;              ///< the Field name cell with its entities decoded
    std::string type;              ///< the Data type cell, a label such as "Character"
    std::string size;              ///< the Size cell, "0040"
    std::string decimals;          ///< the Decimals cell, "000"
    std::string description;       ///< the Description cell, line ends and markup included
    std::size_t descriptionAt = 0; ///< where that cell's text starts, from the page's first byte
};

/// One page as read.
struct ReadPage
{
    /// The table's path, from the "Name of the table" cell with its entities decoded: the cell
    /// is what the reader of the page sees and what a user corrects; the title is not shown.
    std::string path;
    /// The title's path, decoded the same way; differs from path only when someone edited one.
    std::string titlePath;
    std::string alias;       ///< the Alias cell exactly
    std::string description; ///< the Description cell exactly
    std::size_t aliasAt = 0; ///< where the Alias cell's text starts, from the page's first byte
    std::size_t descriptionAt = 0; ///< the same for the Description cell
    std::vector<ReadField> fields;
    std::string recordSize;   ///< the number after "Size of the registration : "
    bool charsetLine = false; ///< written by a tabledoc that declares UTF-8
    bool finalLineEnd = true; ///< the page's last line ends in CR LF (the text may end without)
};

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
    /// For text that is not blank: why it is not a page.
    std::string note;
    /// Whether it starts as a page does, so that a failing check can tell a broken page from
    /// a note of the user's.
    bool brokenPage = false;
    ReadPage page; ///< for a page
};

/// A whole dictionary as read: its text and the pieces that cover it, in order, without gaps.
struct Dictionary
{
    std::string text; ///< UTF-8; the file's bytes unless they were read as Windows-1252
    SourceEncoding encoding = SourceEncoding::Utf8;
    std::vector<DictionaryPiece> pieces;

    std::string_view textOf(const DictionaryPiece& piece) const
    {
        return std::string_view(text).substr(piece.offset, piece.length);
    }
    std::size_t pageCount() const;
};

/// The text of a dictionary file's bytes: the bytes themselves when they are UTF-8, else the
/// bytes read as Windows-1252; encoding says which. What the reader reads, and what the window
/// loads.
std::string dictionaryText(std::string bytes, SourceEncoding& encoding);

/// Reads a dictionary from the bytes of its file. Never fails: what is not a page is text.
/// Linear in the size of bytes, however the pages in it are broken.
Dictionary readDictionary(std::string bytes);

/// The dictionary's text from its pieces: for a dictionary as read, its text byte for byte.
std::string writeDictionary(const Dictionary& dictionary);

/// Where the cells to fill in that are still blank start in the dictionary's text, in order:
/// each page's Alias and Description cells, then its fields' descriptions.
std::vector<std::size_t> blankCells(const Dictionary& dictionary);

/// Text without HTML's character references: the five named ones the page and the old tool
/// use (&amp; &lt; &gt; &quot; &apos;) and numeric ones of a Unicode scalar value. Anything
/// else, a bare ampersand too, stays as it stands, so a path the old tool wrote unescaped
/// reads back unchanged.
std::string decodeHtml(std::string_view text);

/// Whether a cell holds nothing a reader would see as filled in: nothing but spaces, tabs and
/// line ends.
bool isBlankCell(std::string_view cell);

} // namespace tabledoc::doc

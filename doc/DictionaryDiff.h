// Two read dictionaries compared: the tables added and removed, their fields added, removed
// and changed, and the descriptions written, rewritten and taken out, as `tabledoc diff` and
// git's diff of a dictionary show them.
#pragma once

#include "Dictionary.h"
#include "PageComparison.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::doc {

/// One page of a dictionary to compare, with what pairs it with its table's page on the
/// other side.
struct DiffPage
{
    const ReadPage* page = nullptr;
    std::string_view text; ///< the page's bytes: a page that is the same byte for byte is at once
    std::string key;       ///< pages of the same key are of the same table
    std::size_t line = 1;  ///< the line it starts on, in file
    std::string file;      ///< the file it is in, where a dictionary is a folder of them
    std::size_t fileIndex = 0; ///< the caller's number for the file it is in
};

/// A second key of a page, asked for only of the pages the first leaves without a partner:
/// such as its path taken from its dictionary's folder. Empty pairs with nothing.
using DiffKey = std::function<std::string(const DiffPage& page)>;

/// A cell of a page whose description came, changed or went.
struct CellChange
{
    enum class Kind
    {
        Added,   ///< nothing a reader sees before, a description now
        Changed, ///< a description before and now, another one
        Removed, ///< a description before, nothing a reader sees now
    };
    Kind kind = Kind::Changed;
    std::string field; ///< the field's name (the new page's); empty for the table's own cells
    std::string cell;  ///< "Alias", "Description", or for a field "description"
    std::string before, after;
};

/// How one table's pages differ.
struct TableDiff
{
    enum class Kind
    {
        Added,
        Removed,
        Changed,
    };
    Kind kind = Kind::Changed;
    std::string path;    ///< as the new page shows it; the old one's for a removed table
    std::string oldPath; ///< as the old page shows it; empty for an added table
    std::size_t oldLine = 0, newLine = 0;
    std::string oldFile, newFile;
    /// Changed: the rows of fields the old page lacks; Added: every row of the page.
    std::vector<ReadField> addedFields;
    /// Changed: the rows of fields the new page lacks; Removed: every row of the page.
    std::vector<ReadField> removedFields;
    std::vector<FieldChange> changedFields;
    std::vector<CellChange> cells;
    std::string oldRecordSize, newRecordSize;
    /// Added or Removed: the page's Alias and Description cells.
    std::string alias, description;
};

struct DictionaryDiff
{
    /// The tables whose pages differ, came or went: in the new dictionary's order, each
    /// removed one where it stood among them.
    std::vector<TableDiff> tables;
    std::size_t samePages = 0; ///< pages that say the same on both sides
    /// The text outside the pages (notes, and pages that cannot be read) differs.
    bool otherTextDiffers = false;

    bool same() const { return tables.empty() && !otherTextDiffers; }
};

/// Compares the pages of two dictionaries. Pages pair by key, else by the key resolve gives
/// (when given), each in order where a table has several pages; else, for a table that
/// moved, by its file name in any letter case where that is found once on each side. Their
/// fields pair by name as the update pairs them.
/// A description counts as changed when its bytes differ, CR LF and LF taken as one, and
/// either side shows a reader something (isDescribed).
DictionaryDiff diffDictionaries(const std::vector<DiffPage>& oldPages,
                                const std::vector<DiffPage>& newPages, const DiffKey& resolve = {});

/// The text of a dictionary that is not a page and not blank, piece after piece, for telling
/// whether it changed.
std::string textOutsidePages(const Dictionary& dictionary);

/// The comparison in words for a terminal, one fact a line, each description in full between
/// lines of "-----"; "No table and no description differs." when the two say the same.
std::string diffText(const DictionaryDiff& diff);
/// The same as Markdown: a section per table.
std::string diffMarkdown(const DictionaryDiff& diff);
/// The same as one JSON document, described in docs/dictionary.md.
std::string diffJson(const DictionaryDiff& diff);

/// The version of diffJson's layout; raised whenever a key changes meaning or goes away.
inline constexpr int DiffJsonVersion = 1;

/// A dictionary as lines of text, for git to compare line by line (a textconv): each page as
/// its table's path, its Alias and Description, then a line per field in its order (name,
/// type, size, decimals) with its description, on the line or indented below it; text
/// outside the pages as it is.
/// Bytes that are not a dictionary's (no page at all) come back as they are.
std::string dictionaryLines(const Dictionary& dictionary);

} // namespace tabledoc::doc

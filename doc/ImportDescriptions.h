// The descriptions a table's own files keep (a Visual FoxPro database container's comments and
// captions, a dBase 7 field's status message), put into the cells of its dictionary page that
// are still empty: every other byte of the dictionary stays as it is, and no word is replaced.
#pragma once

#include "Dictionary.h"
#include "Page.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tabledoc::doc {

/// One cell the import fills.
struct ImportedCell
{
    std::string path;     ///< the page's table, as the page shows it
    std::size_t line = 1; ///< the page's first line in the dictionary as read
    std::string cell;     ///< "Alias", "Description", or the field's name
    bool field = false;   ///< a field's description cell
    std::string text;     ///< what it is filled with, as plain text
    std::string source;   ///< where it comes from: "the database container's comment"
};

/// The dictionary's text with the cells filled, and which they are.
struct DescriptionImport
{
    std::string text;
    std::vector<ImportedCell> cells;
};

/// For the page of each piece, the fresh page of its table with the engine's facts, or nullptr
/// when the table could not be read.
using PageTable = std::function<const Page*(std::size_t piece)>;

/// Fills each page's cells that are not described (isDescribed) from its table's facts: the
/// Alias from the table's long name in its container where it is not just the file's name,
/// the Description from the table's comment, a field's description from its comment, else
/// its caption. A cell that holds nothing but blanks is replaced; one that holds markup or a
/// comment a reader does not see keeps it, the text after it.
DescriptionImport importDescriptions(const Dictionary& dictionary, const PageTable& tables);

/// The cells filled, a line each: "CUSTOMER.DBF: field NAME filled from the database
/// container's comment: The customer's name". Control characters shown as \xHH.
std::string importSummary(const std::vector<ImportedCell>& cells);

} // namespace tabledoc::doc

// The documentation page of one table as a model, and the renderer that writes its exact
// text. The window, the command line and the dictionary's update all make pages through it.
#pragma once

#include "Engine.h"
#include "TableFacts.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::doc {

class Document;

/// One row of the field table.
struct PageField
{
    std::uint16_t number = 0;  ///< FLDDesc::iFldNum
    std::string name;          ///< UTF-8, as the engine decoded it
    std::uint16_t type = 0;    ///< the logical type code
    std::uint16_t size = 0;    ///< FLDDesc::iUnits1: the bytes the field takes
    std::int16_t decimals = 0; ///< FLDDesc::iUnits2
    std::string description;   ///< the Description cell's text exactly as typed; empty when new
};

/// One table's page.
struct Page
{
    std::string path;        ///< the table's path as the page shows it, UTF-8, unescaped
    std::string alias;       ///< the Alias cell's text exactly as typed
    std::string description; ///< the Description cell's text exactly as typed
    std::vector<PageField> fields;
    /// What the engine knows of the file beside its fields; the HTML page never shows it,
    /// the other outputs do.
    std::optional<data::TableFacts> facts;
    /// A page of a split run: the relative URL of the run's index, linked under the page.
    /// Empty for the pages of one dictionary, as the window writes them.
    std::string indexLink;
};

/// A fresh page: the path and one row per descriptor, every cell to fill in empty.
Page pageOf(std::string path, std::span<const data::FLDDesc> fields);

/// What the Data type cell shows for a logical type code.
std::string_view typeLabel(std::uint16_t fieldType);

/// The size a row shows: the field's bytes, a date's text width (8).
std::uint16_t shownSize(const PageField& field);

/// The cells of a row as the page shows them: the number, size and decimals zero-padded, a
/// date's size as 8.
std::string orderCell(const PageField& field);
std::string sizeCell(const PageField& field);
std::string decimalsCell(const PageField& field);

/// The size of one record as the page states it: every field's own bytes, a date's too.
std::uint32_t recordSize(const Page& page);

/// The page's lines, each ending in CR LF: the opening (the head, the summary block and the
/// heading row of the field table), one row per field, and the closing with the record size.
std::string renderOpening(std::string_view path, std::string_view alias = {},
                          std::string_view description = {});
std::string renderRow(const PageField& field);
std::string renderClosing(std::uint32_t recordSize, std::string_view indexLink = {});
std::string renderPage(const Page& page);

/// Appends the page to document as one run of lines.
void appendPage(Document& document, const Page& page);

} // namespace tabledoc::doc

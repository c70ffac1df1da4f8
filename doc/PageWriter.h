// The page writers the window's Open command calls: the page's opening, then its rows and
// closing, appended to the document as they are written.
#pragma once

#include "Document.h"
#include "Page.h"

#include <string_view>

namespace tabledoc::data {
class TTable;
}

namespace tabledoc::doc {

/// Appends the page head, the summary block and the heading row of the field table.
void WritePageOpening(Document& document, std::string_view tablePath);

/// Appends one row per field of table and the closing lines with the record size. Opens the
/// table when it is closed and leaves it open; engine failures are thrown as EngineError.
void DocumentTable(data::TTable& table, Document& document);

} // namespace tabledoc::doc

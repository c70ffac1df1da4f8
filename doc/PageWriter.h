// The documentation page of one table: its opening, one row per field, and its closing.
#pragma once

#include "Document.h"

#include <cstdint>
#include <string>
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

/// What the Data type cell shows for a logical type code.
std::string_view TypeLabel(std::uint16_t fieldType);

} // namespace tabledoc::doc

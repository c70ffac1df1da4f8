// The page writers: the page's opening, then its rows and closing from the table the engine
// describes, appended to a document as they are written. Every page of a table takes this
// road, into the window's text or into a page model (PageBuilder).
#pragma once

#include "Document.h"
#include "Page.h"

#include <cstdint>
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

/// A document that keeps what the page writers write as the page it describes: the path of
/// the opening and one field per row, every cell to fill in empty.
class PageBuilder : public Document
{
public:
    /// Only the parts of a page have a place in the model: a line of other text is refused
    /// with std::logic_error.
    void appendLine(std::string_view text) override;
    void appendPageOpening(std::string_view tablePath) override;
    void appendPageRow(const PageField& field) override;
    void appendPageClosing(std::uint32_t recordSize) override;

    /// The page written so far; the builder is empty afterwards.
    Page take();

private:
    Page m_page;
};

} // namespace tabledoc::doc

// The document the page writers append to: the edit area's text, or the page itself as a
// model (PageBuilder).
#pragma once

#include <cstdint>
#include <string_view>

namespace tabledoc::doc {

struct PageField;

class Document
{
public:
    virtual ~Document() = default;

    /// Appends text as the new last line. The document keeps a CR LF after each appended line;
    /// when its text does not end in a line end, the CR LF goes in front of text instead.
    /// A text holding CR LF becomes several lines.
    virtual void appendLine(std::string_view text) = 0;

    /// Brackets a run of appends that belong together, such as one page; the edit area makes
    /// them one undo step. Nothing else changes.
    virtual void beginAppending() {}
    virtual void endAppending() {}

    /// The parts of a page as the page writers give them. A document of text appends their
    /// lines (the opening's 30, eight a row, the closing's five); a document that keeps the
    /// page as a model takes the parts themselves.
    virtual void appendPageOpening(std::string_view tablePath);
    virtual void appendPageRow(const PageField& field);
    virtual void appendPageClosing(std::uint32_t recordSize);
};

/// Holds a whole page run while it is appended, ending it on every path.
class AppendScope
{
public:
    explicit AppendScope(Document& document) : m_document(document) { m_document.beginAppending(); }
    ~AppendScope() { m_document.endAppending(); }
    AppendScope(const AppendScope&) = delete;
    AppendScope& operator=(const AppendScope&) = delete;

private:
    Document& m_document;
};

/// Whether text ends in a line end, so that the next line can simply follow it.
inline bool endsInLineEnd(std::string_view text)
{
    return text.empty() || text.back() == '\n' || text.back() == '\r';
}

} // namespace tabledoc::doc

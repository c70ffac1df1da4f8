// The document the page writers append to: the edit area's text, or a string in memory.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace tabledoc::doc {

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

/// A document held in a string, CR LF line ends included.
class MemoryDocument : public Document
{
public:
    void appendLine(std::string_view text) override
    {
        if (endsInLineEnd(m_text)) {
            m_text += text;
            m_text += "\r\n";
        } else {
            m_text += "\r\n";
            m_text += text;
        }
    }

    const std::string& text() const { return m_text; }
    void setText(std::string text) { m_text = std::move(text); }
    void clear() { m_text.clear(); }
    /// Drops everything after the first size bytes.
    void truncate(std::size_t size) { m_text.resize(std::min(size, m_text.size())); }

private:
    std::string m_text;
};

} // namespace tabledoc::doc

// A document held in a string, as the tests and benchmarks compare the page writers' text.
#pragma once

#include "Document.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace tabledoc::doc {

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

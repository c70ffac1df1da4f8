// The HTML output: the pages themselves.
#pragma once

#include "Outputs.h"

#include <ostream>

namespace tabledoc::doc {

/// Each page exactly as renderPage makes it, one after another, as the window's document
/// holds them; a failure writes nothing.
class HtmlOutput : public OutputSink
{
public:
    explicit HtmlOutput(std::ostream& out) : m_out(out) {}
    void table(const Page& page) override;
    void failure(const Failure&) override {}

private:
    std::ostream& m_out;
};

} // namespace tabledoc::doc

// The Markdown output: a section per table.
#pragma once

#include "Outputs.h"

#include <ostream>
#include <string>
#include <string_view>

namespace tabledoc::doc {

/// One section per table: its path as the heading, its facts in a line, its fields as a
/// GitHub table; a failure is a section saying why.
class MarkdownOutput : public OutputSink
{
public:
    explicit MarkdownOutput(std::ostream& out) : m_out(out) {}
    void table(const Page& page) override;
    void failure(const Failure& failure) override;

private:
    std::ostream& m_out;
    bool m_first = true;
};

/// Markdown text in which nothing is markup: a cell, a heading or a line of text.
std::string escapeMarkdown(std::string_view text);

} // namespace tabledoc::doc

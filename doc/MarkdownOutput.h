// The Markdown output: a section per table.
#pragma once

#include "Outputs.h"

#include <ostream>
#include <string>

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

/// The facts of a page in one Markdown line: "format: dBase III; records: 3; fields: 8; ...".
std::string markdownFactsLine(const Page& page);

} // namespace tabledoc::doc

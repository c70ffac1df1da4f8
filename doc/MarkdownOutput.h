// The Markdown output: a section per table.
#pragma once

#include "Outputs.h"
#include "Relations.h"

#include <ostream>
#include <string>

namespace tabledoc::doc {

/// One section per table: its path as the heading, its facts in a line, its fields as a
/// GitHub table; a failure is a section saying why.
class MarkdownOutput : public OutputSink
{
public:
    explicit MarkdownOutput(std::ostream& out, bool implied = true)
        : m_out(out), m_relations(implied)
    {
    }
    void table(const Page& page) override;
    void failure(const Failure& failure) override;
    /// The relations between the tables, listed and drawn, once all of them are known.
    void end() override;

private:
    std::ostream& m_out;
    bool m_first = true;
    RelationFinder m_relations;
};

/// The facts of a page in one Markdown line: "format: dBase III; records: 3; fields: 8; ...".
std::string markdownFactsLine(const Page& page);

} // namespace tabledoc::doc

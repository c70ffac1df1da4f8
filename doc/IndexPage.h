// The index of a split run: one line per page written, with a link to it and the table's
// main facts, then the tables that could not be documented and why. It looks like the pages.
#pragma once

#include "Outputs.h"
#include "Page.h"

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::doc {

class IndexPage
{
public:
    /// out must outlive the index.
    explicit IndexPage(std::ostream& out) : m_out(out) {}

    void begin();
    /// A table whose page was written to the file named pageFile (bytes, beside the index).
    void table(const Page& page, std::string_view pageFile);
    /// Kept until the end, where the failures follow the tables.
    void failure(const Failure& failure);
    void end();

private:
    std::ostream& m_out;
    std::vector<Failure> m_failures;
};

/// A file name as the relative URL of the file: every byte but letters, digits and "-._~"
/// percent-encoded, so that any name links to its file.
std::string hrefOf(std::string_view fileName);

} // namespace tabledoc::doc

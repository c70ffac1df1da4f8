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
    /// A table whose page was written to the file at pageFile (bytes, from the index's folder),
    /// the table's path shown as shownPath, else as the page shows it.
    void table(const Page& page, std::string_view pageFile, std::string_view shownPath = {});
    /// Kept until the end, where the failures follow the tables.
    void failure(const Failure& failure);
    void end();

private:
    std::ostream& m_out;
    std::vector<Failure> m_failures;
};

/// A page file's path inside the split folder ("data/CUSTOMER.DBF.html") as the relative URL
/// of the file: every byte but letters, digits, "-._~" and the slashes between the names
/// percent-encoded, so that any name links to its file.
std::string hrefOf(std::string_view pagePath);

} // namespace tabledoc::doc

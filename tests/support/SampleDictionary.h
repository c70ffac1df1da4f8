// Cells as users fill them in, and pages filled with them, for the dictionary's tests, its
// benchmarks and its fuzzer's corpus. Header only: users link tabledoc_doc themselves.
#pragma once

#include "Page.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tabledoc::test {

/// What people type into a cell, the awkward cases first: markup, entities, comments hiding
/// a </td>, CR LF inside the cell, text beyond ASCII, nested tables, nothing at all.
inline const std::vector<std::string>& sampleCells()
{
    static const std::vector<std::string> cells = {
        "",
        "Customer number, given by the accounts office",
        "<b>Bold</b> and <i>italic</i>, a <a href=\"notes.html#name\">link</a>",
        "Fish &amp; chips &lt;b&gt; &#233; &#x263A; &nbsp; &bogus; and a bare & too",
        "<!-- hidden: </td> stays inside --> shown",
        "first line\r\nsecond line\r\n",
        "A\xc3\xa7\xc3\xa3o, \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e, "
        "\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac, \xf0\x9f\x98\x80",
        "   ",
        "<table border=\"1\"><tr><td>nested</td><td>cells</td></tr></table> after the table",
        "<ul>\r\n  <li>one</li>\r\n  <li>two</li>\r\n</ul>",
        "a <td> that opens no cell, a stray </tr> and </table>",
        "<!-->an empty comment<!--->another",
        "\ttabbed\tcolumns\t",
        "<script>if (a < b && c > d) {}</script>",
        "<html>\r\n<head> on lines of their own",
        "Size of the registration : 0000000001</p>\r\n<hr>",
    };
    return cells;
}

/// page with every cell it has filled in from sampleCells(), starting at sample first.
inline doc::Page describedPage(doc::Page page, std::size_t first = 0)
{
    const auto& cells = sampleCells();
    std::size_t next = first;
    const auto take = [&] { return cells[next++ % cells.size()]; };
    page.alias = take();
    page.description = take();
    for (doc::PageField& field : page.fields)
        field.description = take();
    return page;
}

} // namespace tabledoc::test

// A cell of a page as the window's grid shows it, and what typing into it puts into the page.
#pragma once

#include <string>
#include <string_view>

namespace tabledoc::doc {

/// A cell's text as the grid shows it, line ends as LF.
struct ShownCell
{
    std::string text;
    /// The cell holds markup (a tag, a comment, a reference other than &amp; &lt; &gt;): it is
    /// shown and edited as it stands in the page, never escaped.
    bool markup = false;
};

/// How the grid shows a cell whose text in the page is raw: a cell of plain text with its
/// three references decoded, any other as its markup.
ShownCell showCell(std::string_view raw);

/// What the page's cell holds once text (LF line ends) is typed into a cell shown with the
/// given markup flag: text escaped (&, < and >) for a plain cell, as typed for one of markup
/// unless that cannot stand in a cell (a </td>, a comment without its -->), which is escaped
/// as text too; line ends as the page has them, CR LF.
std::string typedCell(std::string_view text, bool markup);

/// Whether a cell counts as described in the coverage and the walk over the empty cells: as
/// the reader tells, it shows a reader of the page some text.
bool describedCell(std::string_view raw);

} // namespace tabledoc::doc

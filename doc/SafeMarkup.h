// A description as every output shows it. Descriptions are typed by people into the page's
// cells and may hold markup; only a small subset is kept (b, i, em, strong, code, br, and a
// with an http, https or mailto link), everything else is shown as the text it is, so that
// nothing in a description ever acts on the page, the script, the Markdown or the SQL it
// lands in.
#pragma once

#include <string>
#include <string_view>

namespace tabledoc::doc {

/// The cell as HTML holding nothing but the safe subset: text escaped, the kept tags written
/// anew (every one closed), every other tag, and anything else, as the text it is. Comments
/// are left out: the dictionary never showed them.
std::string safeHtml(std::string_view cell);

/// The text a reader of the page sees: tags and comments set aside, entities decoded, runs of
/// white space as one space, each <br> a line end; a link's address follows its text in
/// parentheses when the two differ. Trimmed.
std::string plainText(std::string_view cell);

/// Where text stands in GitHub-flavoured Markdown, which decides what must be escaped there.
enum class MarkdownPlace
{
    Cell,    ///< a cell of a table: a "|" would end it
    Heading, ///< the text of an ATX heading, after "## "
    Block,   ///< the start of a paragraph or of a list item's text
    Inline,  ///< inside a paragraph, after other text
};

/// text (plain, no markup meant) as Markdown that shows exactly it: only what would act as
/// markup in its place is escaped ("CUSTOMER.DBF" and "2026-12-18" stay as they are), line
/// ends and control characters become spaces.
std::string markdownText(std::string_view text, MarkdownPlace place);

/// The cell as Markdown: the safe subset as the inline HTML that GitHub and GitLab render,
/// the rest as escaped text, white space as one space.
std::string safeMarkdown(std::string_view cell, MarkdownPlace place);

/// text with &, <, >, " and ' written as HTML entities: safe in element content and in a
/// quoted attribute.
std::string escapeHtmlText(std::string_view text);

/// The anchor GitHub gives a heading of this text: lower case, punctuation left out, spaces
/// as hyphens.
std::string headingAnchor(std::string_view text);

} // namespace tabledoc::doc

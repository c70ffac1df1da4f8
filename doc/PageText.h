// The fixed text of a page, in the runs between its cells: the renderer writes these and the
// dictionary's reader looks for them, so a page reads back as it was written.
#pragma once

#include <string_view>

namespace tabledoc::doc::pagetext {

inline constexpr std::string_view PageStart = "<html>\r\n"
                                              "  <head>\r\n";
inline constexpr std::string_view CharsetLine = "    <meta charset=\"utf-8\">\r\n";
inline constexpr std::string_view TitleStart = "    <title>Table: ";
inline constexpr std::string_view TitleEnd = "</title>\r\n";
inline constexpr std::string_view BeforePathCell =
    "  </head>\r\n"
    "<body bgcolor=\"#C0C0C0\">\r\n"
    "<font face=\"tahoma\">\r\n"
    "<table border=\"1\" width=\"100%\">\r\n"
    "  <tr>\r\n"
    "    <td width=\"50%\" align=\"right\"><font face=\"Tahoma\"><b>Name of the "
    "table</b></font></td>\r\n"
    "    <td width=\"50%\">";
inline constexpr std::string_view BeforeAliasCell =
    "</td>\r\n"
    "  </tr>\r\n"
    "  <tr>\r\n"
    "    <td width=\"50%\" align=\"right\"><font face=\"Tahoma\"><b>Alias</b></font></td>\r\n"
    "    <td width=\"50%\">";
inline constexpr std::string_view BeforeDescriptionCell =
    "</td>\r\n"
    "  </tr>\r\n"
    "  <tr>\r\n"
    "    <td width=\"50%\" align=\"right\"><font "
    "face=\"Tahoma\"><b>Description</b></font></td>\r\n"
    "    <td width=\"50%\">";
inline constexpr std::string_view HeadingRow = "</td>\r\n"
                                               "  </tr>\r\n"
                                               "</table>\r\n"
                                               "<p></p>\r\n"
                                               "<table border=\"1\" width=\"100%\">\r\n"
                                               "  <tr>\r\n"
                                               "    <td width=\"05%\">Order</td>\r\n"
                                               "    <td width=\"15%\">Field name</td>\r\n"
                                               "    <td width=\"15%\">Data type</td>\r\n"
                                               "    <td width=\"10%\">Size</td>\r\n"
                                               "    <td width=\"10%\">Decimals</td>\r\n"
                                               "    <td width=\"45%\">Description</td>\r\n"
                                               "  </tr>\r\n";
inline constexpr std::string_view RowStart = "  <tr>\r\n"
                                             "    <td width=\"05%\" align=\"center\">";
inline constexpr std::string_view BeforeNameCell = "</td>\r\n"
                                                   "    <td width=\"15%\">";
inline constexpr std::string_view BeforeTypeCell = "</td>\r\n"
                                                   "    <td width=\"15%\">";
inline constexpr std::string_view BeforeSizeCell = "</td>\r\n"
                                                   "    <td width=\"10%\" align=\"right\">";
inline constexpr std::string_view BeforeDecimalsCell = "</td>\r\n"
                                                       "    <td width=\"10%\" align=\"right\">";
inline constexpr std::string_view BeforeFieldDescriptionCell = "</td>\r\n"
                                                               "    <td width=\"45%\">";
inline constexpr std::string_view RowEnd = "</td>\r\n"
                                           "  </tr>\r\n";
inline constexpr std::string_view ClosingStart = "</table>\r\n"
                                                 "<p>Size of the registration : ";
/// The end of the record size's line and the rule under the page.
inline constexpr std::string_view ClosingRule = "</p>\r\n"
                                                "<hr>\r\n";
/// A page of a split run links back to the run's index under the rule, with the index's
/// relative URL between the two.
inline constexpr std::string_view IndexLinkStart = "<p><a href=\"";
inline constexpr std::string_view IndexLinkEnd = "\">Index of the tables</a></p>\r\n";
/// Up to the last line's end, which a page appended to the edit area leaves to the document.
inline constexpr std::string_view ClosingEnd = "</body>\r\n"
                                               "</html>";
// Kept apart from ClosingEnd so the last line's end can be told from the text. Code that appends a
// page cuts two characters from its end, which must stay this length.
inline constexpr std::string_view LineEnd = "\r\n";

} // namespace tabledoc::doc::pagetext

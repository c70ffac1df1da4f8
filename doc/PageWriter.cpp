#include "PageWriter.h"

#include "Engine.h"
#include "TTable.h"
#include "TextHelpers.h"

#include <array>
#include <cstring>
#include <vector>

namespace tabledoc::doc {

namespace {

constexpr std::array<std::string_view, 16> TypeLabels = {
    "Unknow",  "Character", "Date",           "Blob",
    "Boolean", "Numeric",   "Numeric",        "Numeric",
    "BCD",     "Numeric",   "Time",           "Time",
    "Numeric", "Numeric",   "80-bit IEEE pf", "Pre-fastned bytes",
};

constexpr std::uint16_t DateType = 2;

} // namespace

std::string_view TypeLabel(std::uint16_t fieldType)
{
    // A code without a label of its own reads as an unknown type, never as its neighbour's.
    return fieldType < TypeLabels.size() ? TypeLabels[fieldType] : TypeLabels[0];
}

void WritePageOpening(Document& document, std::string_view tablePath)
{
    const std::string path = EscapeHtml(tablePath);
    std::string text;
    text.reserve(1500 + 2 * path.size());
    text += "<html>\r\n"
            "  <head>\r\n"
            "    <title>Table: ";
    text += path;
    text += "</title>\r\n"
            "  </head>\r\n"
            "<body bgcolor=\"#C0C0C0\">\r\n"
            "<font face=\"tahoma\">\r\n"
            "<table border=\"1\" width=\"100%\">\r\n"
            "  <tr>\r\n"
            "    <td width=\"50%\" align=\"right\"><font face=\"Tahoma\"><b>Name of the "
            "table</b></font></td>\r\n"
            "    <td width=\"50%\">";
    text += path;
    text +=
        "</td>\r\n"
        "  </tr>\r\n"
        "  <tr>\r\n"
        "    <td width=\"50%\" align=\"right\"><font face=\"Tahoma\"><b>Alias</b></font></td>\r\n"
        "    <td width=\"50%\"></td>\r\n"
        "  </tr>\r\n"
        "  <tr>\r\n"
        "    <td width=\"50%\" align=\"right\"><font "
        "face=\"Tahoma\"><b>Description</b></font></td>\r\n"
        "    <td width=\"50%\"></td>\r\n"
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
        "  </tr>";
    document.appendLine(text);
}

void DocumentTable(data::TTable& table, Document& document)
{
    if (!table.active())
        table.open();

    data::CURProps props;
    data::Check(data::DbiGetCursorProps(table.handle(), props));

    // Zero-filled, and released on every path by its owner.
    std::vector<data::FLDDesc> descs(props.iFields);
    data::Check(data::DbiGetFieldDescs(table.handle(), descs));

    std::int32_t total = 0;
    std::string row;
    for (const data::FLDDesc& field : descs) {
        const std::int32_t size =
            field.iFldType == DateType ? 8 : static_cast<std::uint16_t>(field.iUnits1);
        row.clear();
        row += "  <tr>\r\n"
               "    <td width=\"05%\" align=\"center\">";
        row += ZeroPad(field.iFldNum, 4);
        row += "</td>\r\n"
               "    <td width=\"15%\">";
        // Bounded even when a descriptor lacks its terminating NUL.
        row += EscapeHtml(
            std::string_view(field.szName, ::strnlen(field.szName, sizeof field.szName)));
        row += "</td>\r\n"
               "    <td width=\"15%\">";
        row += TypeLabel(field.iFldType);
        row += "</td>\r\n"
               "    <td width=\"10%\" align=\"right\">";
        row += ZeroPad(size, 4);
        row += "</td>\r\n"
               "    <td width=\"10%\" align=\"right\">";
        row += ZeroPad(field.iUnits2, 3);
        row += "</td>\r\n"
               "    <td width=\"45%\"></td>\r\n"
               "  </tr>";
        document.appendLine(row);
        total += field.iUnits1;
    }

    document.appendLine("</table>\r\n"
                        "<p>Size of the registration : " +
                        ZeroPad(total, 10) +
                        "</p>\r\n"
                        "<hr>\r\n"
                        "</body>\r\n"
                        "</html>");
}

} // namespace tabledoc::doc

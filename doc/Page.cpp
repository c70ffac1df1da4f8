/*
 * Builds a page from field descriptors and renders it as HTML text. pageOf fills the rows,
 * renderPage joins the opening, a row per field and the closing with the summed record size, and
 * appendPage hands the result to a document. The path, field names and index link are escaped
 * while rendering; the alias and descriptions go in verbatim, as they are kept exactly as typed.
 * compareRows checks the rows of a page read back against these same cells, so a changed label or
 * width makes existing rows count as changed.
 */
#include "Page.h"

#include "Document.h"
#include "PageText.h"
#include "TextFormatting.h"

#include <array>
#include <cstring>

namespace tabledoc::doc {

namespace {

// Indexed by the type code, so the order of the entries matters; slot 0 doubles as the label for
// codes from 16 up.
constexpr std::array<std::string_view, 16> TypeLabels = {
    "Unknow",  "Character", "Date",           "Blob",
    "Boolean", "Numeric",   "Numeric",        "Numeric",
    "BCD",     "Numeric",   "Time",           "Time",
    "Numeric", "Numeric",   "80-bit IEEE pf", "Pre-fastned bytes",
};

// A date's Size cell shows its text width, whatever the field takes in the record.
constexpr std::uint16_t ShownDateSize = 8;

} // namespace

Page pageOf(std::string path, std::span<const data::FLDDesc> fields)
{
    Page page;
    page.path = std::move(path);
    page.fields.reserve(fields.size());
    for (const data::FLDDesc& desc : fields) {
        PageField& field = page.fields.emplace_back();
        field.number = desc.iFldNum;
        // Bounded even when a descriptor lacks its terminating NUL.
        field.name.assign(desc.szName, ::strnlen(desc.szName, sizeof desc.szName));
        field.type = desc.iFldType;
        // Keeps the low 16 bits as unsigned: an iUnits1 of -25536 becomes 40000.
        field.size = static_cast<std::uint16_t>(desc.iUnits1);
        field.decimals = desc.iUnits2;
    }
    return page;
}

std::string_view typeLabel(std::uint16_t fieldType)
{
    // A code without a label of its own reads as an unknown type, never as its neighbour's.
    return fieldType < TypeLabels.size() ? TypeLabels[fieldType] : TypeLabels[0];
}

std::string orderCell(const PageField& field)
{
    // Four digits is a minimum: 12 gives "0012", 12345 stays whole.
    return ZeroPad(field.number, 4);
}

std::uint16_t shownSize(const PageField& field)
{
    return field.type == data::fldDATE ? ShownDateSize : field.size;
}

std::string sizeCell(const PageField& field)
{
    return ZeroPad(shownSize(field), 4);
}

std::string decimalsCell(const PageField& field)
{
    // The padding goes before a minus sign: -2 gives "0-2".
    return ZeroPad(field.decimals, 3);
}

std::uint32_t recordSize(const Page& page)
{
    // Unsigned: a Clipper field of 40,000 bytes adds 40,000, never a negative number.
    std::uint32_t total = 0;
    // Adds size, not shownSize: a date that takes 4 bytes adds 4 though its cell reads "0008".
    for (const PageField& field : page.fields)
        total += field.size;
    return total;
}

std::string renderOpening(std::string_view path, std::string_view alias,
                          std::string_view description)
{
    using namespace pagetext;
    const std::string shown = escapeHtml(path);
    std::string text;
    // Counts the escaped path twice, for the title and the cell; a low estimate costs only a
    // reallocation.
    text.reserve(1500 + 2 * shown.size() + alias.size() + description.size());
    text += PageStart;
    text += CharsetLine;
    text += TitleStart;
    text += shown;
    text += TitleEnd;
    text += BeforePathCell;
    text += shown;
    text += BeforeAliasCell;
    text += alias;
    text += BeforeDescriptionCell;
    text += description;
    text += HeadingRow;
    return text;
}

std::string renderRow(const PageField& field)
{
    using namespace pagetext;
    std::string row;
    row.reserve(300 + field.name.size() + field.description.size());
    row += RowStart;
    row += orderCell(field);
    row += BeforeNameCell;
    row += escapeHtml(field.name);
    row += BeforeTypeCell;
    row += typeLabel(field.type);
    row += BeforeSizeCell;
    row += sizeCell(field);
    row += BeforeDecimalsCell;
    row += decimalsCell(field);
    row += BeforeFieldDescriptionCell;
    row += field.description;
    row += RowEnd;
    return row;
}

std::string renderClosing(std::uint32_t recordSize, std::string_view indexLink)
{
    using namespace pagetext;
    std::string text(ClosingStart);
    // recordSizeCell in the comparison makes the same cast with the same width, so the two must
    // change together.
    text += ZeroPad(static_cast<std::int32_t>(recordSize), 10);
    text += ClosingRule;
    if (!indexLink.empty()) {
        text += IndexLinkStart;
        text += escapeHtml(indexLink);
        text += IndexLinkEnd;
    }
    text += ClosingEnd;
    text += LineEnd;
    return text;
}

std::string renderPage(const Page& page)
{
    std::string text = renderOpening(page.path, page.alias, page.description);
    for (const PageField& field : page.fields)
        text += renderRow(field);
    text += renderClosing(recordSize(page), page.indexLink);
    return text;
}

void appendPage(Document& document, const Page& page)
{
    // Ends in the CR LF that renderClosing adds last, so cutting two bytes removes just that.
    std::string text = renderPage(page);
    // The document puts the line end after each line it is given.
    text.resize(text.size() - 2);
    // Named, so that it lasts until after appendLine.
    const AppendScope oneRun(document);
    document.appendLine(text);
}

} // namespace tabledoc::doc

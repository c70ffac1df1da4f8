#include "PageWriter.h"

#include "Engine.h"
#include "TTable.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace tabledoc::doc {

namespace {

// The document puts the line end after each line it is given.
void appendLines(Document& document, std::string text)
{
    text.resize(text.size() - 2);
    document.appendLine(text);
}

} // namespace

void Document::appendPageOpening(std::string_view tablePath)
{
    appendLines(*this, renderOpening(tablePath));
}

void Document::appendPageRow(const PageField& field)
{
    appendLines(*this, renderRow(field));
}

void Document::appendPageClosing(std::uint32_t recordSize)
{
    appendLines(*this, renderClosing(recordSize));
}

void WritePageOpening(Document& document, std::string_view tablePath)
{
    document.appendPageOpening(tablePath);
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

    const Page page = pageOf({}, descs);
    for (const PageField& field : page.fields)
        document.appendPageRow(field);
    document.appendPageClosing(recordSize(page));
}

void PageBuilder::appendLine(std::string_view)
{
    throw std::logic_error("a page model takes the parts of a page, not lines of text");
}

void PageBuilder::appendPageOpening(std::string_view tablePath)
{
    m_page.path = tablePath;
}

void PageBuilder::appendPageRow(const PageField& field)
{
    m_page.fields.push_back(field);
}

void PageBuilder::appendPageClosing(std::uint32_t)
{
    // The record size is the fields' sum, which the page works out itself.
}

Page PageBuilder::take()
{
    return std::exchange(m_page, Page{});
}

} // namespace tabledoc::doc

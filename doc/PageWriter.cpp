#include "PageWriter.h"

#include "Engine.h"
#include "TTable.h"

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

void WritePageOpening(Document& document, std::string_view tablePath)
{
    appendLines(document, renderOpening(tablePath));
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
        appendLines(document, renderRow(field));
    appendLines(document, renderClosing(recordSize(page)));
}

} // namespace tabledoc::doc

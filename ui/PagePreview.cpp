/*
 * Shows a page's HTML with its links inert and every request for a resource answered with nothing.
 */
#include "PagePreview.h"

#include <QScrollBar>

namespace tabledoc::ui {

PagePreview::PagePreview(QWidget* parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("PagePreview"));
    // A link followed would replace the page with what it names.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
}

void PagePreview::showPage(const QString& html, bool samePage)
{
    // Read before setHtml, which puts the view back at its start; setValue clamps them when the
    // new page is shorter.
    const int down = verticalScrollBar()->value();
    const int across = horizontalScrollBar()->value();
    setHtml(html);
    if (samePage) {
        verticalScrollBar()->setValue(down);
        horizontalScrollBar()->setValue(across);
    }
}

QVariant PagePreview::loadResource(int, const QUrl&)
{
    return {};
}

} // namespace tabledoc::ui

// The page at the text's cursor as a browser shows it, through Qt's own rich-text browser: no
// web engine, no script, and nothing loaded that the page names.
#pragma once

#include <QTextBrowser>

namespace tabledoc::ui {

class PagePreview : public QTextBrowser
{
    Q_OBJECT

public:
    explicit PagePreview(QWidget* parent);

    /// Shows html, keeping the place scrolled to when it is the same page again.
    void showPage(const QString& html, bool samePage);

    /// Images, style sheets and the like named by the page: never loaded, so the page cannot
    /// make the program read a file or reach out anywhere.
    QVariant loadResource(int type, const QUrl& name) override;
};

} // namespace tabledoc::ui

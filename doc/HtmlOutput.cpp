/*
 * Renders each page to a string first, then writes its bytes unchanged.
 */
#include "HtmlOutput.h"

#include <ostream>

namespace tabledoc::doc {

void HtmlOutput::table(const Page& page)
{
    const std::string text = renderPage(page);
    m_out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace tabledoc::doc

// What the export tests share: dictionaries whose every cell is described with hostile text,
// each cell's text carrying its own number so that it can be found again in any output.
#pragma once

#include "CliTest.h"
#include "Page.h"
#include "SafeMarkup.h"
#include "TablePage.h"

#include <string>
#include <vector>

namespace tabledoc::test {

/// A description that tries every way out of an HTML attribute, a script, a Markdown cell
/// and an SQL string, comment or statement; number makes it unique.
inline std::string hostileDescription(std::size_t number)
{
    return "it's \\ \"q\" `b` */ -- ; DROP TABLE x; | *s* _u_ <b>bold</b> <script>alert(" +
           std::to_string(number) + ")</script> caf\xC3\xA9 \xF0\x9F\x98\x80 #" +
           std::to_string(number);
}

/// The pages of the tables, every cell filled in with a hostile description (the last field
/// of each table left empty), as a saved dictionary holds them. Tables that cannot be read
/// are left out; protected ones are opened with "tabledoc".
inline std::string describedDictionary(const std::vector<std::string>& tables,
                                       std::size_t* described = nullptr)
{
    std::string text;
    std::size_t number = 0;
    for (const std::string& path : tables) {
        data::PasswordKeeper keeper([](const std::string&, int attempt) {
            return attempt == 1 ? std::optional<std::string>("tabledoc") : std::nullopt;
        });
        core::Documented documented = core::documentTableFile(path, keeper);
        if (!documented.ok())
            continue;
        doc::Page& page = *documented.page;
        page.alias = "alias " + std::to_string(++number) + " <i>it's</i>";
        page.description = hostileDescription(++number);
        for (std::size_t i = 0; i + 1 < page.fields.size(); ++i) {
            page.fields[i].description = hostileDescription(++number);
            if (described)
                ++*described;
        }
        text += doc::renderPage(page);
    }
    return text;
}

} // namespace tabledoc::test

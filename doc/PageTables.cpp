#include "PageTables.h"

#include <exception>

namespace tabledoc::doc {

namespace {

// Why a page's path is not handed to the table reader: it holds a control character, which no
// one types into a cell and which the file system would read otherwise (a NUL ends the path
// there). Empty when the path may be looked up.
std::string refusedPath(std::string_view path)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        std::string which;
        if (c < 0x20 || c == 0x7F) {
            which = std::string("0x") + Hex[c >> 4] + Hex[c & 0xF];
        } else if (c == 0xC2 && i + 1 < path.size() &&
                   static_cast<unsigned char>(path[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(path[i + 1]) <= 0x9F) {
            const auto next = static_cast<unsigned char>(path[i + 1]);
            which = std::string("U+00") + Hex[next >> 4] + Hex[next & 0xF];
        } else {
            continue;
        }
        return "the path on the page holds a control character (" + which + " at byte " +
               std::to_string(i + 1) + "); no table is looked up by it";
    }
    return {};
}

} // namespace

TableRead readTableSafely(const TableReader& readTable, const std::string& path)
{
    if (std::string refused = refusedPath(path); !refused.empty())
        return {std::nullopt, std::move(refused)};
    try {
        TableRead read = readTable(path);
        if (!read.page && read.error.empty())
            read.error = path + ": the table cannot be read";
        return read;
    } catch (const std::exception& failure) {
        return {std::nullopt, failure.what()};
    } catch (...) {
        return {std::nullopt, path + ": the table cannot be read for an unknown reason"};
    }
}

std::string tableKey(std::string_view path)
{
    std::string key;
    std::size_t at = 0;
    if (path.starts_with('/'))
        key = "/";
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view step = path.substr(at, end - at);
        if (!step.empty() && step != ".") {
            if (!key.empty() && key.back() != '/')
                key += '/';
            key += step;
        }
        at = end + 1;
    }
    return key;
}

std::string tableFileName(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace tabledoc::doc

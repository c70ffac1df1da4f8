#include "CellText.h"

#include "Dictionary.h"
#include "Page.h"

#include <array>

namespace tabledoc::doc {

namespace {

struct Reference
{
    std::string_view text;
    char character;
};

// The references a plain cell may hold: exactly those its escaping writes.
constexpr std::array<Reference, 3> PlainReferences = {{
    {"&amp;", '&'},
    {"&lt;", '<'},
    {"&gt;", '>'},
}};

// The reference at text[0] == '&' that a plain cell may hold, or nullptr.
const Reference* plainReference(std::string_view text)
{
    for (const Reference& reference : PlainReferences)
        if (text.starts_with(reference.text))
            return &reference;
    return nullptr;
}

// Whether cell, as a field's Description cell of a page, reads back as itself: a </td>, a
// comment without its end or a page's start in it would end the cell, or the page, early.
bool readsBack(const std::string& cell)
{
    Page page;
    page.path = "T";
    PageField& field = page.fields.emplace_back();
    field.number = 1;
    field.name = "F";
    field.type = data::fldZSTRING;
    field.size = 1;
    field.description = cell;
    const Dictionary read = readDictionary(renderPage(page));
    return read.pieces.size() == 1 && read.pieces.front().kind == DictionaryPiece::Kind::Page &&
           read.pieces.front().page.fields.size() == 1 &&
           read.pieces.front().page.fields.front().description == cell;
}

} // namespace

ShownCell showCell(std::string_view raw)
{
    ShownCell shown;
    shown.text.reserve(raw.size());
    for (std::size_t at = 0; at < raw.size();) {
        const char c = raw[at];
        if (c == '<') {
            shown.markup = true;
            break;
        }
        if (c == '&') {
            const Reference* reference = plainReference(raw.substr(at));
            if (reference == nullptr) {
                shown.markup = true;
                break;
            }
            shown.text += reference->character;
            at += reference->text.size();
            continue;
        }
        if (c == '\r' && at + 1 < raw.size() && raw[at + 1] == '\n') {
            shown.text += '\n';
            at += 2;
            continue;
        }
        shown.text += c;
        ++at;
    }
    if (!shown.markup)
        return shown;
    // Markup stands as it is, its line ends as the grid shows them.
    shown.text.clear();
    for (std::size_t at = 0; at < raw.size(); ++at) {
        if (raw[at] == '\r' && at + 1 < raw.size() && raw[at + 1] == '\n')
            continue;
        shown.text += raw[at];
    }
    return shown;
}

std::string typedCell(std::string_view text, bool markup)
{
    std::string cell;
    cell.reserve(text.size() + text.size() / 8);
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
            continue; // the LF that follows writes the line end
        if (c == '\n' || c == '\r') {
            cell += "\r\n";
            continue;
        }
        if (!markup) {
            if (c == '&') {
                cell += "&amp;";
                continue;
            }
            if (c == '<') {
                cell += "&lt;";
                continue;
            }
            if (c == '>') {
                cell += "&gt;";
                continue;
            }
        }
        cell += c;
    }
    // Markup that cannot stand in a cell is kept as the text it is, so that the page still
    // reads and every word typed stays in it.
    if (markup && !readsBack(cell))
        return typedCell(text, false);
    return cell;
}

bool describedCell(std::string_view raw)
{
    return isDescribed(raw);
}

} // namespace tabledoc::doc

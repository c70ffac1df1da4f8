/*
 * Fills undescribed cells of a dictionary's pages from their tables' facts and reports what was
 * filled. A first pass over the pieces only records replacements as offsets into the original
 * text; a second copies that text with the replacements put in, so the offsets stay valid and the
 * bytes between them are carried over as they are. importSummary turns the recorded cells into
 * lines to show.
 */
#include "ImportDescriptions.h"

#include "Ascii.h"
#include "CellText.h"
#include "KeysText.h"

#include <cstdio>

namespace tabledoc::doc {

namespace {

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (system::upperAscii(a[i]) != system::upperAscii(b[i]))
            return false;
    return true;
}

// The folder is cut off first, so a dot in a folder's name doesn't count. Only the last extension
// goes: "data/CUSTOMER.DBF" gives "CUSTOMER", "a.b.dbf" gives "a.b".
std::string stemOf(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// The cell's new bytes: text escaped as typed into the grid, in the page's line ends; after
// what the cell held where that is more than blanks.
std::string filledCell(std::string_view raw, const std::string& text, bool lfLineEnds)
{
    std::string typed = typedCell(text, false);
    if (lfLineEnds) {
        // Drops a carriage return only where a line feed follows; a lone one stays.
        std::string lf;
        for (std::size_t i = 0; i < typed.size(); ++i)
            if (!(typed[i] == '\r' && i + 1 < typed.size() && typed[i + 1] == '\n'))
                lf += typed[i];
        typed = std::move(lf);
    }
    if (isBlankCell(raw))
        return typed;
    return std::string(raw) + typed;
}

// Text for one line of the summary: control characters as \xHH.
std::string shown(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        // As unsigned char, the bytes of UTF-8 characters lie above 0x7F and pass unchanged. A
        // line feed becomes \x0A, which keeps each cell on one line.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(byte));
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

DescriptionImport importDescriptions(const Dictionary& dictionary, const PageTable& tables)
{
    DescriptionImport import;
    // Replacements in the text's order: where, how long, with what.
    struct Splice
    {
        std::size_t at = 0;
        std::size_t length = 0;
        std::string bytes;
    };
    // Must be in ascending order without overlaps, because the copy below only moves forward. That
    // rests on pieces following the text's order and on each page's alias, description and fields
    // being visited in theirs.
    std::vector<Splice> splices;
    for (std::size_t p = 0; p < dictionary.pieces.size(); ++p) {
        const DictionaryPiece& piece = dictionary.pieces[p];
        if (piece.kind != DictionaryPiece::Kind::Page)
            continue;
        const Page* table = tables(p);
        if (table == nullptr || !table->facts)
            continue;
        const data::TableKeys& keys = table->facts->keys;
        const ReadPage& page = piece.page;
        const auto fill = [&](std::size_t at, const std::string& raw, const std::string& cell,
                              bool field, const std::string& text, const std::string& source) {
            if (text.empty() || isDescribed(raw))
                return;
            // at counts from the start of the piece, so the piece's offset makes it a position in
            // the whole text.
            splices.push_back(
                {piece.offset + at, raw.size(), filledCell(raw, text, page.lfLineEnds)});
            import.cells.push_back({page.path, piece.line, cell, field, text, source});
        };
        // Letter case is ignored: the long name "customer" adds nothing to CUSTOMER.DBF, so the
        // alias is left alone.
        if (!keys.tableLongName.empty() && !sameName(keys.tableLongName, stemOf(page.path)))
            fill(page.aliasAt, page.alias, "Alias", false, keys.tableLongName,
                 "the table's name in its database container");
        fill(page.descriptionAt, page.description, "Description", false, keys.tableComment,
             "the table's comment in its database container");
        for (const ReadField& field : page.fields) {
            const data::FieldDescription* kept = descriptionOf(keys, field.name);
            if (kept == nullptr)
                continue;
            // The source named here must match the text importedFieldText picks: the comment where
            // there is one, else the caption.
            const bool comment = !kept->comment.empty();
            fill(field.descriptionAt, field.description, field.name, true, importedFieldText(*kept),
                 comment ? "its comment" : "its caption");
        }
    }
    import.text.reserve(dictionary.text.size());
    std::size_t from = 0;
    // With a splice at 40 of length 6, bytes up to 39 are copied, the new bytes follow, and from
    // becomes 46. A length of 0 is a plain insertion.
    for (const Splice& splice : splices) {
        import.text.append(dictionary.text, from, splice.at - from);
        import.text += splice.bytes;
        from = splice.at + splice.length;
    }
    import.text.append(dictionary.text, from, std::string::npos);
    return import;
}

std::string importSummary(const std::vector<ImportedCell>& cells)
{
    std::string out;
    for (const ImportedCell& cell : cells)
        out += shown(cell.path) + ": " +
               (cell.field ? "field " + shown(cell.cell) : "the " + cell.cell + " cell") +
               " filled from " + cell.source + ": " + shown(cell.text) + "\n";
    return out;
}

} // namespace tabledoc::doc

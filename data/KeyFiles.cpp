/*
 * Matches a companion file to the reader for its kind, and holds the helpers for turning its
 * contents into notes, text and field names. detectKeyFile runs the bid function of each table
 * entry over the same head bytes and extension, and hands back the winning entry with its read
 * function for the caller to run. fieldsOfExpression builds on namesInExpression, then checks the
 * names found against the table's outline. Nothing here keeps state between calls.
 */
#include "KeyFiles.h"

#include "CodePage.h"
#include "DatabaseContainer.h"
#include "IndexFiles.h"
#include "KeyExpressions.h"
#include "Messages.h"
#include "ParadoxIndexes.h"
#include "ValidityFile.h"

#include <array>

namespace tabledoc::data {

namespace {

// Asked in this order; on equal bids the earlier kind wins (a compound index before a
// compact single one, which has the same header).
constexpr std::array<KeyFileFormat, 11> Formats = {{
    {KeyFileKind::Cdx, "FoxPro compound index (.CDX)", bidCdx, readCdx},
    {KeyFileKind::Idx, "FoxPro index (.IDX)", bidIdx, readIdx},
    {KeyFileKind::Mdx, "dBase multiple index (.MDX)", bidMdx, readMdx},
    {KeyFileKind::Ntx, "Clipper index (.NTX)", bidNtx, readNtx},
    {KeyFileKind::Ndx, "dBase III index (.NDX)", bidNdx, readNdx},
    {KeyFileKind::ParadoxPrimary, "Paradox primary index (.PX)", bidParadoxPrimary,
     readParadoxPrimary},
    {KeyFileKind::ParadoxSecondary, "Paradox secondary index (.Xnn, .XGn)", bidParadoxSecondary,
     readParadoxSecondary},
    {KeyFileKind::ParadoxSecondaryTree, "Paradox secondary index tree (.Ynn, .YGn)",
     bidParadoxSecondaryTree, readParadoxSecondaryTree},
    {KeyFileKind::ParadoxValidity, "Paradox validity file (.VAL)", bidValidity, readValidity},
    {KeyFileKind::DatabaseContainer, "Visual FoxPro database container (.DBC)", bidContainer,
     readContainer},
    {KeyFileKind::IndexList, "index list (.INF)", bidIndexList, readIndexList},
}};

} // namespace

std::span<const KeyFileFormat> keyFileFormats()
{
    return Formats;
}

const KeyFileFormat* detectKeyFile(ByteView head, std::string_view extension)
{
    const KeyFileFormat* best = nullptr;
    KeyFileBid bestBid = KeyFileBid::None;
    for (const KeyFileFormat& format : Formats) {
        const KeyFileBid bid = format.bid(head, extension);
        // The comparison relies on the enumerators rising from None to Certain. With Cdx and Idx
        // both bidding Likely, Idx is not greater, so Cdx stays.
        if (bid > bestBid) {
            best = &format;
            bestBid = bid;
        }
    }
    return best;
}

void addNote(TableKeys& keys, std::string_view file, std::string_view what)
{
    keys.notes.push_back(std::string(file) + ": " + std::string(what) + ".");
}

void addNote(TableKeys& keys, std::string_view file, std::uint64_t offset, std::string_view what)
{
    keys.notes.push_back(std::string(file) + ": " + std::string(what) + " (at offset " +
                         number(offset) + ").");
}

std::string slotText(ByteView slot, unsigned codePage, bool* terminated)
{
    std::size_t end = 0;
    while (end < slot.size() && *slot.u8(end) != 0)
        ++end;
    // Measured before the blanks are trimmed, since trimming moves end. A slot holding "AB", two
    // blanks and a NUL stops at 4, counts as terminated, and is then cut to 2.
    if (terminated != nullptr)
        *terminated = end < slot.size();
    while (end > 0 && (*slot.u8(end - 1) == ' ' || *slot.u8(end - 1) == '\t'))
        --end;
    return decodeCodePage(*slot.bytes(0, end), codePage);
}

ExpressionFields fieldsOfExpression(std::string_view expression, const TableOutline& table,
                                    std::string_view tableStem,
                                    const std::vector<FieldDescription>* longNames)
{
    const ExpressionNames names = namesInExpression(expression);
    ExpressionFields found;
    // An expression without any field, such as a constant, ends here with the same empty result as
    // a refused one.
    if (!names.plainFunctions || names.fields.empty())
        return found;
    // One foreign alias refuses the whole expression, because its fields may belong to another
    // table.
    for (const std::string& alias : names.aliases)
        if (!aliasNamesTable(alias, tableStem))
            return found;
    for (const std::string& name : names.fields) {
        const OutlineField* field = nullptr;
        if (longNames != nullptr)
            for (const FieldDescription& description : *longNames)
                if (!description.longName.empty() && sameText(description.longName, name))
                    field = table.field(description.field);
        // Reached when no long name matched, or when the matching description's field is not in
        // the outline.
        if (field == nullptr)
            field = table.field(name);
        // Returns a fresh object rather than found, so names collected before the failing one are
        // dropped and no caller sees a partial key.
        if (field == nullptr || field->system)
            return ExpressionFields{};
        found.fields.push_back(field->name);
    }
    found.fieldsOnly = names.fieldsOnly;
    return found;
}

} // namespace tabledoc::data

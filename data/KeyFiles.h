// The kinds of companion file that define a table's keys, rules and descriptions, each a
// detector that bids on a file from its first bytes and a reader that is called only when its
// bid wins. Adding a kind is adding one entry to the list.
#pragma once

#include "ByteView.h"
#include "KeysFolder.h"
#include "TableKeys.h"
#include "TableOutline.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tabledoc::data {

/// How sure a detector is that a file is of its kind.
enum class KeyFileBid : std::uint8_t
{
    None = 0, ///< not this kind
    Possible, ///< nothing speaks against it, little speaks for it
    Likely,   ///< the header holds together as this kind
    Certain,  ///< a signature of this kind, and a header that holds together
};

enum class KeyFileKind : std::uint8_t
{
    Ndx,                  ///< dBase III index
    Ntx,                  ///< Clipper index
    Mdx,                  ///< dBase IV, 5 and 7 multiple index
    Idx,                  ///< FoxBase and FoxPro single index, compact or not
    Cdx,                  ///< FoxPro and Visual FoxPro compound index
    ParadoxPrimary,       ///< .PX
    ParadoxSecondary,     ///< .Xnn, .XGn
    ParadoxSecondaryTree, ///< .Ynn, .YGn
    ParadoxValidity,      ///< .VAL
    DatabaseContainer,    ///< Visual FoxPro .DBC with its .DCT
    IndexList,            ///< <table>.INF, naming a table's .NDX files
};

/// What a reader is given: the file, the table it is read for, and that table's folder.
struct KeyFileInput
{
    FileBytes& bytes;
    const std::string& name; ///< the file's name in the folder
    const TableOutline& table;
    const std::string& tableName; ///< the table's file name in the same folder
    KeysFolder& folder;
};

struct KeyFileFormat
{
    KeyFileKind kind;
    std::string_view name; ///< "Clipper index (.NTX)"
    /// head is the file's first BidBytes bytes (fewer in a shorter file); extension its name's
    /// extension in upper case, which tips the balance where a header has no signature.
    KeyFileBid (*bid)(ByteView head, std::string_view extension);
    /// Adds what the file defines for the table to keys, and a note for what it cannot read.
    void (*read)(KeyFileInput& input, TableKeys& keys);
};

/// The detectors look at no more than the first bytes of a file.
inline constexpr std::size_t BidBytes = 1024;

/// Every kind, in the order their bids are asked.
std::span<const KeyFileFormat> keyFileFormats();

/// The kind whose detector bids highest on the file, the earlier kind on a tie; nullptr when
/// none bids.
const KeyFileFormat* detectKeyFile(ByteView head, std::string_view extension);

/// Adds "FILE: what (at offset N)." to keys' notes.
void addNote(TableKeys& keys, std::string_view file, std::string_view what);
void addNote(TableKeys& keys, std::string_view file, std::uint64_t offset, std::string_view what);

/// The text in a slot up to its first NUL, trailing blanks removed, decoded from the code
/// page; terminated says whether a NUL ended it inside the slot.
std::string slotText(ByteView slot, unsigned codePage, bool* terminated = nullptr);

/// The fields of table an expression names, in the header's spelling: empty when a name is
/// no field of it, an alias names another table, or a function does more than reshape a
/// field. longNames maps long names to header names (Visual FoxPro), looked up first.
struct ExpressionFields
{
    std::vector<std::string> fields;
    bool fieldsOnly = false;
};
ExpressionFields fieldsOfExpression(std::string_view expression, const TableOutline& table,
                                    std::string_view tableStem,
                                    const std::vector<FieldDescription>* longNames = nullptr);

} // namespace tabledoc::data

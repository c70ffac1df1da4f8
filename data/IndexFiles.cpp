/*
 * Recognises xBase index files by their headers and adds the indexes they define to a table's
 * keys. A bid function judges the first bytes of a file together with its extension; the matching
 * read function then reads the header itself through input.bytes and appends index definitions.
 * Trouble in a file becomes a note in the same TableKeys, and tags already read are kept. Compact
 * IDX and CDX files share one header reader, which a compound CDX reaches by way of its tag
 * directory. A list file leads to other index files, which are detected and read in turn.
 */
#include "IndexFiles.h"

#include "Messages.h"

#include <set>

namespace tabledoc::data {

namespace {

// Root and node positions are checked to be multiples of this, and MDX page numbers are multiplied
// by it: page 4 starts at byte 2048.
constexpr std::uint64_t PageSize = 512;

// Whether a slot holds text a person wrote: a printable first byte and a NUL inside it.
bool holdsText(ByteView head, std::size_t offset, std::size_t size)
{
    // Gives nothing when the slot runs past the bytes at hand, so a head that is too short is not
    // taken for text.
    const auto slot = head.bytes(offset, size);
    if (!slot || slot->empty())
        return false;
    const std::uint8_t first = (*slot)[0];
    // Bytes from 0x80 pass, as an expression may begin with a letter of the table's code page.
    if (first < 0x20 || first == 0x7F)
        return false;
    // Stricter than expressionIn, which accepts a slot without a NUL and adds a note. For
    // detection the missing NUL speaks against text.
    for (const std::uint8_t b : *slot)
        if (b == 0)
            return true;
    return false;
}

// Called once the content has passed, so the extension only chooses between two strengths. Giving
// None for without makes the extension a requirement, as bidCdx does for a header that is not
// compound.
KeyFileBid byExtension(bool matches, KeyFileBid withIt, KeyFileBid without)
{
    return matches ? withIt : without;
}

// Sets what is known before the header is looked at; tag, expression, filter and flags are left to
// the reader.
IndexDefinition indexOf(const KeyFileInput& input, std::string_view kind)
{
    IndexDefinition index;
    index.file = input.name;
    index.kind = kind;
    return index;
}

// Reads an expression slot, with a note when no NUL ends it inside the slot.
std::string expressionIn(ByteView slot, const KeyFileInput& input, TableKeys& keys,
                         std::uint64_t offset, std::string_view what)
{
    bool terminated = true;
    // The slot is already cut out of the header, so offset serves the note alone. It must count
    // from the start of the file, which is why callers add the position of a tag's header.
    std::string text = slotText(slot, input.table.codePage, &terminated);
    if (!terminated)
        addNote(keys, input.name, offset,
                std::string("the ") + std::string(what) +
                    " does not end inside its slot; it is shown as far as the slot goes");
    return text;
}

// --- dBase III .NDX: one index, a 512-byte header (keys.md §3.1) ---------------------------

constexpr std::size_t NdxHeaderSize = 512;
constexpr std::size_t NdxKeyLengthOffset = 12;
constexpr std::size_t NdxUniqueOffset = 23;
constexpr std::size_t NdxExpressionOffset = 24;
// The slot runs from 24 to 24 + 488 = 512, the very end of the header.
constexpr std::size_t NdxExpressionSize = 488;
constexpr unsigned NdxMaxKeyLength = 100;

// --- Clipper .NTX: one index, a 1024-byte header (keys.md §3.2) ----------------------------

constexpr std::size_t NtxHeaderSize = 1024;
constexpr std::size_t NtxKeySizeOffset = 14;
// The slots leave no gap before what follows them: the expression ends at 22 + 256 = 278, where
// the unique byte stands, and the filter at 282 + 256 = 538, where the tag name begins.
constexpr std::size_t NtxExpressionOffset = 22;
constexpr std::size_t NtxExpressionSize = 256;
constexpr std::size_t NtxUniqueOffset = 278;
constexpr std::size_t NtxDescendingOffset = 280;
constexpr std::size_t NtxFilterOffset = 282;
constexpr std::size_t NtxFilterSize = 256;
constexpr std::size_t NtxTagOffset = 538;
constexpr std::size_t NtxTagSize = 12;
constexpr unsigned NtxMaxKeySize = 256;
constexpr std::uint16_t NtxOldSignature = 0x0003;
constexpr std::uint16_t NtxSignature = 0x0006;
// Harbour's flag bits beside the signature: FOR, partial, custom, record-number order, large
// file, multi-key, compound; others mean another file.
constexpr std::uint16_t NtxKnownBits = 0x87F9;

// The old signature 0x0003 lacks bit 0x0004 and needs a test of its own. Otherwise both bits of
// 0x0006 must be set and any further bit must be a known flag: 0x0007 passes, while 0x1006 fails
// because 0x1000 is not among the known bits.
bool ntxSignature(std::uint16_t signature)
{
    if (signature == NtxOldSignature)
        return true;
    return (signature & NtxSignature) == NtxSignature &&
           (signature & static_cast<std::uint16_t>(~(NtxKnownBits | NtxSignature))) == 0;
}

// --- dBase IV .MDX: up to 48 tags (keys.md §3.4) -------------------------------------------

constexpr std::size_t MdxHeaderSize = 48;
constexpr std::size_t MdxVersionOffset = 0;
constexpr std::size_t MdxTableNameOffset = 4;
constexpr std::size_t MdxTableNameSize = 16;
constexpr std::size_t MdxTagSlotsOffset = 25;
constexpr std::size_t MdxEntryLengthOffset = 26;
constexpr std::size_t MdxTagsInUseOffset = 28;
constexpr std::size_t MdxTagTable = 544;
// The least entry length mdxHeader accepts, and the part of a longer entry that readMdx looks at.
constexpr std::size_t MdxTagEntryMin = 32;
constexpr std::size_t MdxEntryPageOffset = 0;
constexpr std::size_t MdxEntryNameOffset = 4;
constexpr std::size_t MdxEntryNameSize = 11;
constexpr std::size_t MdxTagHeaderSize = 1024;
constexpr std::size_t MdxKeyFormatOffset = 8;
constexpr std::size_t MdxKeyTypeOffset = 9;
constexpr std::size_t MdxUniqueOffset = 23;
constexpr std::size_t MdxExpressionOffset = 24;
constexpr std::size_t MdxExpressionSize = 220;
constexpr std::size_t MdxHasFilterOffset = 245;
// The slot ends at 762 + 220 = 982, inside the 1024 bytes read for a tag's header.
constexpr std::size_t MdxFilterOffset = 762;
constexpr std::size_t MdxFilterSize = 220;
constexpr std::uint8_t MdxDescendingBit = 0x08;
constexpr std::uint8_t MdxDistinctBit = 0x20;
constexpr std::uint8_t MdxUniqueBit = 0x40;
constexpr std::uint8_t MdxLevel7Version = 3;

// A head too short for one of the four values fails, since each is tested for presence before its
// use. A file with no tags in use passes, but one claiming more tags than it has slots does not:
// 49 in use with 48 slots is refused.
bool mdxHeader(ByteView head)
{
    const auto version = head.u8(MdxVersionOffset);
    const auto slots = head.u8(MdxTagSlotsOffset);
    const auto entry = head.u8(MdxEntryLengthOffset);
    const auto inUse = head.u16le(MdxTagsInUseOffset);
    return version && (*version == 2 || *version == MdxLevel7Version) && slots && *slots >= 1 &&
           entry && *entry >= MdxTagEntryMin && inUse && *inUse <= *slots;
}

// --- FoxPro compact index header, the shape of a CDX tag (keys.md §3.5) --------------------

constexpr std::size_t CompactHeaderSize = 1024;
constexpr std::size_t CompactRootOffset = 0;
constexpr std::size_t CompactKeyLengthOffset = 12;
constexpr std::size_t CompactOptionsOffset = 14;
constexpr std::size_t CompactDescendingOffset = 502;
constexpr std::size_t CompactFilterPosOffset = 504;
constexpr std::size_t CompactFilterLenOffset = 506;
constexpr std::size_t CompactKeyPosOffset = 508;
constexpr std::size_t CompactKeyLenOffset = 510;
// Key and filter positions count from here, not from the start of the header: position 0 is header
// byte 512. The pool ends at 1024, where the header ends.
constexpr std::size_t CompactPool = 512;
constexpr std::size_t CompactPoolSize = 512;
constexpr unsigned CompactMaxKeyLength = 240;
constexpr std::uint8_t OptionUnique = 0x01;
constexpr std::uint8_t OptionCandidate = 0x04;
constexpr std::uint8_t OptionHasFilter = 0x08;
// Tells the two header layouts apart. bidIdx and readIdx look at this bit before they take the
// expression from the pool or from a fixed slot.
constexpr std::uint8_t OptionCompact = 0x20;
constexpr std::uint8_t OptionCompound = 0x80;

// --- FoxBase .IDX, not compact: a 512-byte header (keys.md §3.3) ---------------------------

constexpr std::size_t IdxHeaderSize = 512;
// The expression slot ends at 16 + 220 = 236, where the filter slot begins; that one ends at 456,
// within the 512-byte header.
constexpr std::size_t IdxExpressionOffset = 16;
constexpr std::size_t IdxExpressionSize = 220;
constexpr std::size_t IdxFilterOffset = 236;
constexpr std::size_t IdxFilterSize = 220;

// --- the CDX tag directory: compact leaf nodes (keys.md §3.5) ------------------------------

constexpr std::size_t NodeSize = 512;
constexpr std::size_t NodeAttributesOffset = 0;
constexpr std::size_t NodeKeyCountOffset = 2;
constexpr std::size_t NodeRightOffset = 8;
constexpr std::size_t NodeRecordMaskOffset = 14;
constexpr std::size_t NodeDupMaskOffset = 18;
constexpr std::size_t NodeTrailMaskOffset = 19;
constexpr std::size_t NodeRecordBitsOffset = 20;
constexpr std::size_t NodeDupBitsOffset = 21;
constexpr std::size_t NodeTrailBitsOffset = 22;
constexpr std::size_t NodeEntryBytesOffset = 23;
// Entries grow upwards from here while the tag names grow downwards from the end of the node;
// readLeaf makes sure that they do not meet.
constexpr std::size_t NodeEntries = 24;
// The entries of an interior node begin before byte 14, where a leaf keeps the first of its
// packing masks. Those fields therefore have meaning in a leaf alone.
constexpr std::size_t InteriorEntries = 12;
constexpr std::uint16_t NodeLeaf = 0x02;
// The right neighbour of the last leaf, which ends the walk along the directory.
constexpr std::uint32_t NoNode = 0xFFFFFFFF;
// A directory longer than this is no directory a program wrote.
constexpr std::size_t MaxDirectoryNodes = 256;
constexpr std::size_t MaxTags = 4096;

// The root must lie on a page behind the 1024-byte header, and the key expression must fit the
// pool: position 500 with length 12 passes, with length 13 it does not. An expression length of 0
// passes, as the header of a compound index is used only to find its directory; readCompactHeader
// is the one to insist on an expression.
bool compactHeader(ByteView head)
{
    const auto root = head.u32le(CompactRootOffset);
    const auto keyLength = head.u16le(CompactKeyLengthOffset);
    const auto options = head.u8(CompactOptionsOffset);
    const auto keyPos = head.u16le(CompactKeyPosOffset);
    const auto keyLen = head.u16le(CompactKeyLenOffset);
    return root && *root % PageSize == 0 && *root >= CompactHeaderSize && keyLength &&
           *keyLength >= 1 && *keyLength <= CompactMaxKeyLength && options &&
           (*options & OptionCompact) != 0 && keyPos && keyLen &&
           std::size_t{*keyPos} + *keyLen <= CompactPoolSize;
}

// One compact header: a tag of a CDX, a compact IDX, or a CDX that is not compound.
std::optional<IndexDefinition> readCompactHeader(KeyFileInput& input, TableKeys& keys,
                                                 std::uint64_t offset, std::string_view kind,
                                                 std::string tag)
{
    // Reads the header whole. The fixed offsets used below lie within its 1024 bytes, so after
    // this check their values can be taken without further tests.
    const auto header = input.bytes.read(offset, CompactHeaderSize);
    if (!header) {
        addNote(keys, input.name, offset,
                "the header of " + (tag.empty() ? std::string("the index") : "tag " + tag) +
                    " passes the end of the file");
        return std::nullopt;
    }
    const std::uint8_t options = *header->u8(CompactOptionsOffset);
    const unsigned keyPos = *header->u16le(CompactKeyPosOffset);
    const unsigned keyLen = *header->u16le(CompactKeyLenOffset);
    // Not const because a stored 0 may be replaced. With both positions 0, a key length of 10 and
    // a filter length of 5, the filter is read from pool byte 10.
    unsigned filterPos = *header->u16le(CompactFilterPosOffset);
    const unsigned filterLen = *header->u16le(CompactFilterLenOffset);
    // Some writers leave both positions 0 and put the filter after the key.
    if (keyPos == 0 && filterPos == 0 && keyLen != 0 && filterLen != 0)
        filterPos = keyLen;
    const ByteView pool(*header->bytes(CompactPool, CompactPoolSize));
    IndexDefinition index = indexOf(input, kind);
    index.tag = std::move(tag);
    index.rawFlags = options;
    // Empty when the slot would pass the end of the pool. Without a key expression the index is
    // dropped altogether, whereas a misplaced FOR expression costs only the filter.
    const auto keySlot = pool.bytes(keyPos, keyLen);
    if (!keySlot || keyLen == 0) {
        addNote(keys, input.name, offset + CompactKeyPosOffset,
                "the key expression of " + (index.tag.empty() ? "the index" : "tag " + index.tag) +
                    " lies outside its header (position " + number(keyPos) + ", length " +
                    number(keyLen) + ")");
        return std::nullopt;
    }
    // The file position for a note adds up header, pool and slot: a header at 3072 with key
    // position 0 gives 3584.
    index.expression = expressionIn(ByteView(*keySlot), input, keys, offset + CompactPool + keyPos,
                                    "key expression");
    // A length of 1 has room for the closing NUL and no text, so it counts as no filter, like 0.
    if (filterLen > 1) {
        if (const auto filterSlot = pool.bytes(filterPos, filterLen))
            index.filter = expressionIn(ByteView(*filterSlot), input, keys,
                                        offset + CompactPool + filterPos, "FOR expression");
        else
            addNote(keys, input.name, offset + CompactFilterPosOffset,
                    "the FOR expression of " +
                        (index.tag.empty() ? "the index" : "tag " + index.tag) +
                        " lies outside its header; it is not shown");
    }
    // The stored text decides whether there is a filter; the option bit serves to notice that one
    // is lacking.
    if ((options & OptionHasFilter) != 0 && index.filter.empty())
        addNote(keys, input.name, offset + CompactOptionsOffset,
                "the options of " + (index.tag.empty() ? "the index" : "tag " + index.tag) +
                    " say it has a FOR expression, but none is stored");
    index.unique = (options & OptionUnique) != 0;
    index.candidate = (options & OptionCandidate) != 0;
    // Just 0 and 1 have a meaning here. For another value the index is kept, with its order left
    // as it was and a note added.
    const unsigned descending = *header->u16le(CompactDescendingOffset);
    if (descending > 1) {
        addNote(keys, input.name, offset + CompactDescendingOffset,
                "the order of " + (index.tag.empty() ? "the index" : "tag " + index.tag) +
                    " is stored as " + number(descending) + ", neither ascending nor descending");
    } else {
        index.descending = descending == 1;
    }
    return index;
}

// One tag of a compound index: its name without padding, and the file position of its compact
// header. A leaf stores that position where an ordinary index leaf has a record number.
struct DirectoryEntry
{
    std::string tag;
    std::uint64_t header = 0;
};

// How one leaf packs its entries. From the lowest bit up, an entry holds the record number, the
// count of bytes shared with the name before, and the count of trailing bytes left out. The width
// of the last part is not kept, as nothing lies above it that would have to be shifted past.
struct LeafLayout
{
    unsigned keys = 0;
    unsigned entryBytes = 0;
    std::uint64_t recordMask = 0;
    unsigned dupMask = 0;
    unsigned trailMask = 0;
    unsigned recordBits = 0;
    unsigned dupBits = 0;
};

// Expects a complete 512-byte node, since it takes the header values without testing for them.
// When it returns nothing, problem holds the reason, worded to fit inside the note of
// readTagDirectory.
std::optional<LeafLayout> leafLayout(ByteView node, std::string& problem)
{
    LeafLayout layout;
    layout.keys = *node.u16le(NodeKeyCountOffset);
    layout.entryBytes = *node.u8(NodeEntryBytesOffset);
    layout.recordMask = *node.u32le(NodeRecordMaskOffset);
    layout.dupMask = *node.u8(NodeDupMaskOffset);
    layout.trailMask = *node.u8(NodeTrailMaskOffset);
    layout.recordBits = *node.u8(NodeRecordBitsOffset);
    layout.dupBits = *node.u8(NodeDupBitsOffset);
    const unsigned trailBits = *node.u8(NodeTrailBitsOffset);
    // The upper limit lets an entry fit the 64-bit value readLeaf gathers it in. The lower one
    // also keeps the division below from dividing by zero.
    if (layout.entryBytes < 3 || layout.entryBytes > 8) {
        problem = "its entries are " + number(layout.entryBytes) + " bytes each, not 3 to 8";
        return std::nullopt;
    }
    // Three-byte entries have 24 bits: widths of 16, 4 and 4 fit exactly, 16, 5 and 4 do not.
    if (layout.recordBits + layout.dupBits + trailBits > 8 * layout.entryBytes) {
        problem = "its bit widths do not fit its entries";
        return std::nullopt;
    }
    // With three-byte entries (512 - 24) / 3 gives at most 162 tags. This keeps the entry reads of
    // readLeaf inside the node.
    if (layout.keys > (NodeSize - NodeEntries) / layout.entryBytes) {
        problem = "it says it holds " + number(layout.keys) + " tags, more than fit";
        return std::nullopt;
    }
    return layout;
}

// Shifting a 64-bit value by 64 or more is undefined in C++, and eight-byte entries allow record
// and duplicate widths that add up to 64.
std::uint64_t shiftedDown(std::uint64_t value, unsigned bits)
{
    return bits >= 64 ? 0 : value >> bits;
}

// Reads the tags of one leaf of the directory: names packed from the node's end backwards,
// each sharing its first bytes with the one before.
bool readLeaf(ByteView node, unsigned keyLength, std::vector<DirectoryEntry>& entries,
              std::string& problem)
{
    const auto layout = leafLayout(node, problem);
    if (!layout)
        return false;
    // Empty at first, so the first tag of a leaf cannot share any bytes. Sharing does not reach
    // from one leaf into the next.
    std::string previous;
    std::size_t end = NodeSize;
    const std::size_t entriesEnd = NodeEntries + std::size_t{layout->keys} * layout->entryBytes;
    for (unsigned i = 0; i < layout->keys; ++i) {
        const ByteView entry(
            *node.bytes(NodeEntries + std::size_t{i} * layout->entryBytes, layout->entryBytes));
        std::uint64_t value = 0;
        // Puts the entry together with its lowest byte first: 00 0C 32 becomes 0x320C00.
        for (unsigned b = 0; b < layout->entryBytes; ++b)
            value |= std::uint64_t{*entry.u8(b)} << (8U * b);
        // With widths 16, 4 and 4 and masks to match, 0x320C00 gives record 0x0C00, a header at
        // 3072, then 2 shared bytes and 3 trailing ones. For a name length of 10 that leaves 10 -
        // 2 - 3 = 5 bytes stored in the node.
        const std::uint64_t record = value & layout->recordMask;
        const auto dup =
            static_cast<unsigned>(shiftedDown(value, layout->recordBits) & layout->dupMask);
        const auto trail = static_cast<unsigned>(
            shiftedDown(value, layout->recordBits + layout->dupBits) & layout->trailMask);
        // The first test keeps the shared part inside the name before; the second keeps the
        // unsigned subtraction below from wrapping round.
        if (dup > previous.size() || dup + trail > keyLength) {
            problem = "tag " + number(i + 1) + " of it does not fit the tag name length";
            return false;
        }
        const std::size_t stored = keyLength - dup - trail;
        // Compares by adding, so nothing can drop below zero. Passing it also means the stored
        // bytes lie inside the node, which the unchecked use of bytes below depends on.
        if (end < entriesEnd + stored) {
            problem = "its tag names run into its entries";
            return false;
        }
        end -= stored;
        const auto bytes = node.bytes(end, stored);
        // After CUSTNAME, a tag with 4 shared bytes and CODE stored becomes CUSTCODE.
        std::string name = previous.substr(0, dup);
        name.append(bytes->begin(), bytes->end());
        // Must be kept before the padding is cut, because the next entry counts its shared bytes
        // in the uncut name.
        previous = name;
        while (!name.empty() && (name.back() == ' ' || name.back() == '\0'))
            name.pop_back();
        entries.push_back({name, record});
    }
    return true;
}

// Goes down from the root to the leftmost leaf, then along the right neighbours, collecting tags
// in stored order. Any trouble ends the walk with a note and returns the tags gathered so far, so
// a damaged directory still shows its readable beginning.
std::vector<DirectoryEntry> readTagDirectory(KeyFileInput& input, TableKeys& keys,
                                             std::uint64_t root, unsigned keyLength)
{
    std::vector<DirectoryEntry> entries;
    std::set<std::uint64_t> seen;
    std::uint64_t node = root;
    while (true) {
        // Interior nodes and leaves both count towards the limit. The insert fails on a node met
        // before, which stops links that lead back in a circle.
        if (seen.size() == MaxDirectoryNodes || !seen.insert(node).second) {
            addNote(keys, input.name, node,
                    "the tag directory loops or goes on past " + number(MaxDirectoryNodes) +
                        " nodes; only the tags before are shown");
            return entries;
        }
        // A position off the page grid is refused without reading. A successful read gives the
        // whole node, which the unchecked header values below and leafLayout need.
        const auto view = node % PageSize == 0 ? input.bytes.read(node, NodeSize) : std::nullopt;
        if (!view) {
            addNote(keys, input.name, node,
                    "a node of the tag directory lies outside the file or off its 512-byte "
                    "pages; only the tags before are shown");
            return entries;
        }
        const unsigned attributes = *view->u16le(NodeAttributesOffset);
        if ((attributes & NodeLeaf) == 0) {
            // An interior node: go down its first branch to the leftmost leaf.
            const auto child = view->bytes(InteriorEntries + keyLength + 4, 4);
            // The first child's position follows a key of keyLength bytes and four more bytes: for
            // a length of 10 it is at 12 + 10 + 4 = 26. A node without keys has no first branch to
            // follow.
            if (!child || *view->u16le(NodeKeyCountOffset) == 0) {
                addNote(keys, input.name, node, "an inner node of the tag directory is empty");
                return entries;
            }
            // Child positions are stored with the highest byte first, unlike the header fields: 00
            // 00 0C 00 is 3072. Widening before the shift keeps a high first byte out of an int's
            // sign bit.
            node = (std::uint64_t{(*child)[0]} << 24U) | (std::uint64_t{(*child)[1]} << 16U) |
                   (std::uint64_t{(*child)[2]} << 8U) | std::uint64_t{(*child)[3]};
            continue;
        }
        std::string problem;
        // The tags a leaf yielded before its fault are already in entries and stay there.
        if (!readLeaf(*view, keyLength, entries, problem)) {
            addNote(keys, input.name, node,
                    "a node of the tag directory cannot be read: " + problem +
                        "; only the tags before are shown");
            return entries;
        }
        // Checked after a whole leaf, so the list may go over the limit for a moment before it is
        // cut back.
        if (entries.size() > MaxTags) {
            entries.resize(MaxTags);
            addNote(keys, input.name, node,
                    "the tag directory names more than " + number(MaxTags) +
                        " tags; only the first are shown");
            return entries;
        }
        const std::uint32_t right = *view->u32le(NodeRightOffset);
        if (right == NoNode)
            return entries;
        node = right;
    }
}

} // namespace

// The checks look for no signature, just a plausible key length and text in the expression slot.
// That is why even the right extension earns no more than Likely.
KeyFileBid bidNdx(ByteView head, std::string_view extension)
{
    const auto keyLength = head.u16le(NdxKeyLengthOffset);
    if (!keyLength || *keyLength == 0 || *keyLength > NdxMaxKeyLength ||
        !holdsText(head, NdxExpressionOffset, NdxExpressionSize))
        return KeyFileBid::None;
    return byExtension(extension == "NDX", KeyFileBid::Likely, KeyFileBid::Possible);
}

void readNdx(KeyFileInput& input, TableKeys& keys)
{
    const auto header = input.bytes.read(0, NdxHeaderSize);
    if (!header) {
        addNote(keys, input.name, "the file is shorter than the 512-byte header of an index");
        return;
    }
    IndexDefinition index = indexOf(input, "NDX");
    index.expression =
        expressionIn(ByteView(*header->bytes(NdxExpressionOffset, NdxExpressionSize)), input, keys,
                     NdxExpressionOffset, "key expression");
    // An index without a key expression says nothing of the table, so it is noted and not added.
    if (index.expression.empty()) {
        addNote(keys, input.name, NdxExpressionOffset, "the index has no key expression");
        return;
    }
    // xBaseJ writes 0x40 for a unique index where dBase writes 1.
    index.unique = *header->u8(NdxUniqueOffset) != 0;
    index.descending = false; // dBase III indexes are ascending only
    // Keeps the byte as stored, so that 0x40 and 1 stay distinguishable although both mean unique.
    index.rawFlags = *header->u8(NdxUniqueOffset);
    keys.indexes.push_back(std::move(index));
}

// The signature in the first two bytes is what lets the right extension earn Certain here, where
// an NDX file gets Likely.
KeyFileBid bidNtx(ByteView head, std::string_view extension)
{
    const auto signature = head.u16le(0);
    const auto keySize = head.u16le(NtxKeySizeOffset);
    if (!signature || !ntxSignature(*signature) || !keySize || *keySize == 0 ||
        *keySize > NtxMaxKeySize || !holdsText(head, NtxExpressionOffset, NtxExpressionSize))
        return KeyFileBid::None;
    return byExtension(extension == "NTX", KeyFileBid::Certain, KeyFileBid::Possible);
}

void readNtx(KeyFileInput& input, TableKeys& keys)
{
    const auto header = input.bytes.read(0, NtxHeaderSize);
    if (!header) {
        addNote(keys, input.name,
                "the file is shorter than the 1024-byte header of a Clipper index");
        return;
    }
    IndexDefinition index = indexOf(input, "NTX");
    index.expression =
        expressionIn(ByteView(*header->bytes(NtxExpressionOffset, NtxExpressionSize)), input, keys,
                     NtxExpressionOffset, "key expression");
    if (index.expression.empty()) {
        addNote(keys, input.name, NtxExpressionOffset, "the index has no key expression");
        return;
    }
    // Files of other writers carry a FOR text without its flag bit: the text decides.
    index.filter = expressionIn(ByteView(*header->bytes(NtxFilterOffset, NtxFilterSize)), input,
                                keys, NtxFilterOffset, "FOR expression");
    // No flag is passed for a missing NUL, so a name that fills its 12 bytes brings no note.
    index.tag = slotText(ByteView(*header->bytes(NtxTagOffset, NtxTagSize)), input.table.codePage);
    index.unique = *header->u8(NtxUniqueOffset) != 0;
    // Clipper before 5.3 leaves the byte 0: ascending, the only order it knew.
    index.descending = *header->u8(NtxDescendingOffset) != 0;
    // The signature word together with the flag bits ntxSignature lets through.
    index.rawFlags = *header->u16le(0);
    keys.indexes.push_back(std::move(index));
}

// Works from the head alone, with no table at hand to give a code page, so the name is decoded as
// 437. A head that passes mdxHeader reaches at least to byte 29, beyond the name's slot, which
// ends at 20.
std::optional<std::string> mdxTableName(ByteView head)
{
    if (!mdxHeader(head))
        return std::nullopt;
    return slotText(ByteView(*head.bytes(MdxTableNameOffset, MdxTableNameSize)), 437);
}

// The header checks weigh enough that a file with another extension is still Likely, not merely
// Possible.
KeyFileBid bidMdx(ByteView head, std::string_view extension)
{
    if (!head.has(0, MdxHeaderSize) || !mdxHeader(head))
        return KeyFileBid::None;
    return byExtension(extension == "MDX", KeyFileBid::Certain, KeyFileBid::Likely);
}

void readMdx(KeyFileInput& input, TableKeys& keys)
{
    const auto header = input.bytes.read(0, MdxHeaderSize);
    if (!header || !mdxHeader(*header)) {
        addNote(keys, input.name, "the file has no header of a dBase multiple index");
        return;
    }
    const unsigned inUse = *header->u16le(MdxTagsInUseOffset);
    // At least 32, as mdxHeader has checked; the subtraction in the entry position below cannot
    // wrap.
    const std::size_t stride = *header->u8(MdxEntryLengthOffset);
    const bool level7 = *header->u8(MdxVersionOffset) == MdxLevel7Version;
    if (level7)
        addNote(keys, input.name, MdxVersionOffset,
                "the index was written by dBase 7, whose tag layout is not publicly described; "
                "its tags are read as dBase IV lays them out");
    for (unsigned i = 0; i < inUse; ++i) {
        // An entry longer than 32 bytes is read by its last 32. With a stride of 32 the entries
        // are at 544 and 576; with 40 they are at 552 and 592.
        const std::uint64_t at =
            MdxTagTable + (stride - MdxTagEntryMin) + std::uint64_t{i} * stride;
        const auto entry = input.bytes.read(at, MdxTagEntryMin);
        // Later entries lie further on still, so a missing one ends the reading. Faults in a
        // single tag's header, by contrast, skip just that tag.
        if (!entry) {
            addNote(keys, input.name, at,
                    "the tag table ends before tag " + number(i + 1) + " of " + number(inUse));
            return;
        }
        const std::string tag = slotText(
            ByteView(*entry->bytes(MdxEntryNameOffset, MdxEntryNameSize)), input.table.codePage);
        // Widened before the multiplication, since a 32-bit page number times 512 can need more
        // than 32 bits.
        const std::uint64_t headerAt = std::uint64_t{*entry->u32le(MdxEntryPageOffset)} * PageSize;
        const auto tagHeader = input.bytes.read(headerAt, MdxTagHeaderSize);
        if (!tagHeader) {
            addNote(keys, input.name, at,
                    "the header of tag " + tag + " lies outside the file (page " +
                        number(headerAt / PageSize) + ")");
            continue;
        }
        // Serves as the test that the page really is a tag header; anything but these three
        // letters drops the tag.
        const std::uint8_t keyType = *tagHeader->u8(MdxKeyTypeOffset);
        if (keyType != 'C' && keyType != 'N' && keyType != 'D') {
            addNote(keys, input.name, headerAt + MdxKeyTypeOffset,
                    "the header of tag " + tag + " gives no key type C, N or D (" +
                        hexByte(keyType) + "); the tag is not shown");
            continue;
        }
        IndexDefinition index = indexOf(input, "MDX");
        index.tag = tag;
        index.expression =
            expressionIn(ByteView(*tagHeader->bytes(MdxExpressionOffset, MdxExpressionSize)), input,
                         keys, headerAt + MdxExpressionOffset, "key expression of tag " + tag);
        // Here the flag decides, unlike in an NTX file: text in the slot is ignored while the flag
        // is 0.
        if (*tagHeader->u8(MdxHasFilterOffset) != 0)
            index.filter =
                expressionIn(ByteView(*tagHeader->bytes(MdxFilterOffset, MdxFilterSize)), input,
                             keys, headerAt + MdxFilterOffset, "FOR expression of tag " + tag);
        const std::uint8_t format = *tagHeader->u8(MdxKeyFormatOffset);
        index.descending = (format & MdxDescendingBit) != 0;
        // Either mark is enough, the bit in the key format or the separate byte.
        index.unique = (format & MdxUniqueBit) != 0 || *tagHeader->u8(MdxUniqueOffset) != 0;
        index.rawFlags = format;
        // The distinct bit leads to a note alone and changes nothing in the index. In a file of
        // version 2 it passes without one.
        if (level7 && (format & MdxDistinctBit) != 0)
            addNote(keys, input.name, headerAt + MdxKeyFormatOffset,
                    "tag " + tag +
                        " is marked distinct, which some writers use for a dBase 7 "
                        "primary key; it is not taken as the table's primary key");
        keys.indexes.push_back(std::move(index));
    }
}

// The options byte selects the layout to check. A compact header that is also compound is left to
// bidCdx. The older layout has no mark of its own, so key length, root position and expression
// text must all be plausible, and the best bid is Likely in both cases.
KeyFileBid bidIdx(ByteView head, std::string_view extension)
{
    const auto options = head.u8(CompactOptionsOffset);
    if (!options)
        return KeyFileBid::None;
    if ((*options & OptionCompact) != 0) {
        if (!compactHeader(head) || (*options & OptionCompound) != 0)
            return KeyFileBid::None;
        return byExtension(extension == "IDX", KeyFileBid::Likely, KeyFileBid::Possible);
    }
    const auto keyLength = head.u16le(CompactKeyLengthOffset);
    const auto root = head.u32le(CompactRootOffset);
    if (!keyLength || *keyLength == 0 || *keyLength > CompactMaxKeyLength || !root ||
        *root % PageSize != 0 || !holdsText(head, IdxExpressionOffset, IdxExpressionSize))
        return KeyFileBid::None;
    return byExtension(extension == "IDX", KeyFileBid::Likely, KeyFileBid::Possible);
}

void readIdx(KeyFileInput& input, TableKeys& keys)
{
    // 512 bytes are enough to see the options and to read the older layout. For a compact file
    // readCompactHeader reads its own 1024 bytes from the start again.
    const auto header = input.bytes.read(0, IdxHeaderSize);
    if (!header) {
        addNote(keys, input.name, "the file is shorter than the 512-byte header of an index");
        return;
    }
    const std::uint8_t options = *header->u8(CompactOptionsOffset);
    if ((options & OptionCompact) != 0) {
        // The empty tag makes the notes speak of "the index" rather than of a tag.
        if (auto index = readCompactHeader(input, keys, 0, "IDX", {}))
            keys.indexes.push_back(std::move(*index));
        return;
    }
    IndexDefinition index = indexOf(input, "IDX");
    index.expression =
        expressionIn(ByteView(*header->bytes(IdxExpressionOffset, IdxExpressionSize)), input, keys,
                     IdxExpressionOffset, "key expression");
    if (index.expression.empty()) {
        addNote(keys, input.name, IdxExpressionOffset, "the index has no key expression");
        return;
    }
    index.filter = expressionIn(ByteView(*header->bytes(IdxFilterOffset, IdxFilterSize)), input,
                                keys, IdxFilterOffset, "FOR expression");
    index.unique = (options & OptionUnique) != 0;
    // An uncompressed FoxBase index records neither its order nor candidate keys.
    index.rawFlags = options;
    keys.indexes.push_back(std::move(index));
}

// A compact header that is not compound could as well be an IDX file, so it is accepted only under
// the CDX extension. A compound one is recognised under any name, and is Certain as CDX or DCX.
KeyFileBid bidCdx(ByteView head, std::string_view extension)
{
    if (!compactHeader(head))
        return KeyFileBid::None;
    const std::uint8_t options = *head.u8(CompactOptionsOffset);
    if ((options & OptionCompound) == 0)
        return byExtension(extension == "CDX", KeyFileBid::Likely, KeyFileBid::None);
    return byExtension(extension == "CDX" || extension == "DCX", KeyFileBid::Certain,
                       KeyFileBid::Likely);
}

void readCdx(KeyFileInput& input, TableKeys& keys)
{
    const auto bag = input.bytes.read(0, CompactHeaderSize);
    if (!bag || !compactHeader(*bag)) {
        addNote(keys, input.name, "the file has no header of a compound index");
        return;
    }
    const std::uint8_t options = *bag->u8(CompactOptionsOffset);
    if ((options & OptionCompound) == 0) {
        // One compact index under a compound index's name: its root holds data, not tags.
        if (auto index = readCompactHeader(input, keys, 0, "CDX", {}))
            keys.indexes.push_back(std::move(*index));
        return;
    }
    const std::uint64_t root = *bag->u32le(CompactRootOffset);
    // In a compound index this is the length of the tag names in the directory. compactHeader
    // limits it to 240, so an interior node's first child, ending at 12 + 240 + 4 + 4 = 260 at
    // most, lies inside the node.
    const unsigned keyLength = *bag->u16le(CompactKeyLengthOffset);
    // keys may already hold indexes of other files, so the count at the start shows whether this
    // file added any.
    const std::size_t before = keys.indexes.size();
    for (DirectoryEntry& entry : readTagDirectory(input, keys, root, keyLength)) {
        // Skips the one tag and goes on, as the other entries have positions of their own.
        if (entry.header % PageSize != 0) {
            addNote(keys, input.name, entry.header,
                    "the header of tag " + entry.tag + " is not on a 512-byte page");
            continue;
        }
        if (auto index = readCompactHeader(input, keys, entry.header, "CDX", entry.tag))
            keys.indexes.push_back(std::move(*index));
    }
    if (keys.indexes.size() == before)
        addNote(keys, input.name, root, "the compound index holds no tag that could be read");
}

// Collects the values of lines such as "NDX1=CUST.NDX" that stand under the dBase III heading, in
// their order and with duplicates kept. The names are copied, so the result may outlive text.
std::vector<std::string> indexListNames(ByteView text)
{
    std::vector<std::string> names;
    const auto all = text.bytes(0, text.size());
    if (!all)
        return names;
    const std::string_view content(reinterpret_cast<const char*>(all->data()), all->size());
    bool inGroup = false;
    std::size_t start = 0;
    while (start < content.size()) {
        // A last line without a newline is taken up to the end of the text; start then lies past
        // the end and the loop stops.
        std::size_t end = content.find('\n', start);
        if (end == std::string_view::npos)
            end = content.size();
        std::string_view line = content.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (!line.empty() && line.front() == '[') {
            // Any other heading ends the group, so its lines are passed over until the right
            // heading comes again.
            inGroup = sameText(line, "[dBase III]");
            continue;
        }
        // The equals sign must be at position 4 or later, which asks for something after NDX:
        // "NDX1=A" counts, "NDX=A" does not. What stands between is not examined.
        const std::size_t equals = line.find('=');
        if (!inGroup || equals == std::string_view::npos || equals < 4 ||
            !sameText(line.substr(0, 3), "NDX"))
            continue;
        std::string_view value = line.substr(equals + 1);
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        if (!value.empty())
            names.emplace_back(value);
    }
    return names;
}

// Plain text has no signature, so the extension is required, and at least one index name must
// appear in the bytes at hand.
KeyFileBid bidIndexList(ByteView head, std::string_view extension)
{
    if (extension != "INF")
        return KeyFileBid::None;
    return indexListNames(head).empty() ? KeyFileBid::None : KeyFileBid::Certain;
}

void readIndexList(KeyFileInput& input, TableKeys& keys)
{
    // Names beyond the first 64 KiB of a list are not read.
    const ByteView text = input.bytes.readUpTo(0, 65536);
    for (const std::string& listed : indexListNames(text)) {
        // What find gives, not the spelling in the list, names the file from here on.
        const auto name = input.folder.find(listed);
        if (!name) {
            addNote(keys, input.name, "the index " + listed + " it lists is not in the folder");
            continue;
        }
        std::string why;
        auto bytes = input.folder.open(*name, why);
        if (!bytes) {
            addNote(keys, *name, "the index cannot be opened (" + why + ")");
            continue;
        }
        // The list says nothing of a file's format, so its content and extension are judged
        // afresh.
        const KeyFileFormat* format =
            detectKeyFile(bytes->readUpTo(0, BidBytes), upperExtensionOf(*name));
        // Other kinds of key file are refused even when detected. The null test comes first, and
        // it also covers the use of format below.
        const bool xbaseIndex =
            format != nullptr &&
            (format->kind == KeyFileKind::Ndx || format->kind == KeyFileKind::Ntx ||
             format->kind == KeyFileKind::Idx || format->kind == KeyFileKind::Cdx ||
             format->kind == KeyFileKind::Mdx);
        if (!xbaseIndex) {
            addNote(keys, *name, "the file is no dBase or FoxPro index");
            continue;
        }
        // Only the bytes and the name differ from the list's own input; the table, its name and
        // the folder are passed on, and the indexes go into the same keys.
        KeyFileInput listedInput{*bytes, *name, input.table, input.tableName, input.folder};
        format->read(listedInput, keys);
        // Records the file once its reader has run, even if that reader added nothing but notes.
        keys.filesRead.push_back(*name);
    }
}

} // namespace tabledoc::data

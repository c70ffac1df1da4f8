// The formats the engine reads, as two lists: the table formats, each a detector and a
// reader of a table's header, and the companion readers, each adding to a table's facts
// what the files beside it tell (its memo file, its indexes). A new format or a new kind of
// companion file is one entry in one list (Formats.cpp) and a file of its own.
#pragma once

#include "ByteView.h"
#include "CompanionCache.h"
#include "TableFacts.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::data {

/// What a detector and a reader look at: the bytes read from the start of the file (the
/// whole header, as much of it as its format says it needs, at most 64 KiB) and the file's
/// real size.
struct FileStart
{
    ByteView bytes;
    std::uint64_t fileSize = 0;
};

/// How sure a detector is that bytes are its format's, where the file's name does not say.
enum class Bid : std::uint8_t
{
    None,   ///< not this format, or not clearly enough
    Marked, ///< the header shows every mark a real table of the format has
};

/// What a reader learns from a table's header.
struct TableRead
{
    TableFacts facts;
    std::uint32_t passwordChecksum = 0; ///< nonzero when a password protects the table
};

/// One table format: its detector and its reader.
struct TableReader
{
    std::string_view name;      ///< "dBase": how messages name the format
    std::string_view extension; ///< "DBF": a file of this name is read as this format
    /// How many bytes from the start of the file the reader needs, judged from its first
    /// bytes; as many as were read when they do not tell.
    std::size_t (*headerBytes)(ByteView first);
    /// The detector: how sure the header is of this format, whatever the file is called.
    Bid (*bid)(const FileStart& file);
    /// The reader: the table's facts from its header, or EngineError saying what is wrong
    /// and where. It reads any file named as its format, so it checks everything it uses.
    TableRead (*read)(const FileStart& file);
};

/// Every table format's detector and reader, in the order their names appear in messages.
std::span<const TableReader> tableReaders();

/// The reader of the format a file of this extension (upper case, no dot) is read as, if any.
const TableReader* readerNamed(std::string_view extension);

/// Reads the table whose header file holds: as named when the file's name gives its format,
/// else as the one format whose detector finds every mark of a real table in it; none or
/// two such formats are refused. Throws EngineError.
TableRead readTable(const FileStart& file, const TableReader* named);

/// A reader of the files that belong beside a table. It is given the table's path and its
/// facts as the header gave them, finds the files it reads beside the table (by what the
/// facts announce or by the names in the table's folder), and adds what they tell to the
/// facts. A companion file that is missing, damaged or of an unknown kind never fails the
/// table: the reader adds a note that says what and why, and throws nothing. Companion files
/// are untrusted input like a table's header: read within their real size, through a
/// ByteView.
struct CompanionInput
{
    const std::string& tablePath;
    /// The table's header as it was read (as much of it as its format needed); empty where
    /// the cursor holds none.
    std::span<const std::uint8_t> header;
    /// What earlier tables of the run learnt of their folders; nullptr for none.
    CompanionCache* cache = nullptr;
};

struct CompanionReader
{
    std::string_view name; ///< "memo file"
    void (*read)(const CompanionInput& input, TableFacts& facts);
};

/// Every companion reader, in the order their notes are wanted.
std::span<const CompanionReader> companionReaders();

// The entries of the lists, each defined in its format's file.
std::size_t dbaseHeaderBytes(ByteView first);
Bid dbaseBid(const FileStart& file);
TableRead readDbase(const FileStart& file);

std::size_t paradoxHeaderBytes(ByteView first);
Bid paradoxBid(const FileStart& file);
TableRead readParadox(const FileStart& file);

void readMemoFile(const CompanionInput& input, TableFacts& facts);
void readIndexFile(const CompanionInput& input, TableFacts& facts);
/// The keys, rules, relations and descriptions the companion files define (TableKeysReader).
void readKeyFiles(const CompanionInput& input, TableFacts& facts);
/// The relations among what readKeyFiles reads, from the files that can declare them alone
/// (TableKeysReader); facts are the table's as its header gave them.
std::vector<DeclaredRelation> readDeclaredRelations(const CompanionInput& input,
                                                    const TableFacts& facts);

} // namespace tabledoc::data

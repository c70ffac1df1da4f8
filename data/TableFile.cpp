// Opening a table by the path of its file: what kind of file it is, its header read once,
// read-only, the format that reads it chosen by its name or by the detectors' bids, and the
// password of a protected table.
#include "TableFile.h"

#include "CompanionFiles.h"
#include "Companions.h"
#include "Cursor.h"
#include "FileReading.h"
#include "FileStatus.h"
#include "Formats.h"
#include "Messages.h"
#include "Paths.h"

#include <algorithm>
#include <memory>

namespace tabledoc::data {

namespace {

/// Header bytes the engine reads at most: both formats keep the header length in 16 bits.
constexpr std::size_t MaxHeaderBytes = 65536;

// The first read takes the whole header of nearly every table: 255 fields of dBase III or
// Visual FoxPro, 255 Paradox fields with long names, a dBase 7 table of 255 fields.
constexpr std::size_t FirstReadBytes = 16384;

// The bytes of the header as the reader needs them: those the first read gives, and more
// where the format says its header is longer.
std::size_t wantedBytes(ByteView first, const TableReader* named)
{
    if (named != nullptr)
        return named->headerBytes(first);
    std::size_t wanted = 0;
    for (const TableReader& format : tableReaders())
        wanted = std::max(wanted, format.headerBytes(first));
    return wanted;
}

// The bytes read from the start of the file: those the first read gives, and more where
// the format says its header is longer. They are read into the buffer the cursor keeps.
HeaderBytes readHeader(const ReadOnlyFile& file, const std::string& path, const TableReader* named)
{
    const std::size_t limit =
        static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), MaxHeaderBytes));
    const std::size_t first = std::min(limit, FirstReadBytes);
    HeaderBytes header{std::make_unique_for_overwrite<std::uint8_t[]>(first), 0};
    header.size = file.readAt(0, std::span(header.bytes.get(), first));
    const std::size_t wanted = std::min(wantedBytes(ByteView(header.view(), path), named), limit);
    if (wanted > header.size && header.size == FirstReadBytes) {
        auto longer = std::make_unique_for_overwrite<std::uint8_t[]>(wanted);
        std::copy_n(header.bytes.get(), header.size, longer.get());
        header.bytes = std::move(longer);
        header.size += file.readAt(
            header.size, std::span(header.bytes.get() + header.size, wanted - header.size));
    }
    return header;
}

} // namespace

FormatHint formatHintFor(const std::string& path)
{
    const std::string extension = system::upperExtension(path);
    if (extension == "DBF")
        return FormatHint::Dbase;
    if (extension == "DB")
        return FormatHint::Paradox;
    return FormatHint::None;
}

TableFacts describeTableBytes(std::span<const std::uint8_t> header, std::uint64_t fileSize,
                              const std::string& path, FormatHint hint)
{
    const TableReader* named = hint == FormatHint::Dbase     ? readerNamed("DBF")
                               : hint == FormatHint::Paradox ? readerNamed("DB")
                                                             : nullptr;
    return readTable({ByteView(header, path), fileSize}, named).facts;
}

namespace {

TableRead readTableFile(const std::string& path, system::FileIdentity* identity, HeaderBytes* kept)
{
    const std::string extension = system::upperExtension(path);
    const ReadOnlyFile file(path);
    if (const auto companion = companionKind(extension))
        fail(companionStatus(*companion), path, companionRefusal(*companion, extension));
    if (identity != nullptr)
        *identity = file.identity();
    const TableReader* named = readerNamed(extension);
    HeaderBytes header = readHeader(file, path, named);
    TableRead read = readTable({ByteView(header.view(), path), file.size()}, named);
    if (kept != nullptr) {
        // Only what the header itself takes: the companion readers look at no more.
        if (read.facts.headerLength != 0 && read.facts.headerLength < header.size)
            header.size = read.facts.headerLength;
        *kept = std::move(header);
    }
    return read;
}

} // namespace

TableRead readTableFile(const std::string& path, system::FileIdentity* identity)
{
    return readTableFile(path, identity, nullptr);
}

std::unique_ptr<Cursor> openTableFile(const std::string& path, PasswordKeeper* passwords)
{
    system::FileIdentity identity;
    HeaderBytes header;
    TableRead table = readTableFile(path, &identity, &header);
    if (table.passwordChecksum != 0) {
        // The table's own code page first; passwords typed on Windows were ANSI.
        const unsigned codePages[] = {static_cast<std::uint16_t>(table.facts.codePage), 1252U};
        if (passwords == nullptr ||
            !passwords->unlock(path, identity, table.passwordChecksum, codePages))
            fail(Status::PasswordCancelled, path,
                 "the table is protected and no valid password was given");
    }
    return std::make_unique<Cursor>(path, std::move(table.facts), std::move(header));
}

void addCompanionFacts(const std::string& tablePath, TableFacts& facts,
                       std::span<const std::uint8_t> header, CompanionCache* cache)
{
    const CompanionInput input{tablePath, header, cache};
    for (const CompanionReader& reader : companionReaders())
        reader.read(input, facts);
}

} // namespace tabledoc::data

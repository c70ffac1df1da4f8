/*
 * Holds the lists of table and companion readers and chooses the reader for a table file. A format
 * the caller names is used without asking the detectors; otherwise exactly one detector has to
 * recognise the file, or it is refused.
 */
#include "Formats.h"

#include "Messages.h"

#include <string>

namespace tabledoc::data {

namespace {

// The values follow the order of TableReader's members. The order of the entries shapes the
// message of readTable: "neither a dBase nor a Paradox table".
constexpr TableReader TableReaders[] = {
    {"dBase", "DBF", dbaseHeaderBytes, dbaseBid, readDbase},
    {"Paradox", "DB", paradoxHeaderBytes, paradoxBid, readParadox},
};

constexpr CompanionReader CompanionReaders[] = {
    {"memo file", readMemoFile},
    {"index", readIndexFile},
    {"keys", readKeyFiles},
};

} // namespace

std::span<const TableReader> tableReaders()
{
    return TableReaders;
}

std::span<const CompanionReader> companionReaders()
{
    return CompanionReaders;
}

const TableReader* readerNamed(std::string_view extension)
{
    // The comparison is exact, so "dbf" finds nothing. A null result given to readTable makes it
    // ask the detectors.
    for (const TableReader& format : tableReaders())
        if (format.extension == extension)
            return &format;
    return nullptr;
}

TableRead readTable(const FileStart& file, const TableReader* named)
{
    if (named != nullptr)
        return named->read(file);
    const TableReader* first = nullptr;
    const TableReader* second = nullptr;
    std::string names;
    // Goes through the whole list even after a match, since a second match makes the file
    // ambiguous.
    for (const TableReader& format : tableReaders()) {
        names += (names.empty() ? "a " : " nor a ") + std::string(format.name);
        if (format.bid(file) == Bid::None)
            continue;
        (first == nullptr ? first : second) = &format;
    }
    const std::string_view path = file.bytes.file();
    if (second != nullptr)
        fail(Status::UnknownFormat, path,
             "reads as both a " + std::string(first->name) + " and a " + std::string(second->name) +
                 " table; rename it to ." + std::string(first->extension) + " or ." +
                 std::string(second->extension) + " to say which");
    if (first == nullptr)
        fail(Status::UnknownFormat, path, "is neither " + names + " table");
    return first->read(file);
}

} // namespace tabledoc::data

// Everything the engine learns about a table file: its fields, and beside them what a person
// migrating or auditing the table wants to know. Read from the header bytes, and what the
// companion files tell.
#pragma once

#include "TableKeys.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::data {

/// Where the code page of a table's names and data came from.
enum class CodePageSource : std::uint8_t
{
    LanguageDriver,  ///< the dBase language driver byte (offset 29)
    DriverName,      ///< the dBase 7 language driver name (offset 32)
    ParadoxCodePage, ///< the Paradox code page field (0x6A)
    SortOrder,       ///< the Paradox sort order (0x29)
    Default,         ///< the table says nothing the engine can use: 437
};

/// Plain words for a source: "dBase language driver byte", ..., "default".
std::string_view codePageSourceText(CodePageSource source);

struct CalendarDate
{
    std::uint16_t year = 0;
    std::uint8_t month = 0; ///< 1..12
    std::uint8_t day = 0;   ///< 1..31, a day the month has
};

/// A file that belongs beside a table: its memo file or its index.
struct CompanionFile
{
    bool expected = false; ///< the table needs or announces one
    std::string name;      ///< the file name it is looked for under, in the table's own case
    bool present =
        false; ///< a regular file of that name is there (the table's case, upper or lower)
    std::string foundName; ///< the name it was found under, when present
    /// What the table's header calls for, upper case without the dot ("DBT", "CDX", "PX");
    /// the companion readers look for the file under it.
    std::string extension;
};

/// One field as the header stores it, in the header's order.
struct FieldFacts
{
    std::uint16_t number = 0;      ///< FLDDesc::iFldNum; 0 for a hidden system column
    std::uint16_t logicalType = 0; ///< FLDDesc::iFldType
    std::uint16_t size = 0;        ///< bytes in the record
    std::uint16_t decimals = 0;    ///< FLDDesc::iUnits2
    std::uint16_t offset = 0;      ///< first byte in the record (dBase: after the deletion flag)
    std::uint16_t nativeCode = 0;  ///< the dBase type letter or the Paradox type code
    /// UTF-8, decoded from the table's code page; never longer than a descriptor's name holds.
    std::string name;
    /// The native type's code as a user writes it ("N", "C", "+", "@", "#", "A"; "0x1A" for a
    /// code without a letter) and its name ("Numeric", "Currency", "Autoincrement", ...):
    /// texts of the engine's type tables, valid for the whole run; empty for a field the engine
    /// did not read.
    std::string_view nativeType;
    std::string_view nativeTypeName;
    bool nullable = false;      ///< Visual FoxPro: may hold NULL
    bool binary = false;        ///< Visual FoxPro: no code-page translation
    bool system = false;        ///< Visual FoxPro: a hidden system column (not reported)
    bool autoincrement = false; ///< Visual FoxPro autoincrementing integer
    bool key = false;           ///< part of the primary key (Paradox header, index, container)
};

struct TableFacts
{
    std::string format;            ///< "dBase" or "Paradox"
    std::string version;           ///< in words: "dBase III with memo", "Paradox 7", ...
    std::uint16_t versionByte = 0; ///< dBase byte 0; Paradox file version id (0x39)
    std::uint16_t level = 0;       ///< CURProps::iTblLevel

    unsigned codePage = 0;    ///< the code page names were decoded from
    std::string codePageName; ///< "cp1252, Windows Western"
    CodePageSource codePageSource = CodePageSource::Default;

    std::uint32_t recordCount = 0; ///< as the header states it
    /// dBase: the whole records the file holds after the header, when that disagrees with
    /// recordCount (an end-of-file byte allowed); nothing when they agree.
    std::optional<std::uint64_t> recordsInFile;
    std::optional<CalendarDate> lastUpdate; ///< nothing when the header holds no real date

    std::uint32_t recordLength = 0; ///< bytes of one record as the header states them
    std::uint32_t headerLength = 0; ///< bytes before the first record (Paradox: header size)
    std::uint64_t fileSize = 0;
    /// Record bytes that no field claims: padding some writers leave at the end of a record.
    std::uint32_t unusedRecordBytes = 0;

    CompanionFile memo;           ///< .DBT, .FPT, .SMT or .MB, when a field needs one
    bool productionIndex = false; ///< dBase byte 28: a production .MDX or structural .CDX
    CompanionFile index;          ///< .MDX, .CDX or .PX
    bool keyed = false;           ///< Paradox: a keyed table (file type 0)
    unsigned keyFields = 0;       ///< Paradox: the key is the first keyFields fields

    std::optional<unsigned> blockSizeKiB;  ///< Paradox data block size
    std::optional<std::uint8_t> sortOrder; ///< Paradox sort order byte (0x29)
    std::string sortOrderName;             ///< Paradox: the sort order's name, e.g. "ANSIINTL"
    std::string storedTableName;           ///< Paradox: the table name kept in the header
    bool isProtected = false;              ///< Paradox: a master password is set
    bool encrypted = false;                ///< dBase IV: the data is encrypted (byte 15)
    std::string databaseContainer;         ///< Visual FoxPro: the .DBC the backlink names

    std::vector<FieldFacts> fields; ///< every field in the header, hidden ones included
    /// What the companion files define: indexes, keys, rules, relations, descriptions. Their
    /// notes are among notes below.
    TableKeys keys;
    /// What a careful reader would want pointed out, each in one plain sentence:
    /// "the header says 120 records, the file holds 118".
    std::vector<std::string> notes;
};

} // namespace tabledoc::data

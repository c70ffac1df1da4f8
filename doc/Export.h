// The model every export writes from: a described table as its dictionary's page has it (the
// cells and descriptions people typed), with the facts the engine read from the table where
// it could, and how much of it is described. The writers of the site, Markdown, JSON and SQL
// take one table at a time, so that an export of ten thousand tables holds one of them.
#pragma once

#include "Dictionary.h"
#include "Page.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::doc {

/// How much of a table the dictionary describes.
struct TableCoverage
{
    bool alias = false;       ///< the Alias cell shows something
    bool description = false; ///< the Description cell shows something
    std::size_t fields = 0;
    std::size_t fieldsDescribed = 0;

    /// The table's own cells and its fields' descriptions: every cell there is to fill in.
    std::size_t cells() const { return 2 + fields; }
    std::size_t cellsDescribed() const
    {
        return (alias ? 1U : 0U) + (description ? 1U : 0U) + fieldsDescribed;
    }
    /// Both the Alias and the Description cell are filled in.
    bool tableDescribed() const { return alias && description; }
};

/// The coverage of a page, by isDescribed on each of its cells.
TableCoverage coverageOf(const Page& page);

/// Whole percent of part in whole, rounded down so that 100 means all; 0 of 0 is 100.
unsigned percentOf(std::size_t part, std::size_t whole);

/// One table of an export.
struct ExportTable
{
    /// The page's path, cells and rows (with their descriptions); the engine's facts when the
    /// table was read.
    Page page;
    /// The dictionary file the page comes from, as the user named it or as found in a folder.
    std::string dictionary;
    /// Whether the table itself was read; when not, the export shows the page alone.
    bool tableRead = false;
    /// Why the table could not be read, in the engine's words without the path.
    std::string tableError;
    /// Where the table stands among the others, for the outputs that mirror the tables'
    /// folders: the page's path, less the dictionary's folder where the path starts with it.
    std::string place;
    /// Where the table's file was read, as the export found it; empty when it was not.
    std::string tableFile;
    /// The page no longer matches its table (fields added, removed or changed since): the
    /// fields shown are the page's, without the facts of each.
    bool pageDiffers = false;
    TableCoverage coverage;
};

/// The page of a read dictionary page: its path, cells and rows, every number read back
/// from its cell, every type code from its label. No facts.
Page pageOfRead(const ReadPage& page);

/// The logical type code a Data type label stands for; 0 for a label the page never writes.
std::uint16_t typeOfLabel(std::string_view label);

/// What a whole export is about, for the headers and the index.
struct ExportInfo
{
    std::string title;                     ///< --title, else the dictionaries' names
    std::vector<std::string> dictionaries; ///< as named, for the SQL header
    std::string madeAt;                    ///< when the export was made, "2026-05-01T14:03:00Z"
    std::string madeOn;                    ///< the same for people, "2026-05-01 14:03 UTC"
    /// The relations a field's name, type and size imply are shown beside the declared ones.
    bool impliedRelations = true;
};

/// The totals over the tables of an export, as the index and the Markdown show them.
struct ExportTotals
{
    std::size_t tables = 0;
    std::size_t tablesDescribed = 0; ///< with alias and description
    std::size_t fields = 0;
    std::size_t fieldsDescribed = 0;
    std::uint64_t records = 0;
    std::size_t tablesNotRead = 0;

    void add(const ExportTable& table);
};

/// Where the outputs of an export go: one table after another, as they are read.
class ExportSink
{
public:
    virtual ~ExportSink() = default;
    ExportSink() = default;
    ExportSink(const ExportSink&) = delete;
    ExportSink& operator=(const ExportSink&) = delete;

    virtual void begin(const ExportInfo& info) = 0;
    virtual void table(const ExportTable& table) = 0;
    virtual void end() = 0;
};

/// Text that starts as a page does but does not read as one: where, and the reader's words.
struct UnreadPage
{
    std::size_t line = 1; ///< the line it starts on, from 1
    /// "a page kept as text (its table: PATH): REASON (line N)", N counted as line is
    std::string note;
};

/// Hands each page of a dictionary's text to onPage, read one at a time, so that no more than
/// one page's cells are held beside the text, and each page start that does not read as a
/// page to onUnread, where given. Other text is passed over. firstLine is the line the text
/// starts on, for a text that is a part of a file.
void forEachPage(std::string_view text, const std::function<void(const ReadPage&)>& onPage,
                 const std::function<void(const UnreadPage&)>& onUnread = {},
                 std::size_t firstLine = 1);

/// "CUSTOMER.DBF" of "data/CUSTOMER.DBF", of "C:\DATA\CUSTOMER.DBF" too.
std::string_view fileNameOf(std::string_view path);

/// A text for one line: line ends and other control characters as spaces, so that it can
/// stand in a comment or a heading without ending it.
std::string oneLine(std::string_view text);

} // namespace tabledoc::doc

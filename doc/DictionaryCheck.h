// The check of a read dictionary against its tables: whether each page is true to its table and
// filled in, in words for a person and as JSON for a script.
#pragma once

#include "Dictionary.h"
#include "PageComparison.h"
#include "PageTables.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tabledoc::doc {

/// Whether one page is true to its table and filled in.
struct PageCheck
{
    enum class State
    {
        Matches,
        Differs,
        TableMissing, ///< its table cannot be read
    };
    State state = State::Matches;
    std::string path;
    std::size_t line = 1;
    PageComparison comparison;
    std::string error;
    std::size_t fields = 0;    ///< the table's fields, or the page's rows when it is missing
    std::size_t described = 0; ///< how many of them the page describes, by isDescribed
    std::vector<std::string> undescribed;
    bool aliasEmpty = false;       ///< the Alias cell is not described
    bool descriptionEmpty = false; ///< nor the Description cell
    std::size_t sameTableAs = 0;   ///< the line of an earlier page of the same table, or 0
    std::string foundNote;         ///< how its table was found, when not as the page says
    std::string location;          ///< where its table is, as the reader told
    bool missing = false;          ///< TableMissing: no file has the table's name
    /// TableMissing: the path of a table without a page with the same file name and fields,
    /// where the update would point the page.
    std::string movedTo;
    /// The file the page is in, where a dictionary is several files; empty otherwise.
    std::string file;
    /// The relations its table's files declare whose parent table has no page in the
    /// dictionary, each in words (relationLine), with the parent as they name it.
    struct ParentWithoutPage
    {
        std::string relation;
        std::string parentTable;
    };
    std::vector<ParentWithoutPage> parentsWithoutPage;

    bool complete() const { return described == fields && !aliasEmpty && !descriptionEmpty; }
};

struct CheckReport
{
    std::vector<PageCheck> pages;
    /// Tables in the folders the dictionary covers that no page names, each failing the check.
    std::vector<UncoveredTable> uncovered;
    std::vector<TextNote> notes;
    std::size_t brokenPages = 0;  ///< page starts that do not read as pages
    std::size_t notUtf8Lines = 0; ///< lines that hold bytes that are not UTF-8

    /// Every page matches its table, and nothing that starts as a page failed to read as one.
    bool matches() const;
    /// No page has an empty cell left to fill in.
    bool complete() const;
};

/// Checks every page against its table; the tables without a page (uncovered) fail it too.
CheckReport checkDictionary(const Dictionary& dictionary, const TableReader& readTable,
                            const std::vector<UncoveredTable>& uncovered = {});

/// The reports of several files (the page files of a split folder, or several dictionaries)
/// as one: their pages and notes in order, each with its file, and the tables without a page
/// of them all.
CheckReport mergedReport(std::vector<CheckReport> reports, const std::vector<std::string>& files,
                         std::vector<UncoveredTable> uncovered);

/// The report in words: one line per page, "CUSTOMER.DBF: 5 of 7 fields described" and what
/// does not match, then the text that is not read as a page.
std::string checkSummary(const CheckReport& report);

/// The report as a JSON document (UTF-8, two spaces a level), for scripts; docs/dictionary.md
/// describes it key by key.
std::string checkJson(const CheckReport& report);

/// The version of checkJson's layout; raised whenever a key changes meaning or goes away.
inline constexpr int CheckJsonVersion = 2;

} // namespace tabledoc::doc

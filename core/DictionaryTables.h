// A dictionary against its tables, as the window's Update and the command line's update and
// check take it: each page's table found (from the dictionary's folder, from the current one,
// mapped from another machine) and read through the engine, with progress and cancel; the
// tables without a page in the folders it covers; a dictionary that is several files.
#pragma once

#include "Dictionary.h"
#include "DictionaryCheck.h"
#include "DictionaryFile.h"
#include "DictionaryUpdate.h"
#include "Passwords.h"
#include "TablePage.h"
#include "TablePaths.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tabledoc::data {
class TTable;
}

namespace tabledoc::core {

/// How the tables of a dictionary's pages are found and read. A relative path in a page is
/// taken from the folder of the dictionary's file; when no table is there, from the current
/// folder, as dictionaries written before were meant; a path that a --map rule rewrites, from
/// TO.
struct TableReading
{
    /// The caller's table component: its passwords are asked through the keeper set on it.
    data::TTable& table;
    /// Before each page's table is read; false cancels.
    TableStarting starting = {};
    /// The file name for the path a page shows, where file names are other bytes than the
    /// text; empty: the path itself.
    std::function<std::string(const std::string& shown)> fileName = {};
    /// The dictionary's file as named; empty for a text that is no file yet (the window's),
    /// whose paths are taken from the current folder and whose new pages show absolute paths.
    std::string dictionaryFile = {};
    /// The --map rules.
    PathMapRules map = {};
};

/// Where the tables without a page are looked for: in every folder that holds a table of a
/// page, and in the folders named, with recursive their subfolders too.
struct CoverageScope
{
    bool enabled = true;
    std::vector<std::string> folders = {};
    bool recursive = false;
};

/// Whether the update also fills the empty cells from the tables' own descriptions.
enum class ImportDescriptions
{
    No,
    Yes,
};

/// What an update is asked to do beyond rebuilding pages.
struct UpdateRequest
{
    std::vector<doc::FieldRename> renames = {};
    bool dropMissing = false;
    CoverageScope coverage = {};
    /// With Yes, each table is read with its companion files, once, and the pages' empty
    /// cells are filled from what they describe before the pages are compared with their
    /// tables.
    ImportDescriptions importDescriptions = ImportDescriptions::No;
};

/// How the dictionary's pages would be rebuilt from their tables, the tables without a page
/// given pages and the pages of tables that moved pointed at them; nothing when cancelled.
std::optional<doc::UpdatePlan> planDictionaryUpdate(const doc::Dictionary& dictionary,
                                                    const TableReading& tables,
                                                    const UpdateRequest& request = {});
/// The same with the coverage of the tables' folders and import as told.
std::optional<doc::UpdatePlan> planDictionaryUpdate(const doc::Dictionary& dictionary,
                                                    const TableReading& tables,
                                                    ImportDescriptions import);

/// Whether the dictionary's pages match their tables and are filled in, which tables of its
/// folders have no page, and which relations its tables declare have a parent without one;
/// nothing when cancelled.
std::optional<doc::CheckReport> checkDictionaryTables(const doc::Dictionary& dictionary,
                                                      const TableReading& tables,
                                                      const CoverageScope& coverage = {});

/// A dictionary as named on the command line, read: one file, or the page files of a folder
/// that --split wrote (see pageFilesOf), each a dictionary of one page.
struct DictionarySet
{
    std::string path;    ///< as named
    bool folder = false; ///< a split folder
    std::vector<DictionaryFile> files;
};

/// Reads the dictionary named path, a file or a split folder. Throws DictionaryFileError,
/// whose message leads with the file's path where it is one of a folder's.
DictionarySet readDictionarySet(const std::string& path);

/// A page file that a split folder gets for a table without a page, and the update of the
/// folder's index.
struct NewPageFile
{
    std::size_t set = 0;  ///< which of the dictionaries
    std::string name;     ///< inside the folder: "data/NEW.DBF.html"
    doc::UpdatePlan plan; ///< its one page, added; plan.text is the file's text
};

/// The update of several dictionaries at once, worked out before anything is written.
struct DictionariesUpdate
{
    /// For each dictionary, for each of its files, its plan; plan.file names the file.
    std::vector<std::vector<doc::UpdatePlan>> plans;
    std::vector<NewPageFile> newFiles;
    /// For each dictionary that is a split folder, its index as the pages now are; empty for
    /// a dictionary that is a file.
    std::vector<std::string> indexes;
    /// A folder or a .tabledocignore that the coverage could not read: its path and why.
    std::vector<std::pair<std::string, std::string>> coverageFailures;

    /// Every plan, the new page files' too, in order.
    std::vector<const doc::UpdatePlan*> allPlans() const;
    bool changes() const;
};

/// The update of the dictionaries: the coverage looks at the folders of all of them, each
/// table without a page goes to the dictionary with the last page of its folder (else to the
/// first), into that file after that page, or as a page file of its own into a split folder.
/// Nothing when cancelled.
std::optional<DictionariesUpdate> planDictionariesUpdate(const std::vector<DictionarySet>& sets,
                                                         const TableReading& tables,
                                                         const UpdateRequest& request);

/// The check of the dictionaries as one report, and what the coverage could not read.
struct DictionariesCheck
{
    doc::CheckReport report;
    std::vector<std::pair<std::string, std::string>> coverageFailures;
};

/// Checks the dictionaries, the tables without a page looked for in the folders of all of
/// them. Nothing when cancelled.
std::optional<DictionariesCheck> checkDictionaries(const std::vector<DictionarySet>& sets,
                                                   const TableReading& tables,
                                                   const CoverageScope& coverage);

/// Reads the table a page names through the engine, asking passwords through passwords, which
/// must outlive the reader.
doc::TableReader engineTableReader(data::PasswordKeeper& passwords);

} // namespace tabledoc::core

// Documenting many tables at once, as the window's Open and drops and the command line's
// document command do: tables named and folders walked in order, one result per table, with
// progress, cancel and every failure told through callbacks.
#pragma once

#include "Engine.h"
#include "Page.h"
#include "TablePage.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::data {
class TTable;
}

namespace tabledoc::core {

/// Why a folder named to be documented gave nothing, after "path: ".
inline constexpr std::string_view NoTableInFolder = "the folder holds no dBase or Paradox table";

/// A table, or a folder met in a walk, that could not be documented.
struct TableFailure
{
    std::string path;   ///< as named, or as the walk met it; its bytes unchanged
    std::string reason; ///< plain words to follow "path: ", the path itself not repeated
    data::Status status = data::Status::ReadFailed;
};

/// What a run tells as it goes; any of them may be empty.
struct DocumentCallbacks
{
    /// Before each table is read; false cancels the run.
    TableStarting starting;
    /// A table documented: its path as named or met, and its page.
    std::function<void(const std::string& path, const doc::Page& page)> documented;
    std::function<void(const TableFailure& failure)> failed;
    /// A folder named that holds no table; passedOverSubfolders: it has subfolders, which
    /// only a recursive run walks.
    std::function<void(const std::string& folder, bool passedOverSubfolders)> emptyFolder;
    /// A table the run met after it was cancelled, left unread.
    std::function<void(const std::string& path)> left;
};

/// One run over the tables and folders the user named. Tables are read through the caller's
/// table component (its passwords asked through the keeper set on it), one after another in
/// the order met; a page is handed on as soon as it is made, so nothing of a table is kept.
class DocumentRun
{
public:
    /// recursive: folders' subfolders are walked too. facts: whether each page carries what
    /// the engine knows of its file.
    DocumentRun(data::TTable& table, bool recursive, Facts facts, DocumentCallbacks callbacks);

    /// A folder is walked (documentFolder), anything else documented as a table.
    void document(const std::string& path);
    /// The file at path, named as a table: whatever it is, what stops it is a failure.
    void documentTable(const std::string& path);
    /// The dBase and Paradox tables in folder, in the byte order of their names, then those
    /// of its subfolders the same way when the run is recursive (files::walkTables), but for
    /// those the .tabledocignore files of folder and its subfolders leave out. A folder
    /// that cannot be read is a failure; a file the walk met that turns out to be a companion
    /// file, or no longer a regular file, is passed over.
    void documentFolder(const std::string& folder);

    /// The tables met so far, read or left.
    std::size_t met() const { return m_met; }
    /// The failures told so far.
    std::size_t failed() const { return m_failed; }
    bool cancelled() const { return m_cancelled; }

private:
    void read(const std::string& path, bool named);
    void fail(TableFailure failure);

    data::TTable& m_table;
    bool m_recursive;
    Facts m_facts;
    DocumentCallbacks m_callbacks;
    std::size_t m_met = 0;
    std::size_t m_read = 0;
    std::size_t m_failed = 0;
    bool m_cancelled = false;
};

/// How many tables a run over paths meets, without opening any: one for each path that is not
/// a folder, and those a walk of each folder finds.
std::size_t countTables(const std::vector<std::string>& paths, bool recursive);

} // namespace tabledoc::core

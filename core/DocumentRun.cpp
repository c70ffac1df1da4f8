/*
 * Turns paths into one result per table, told through callbacks. A named table goes straight to
 * read, while a folder is walked and each table found passes through the same read, so counting,
 * cancelling and failing work alike for both. The counters and the cancel flag belong to the whole
 * run and are not reset between calls, so a cancelled run reads nothing more. countTables makes
 * the same walk without opening a table, to give a total beforehand.
 */
#include "DocumentRun.h"

#include "FileStatus.h"
#include "OutputText.h"
#include "TTable.h"
#include "TableFolder.h"

#include <utility>

namespace tabledoc::core {

namespace {

// What a walk may meet under a table's name that is no table to document: a memo or index
// file, or a file that changed since the folder was listed.
bool passedOverInWalk(data::Status status)
{
    return status == data::Status::NotATable || status == data::Status::MemoFile ||
           status == data::Status::NotARegularFile;
}

} // namespace

DocumentRun::DocumentRun(data::TTable& table, bool recursive, Facts facts,
                         DocumentCallbacks callbacks)
    : m_table(table), m_recursive(recursive), m_facts(facts), m_callbacks(std::move(callbacks))
{
}

void DocumentRun::document(const std::string& path)
{
    if (system::isFolder(path))
        documentFolder(path);
    else
        documentTable(path);
}

void DocumentRun::documentTable(const std::string& path)
{
    read(path, true);
}

void DocumentRun::documentFolder(const std::string& folder)
{
    // The counters span the whole run, so emptiness is judged by their change: with 4 tables met
    // earlier, a folder that leaves m_met at 4 and adds no failure is reported empty.
    const std::size_t metBefore = m_met;
    const std::size_t failedBefore = m_failed;
    const auto failed = [this](const std::string& path, const std::string& reason) {
        fail(TableFailure{path, reason, data::Status::ReadFailed});
    };
    // What the folder's .tabledocignore files leave out, from the folder named downwards.
    files::IgnoreFiles ignore(folder, failed);
    const bool passedOver = files::walkTables(
        folder, m_recursive, [this](const std::string& table) { read(table, false); }, failed,
        &ignore);
    if (m_met == metBefore && m_failed == failedBefore && m_callbacks.emptyFolder)
        m_callbacks.emptyFolder(folder, passedOver);
}

void DocumentRun::read(const std::string& path, bool named)
{
    // Counted before anything can stop the read, so tables left after a cancel and files passed
    // over count as met too.
    ++m_met;
    // starting gets the number of tables read before this one, 2 for the third. Once it returns
    // false it is not asked again.
    if (!m_cancelled && m_callbacks.starting && !m_callbacks.starting(m_read, path))
        m_cancelled = true;
    if (m_cancelled) {
        if (m_callbacks.left)
            m_callbacks.left(path);
        return;
    }
    ++m_read;
    const Documented documented = documentTableFile(m_table, path, m_facts);
    if (documented.ok()) {
        // The page lives in the local result, so a callback that wants to keep it must copy it.
        if (m_callbacks.documented)
            m_callbacks.documented(path, *documented.page);
        return;
    }
    if (!named && passedOverInWalk(documented.status))
        return;
    fail(TableFailure{path, doc::reasonOf(documented.error, path), documented.status});
}

void DocumentRun::fail(TableFailure failure)
{
    ++m_failed;
    if (m_callbacks.failed)
        m_callbacks.failed(failure);
}

std::size_t countTables(const std::vector<std::string>& paths, bool recursive)
{
    std::size_t total = 0;
    for (const std::string& path : paths) {
        if (system::isFolder(path)) {
            // No failure callback is given here or to the walk, so counting stays silent about
            // unreadable folders.
            files::IgnoreFiles ignore(path);
            files::walkTables(
                path, recursive, [&total](const std::string&) { ++total; }, {}, &ignore);
        } else
            ++total;
    }
    return total;
}

} // namespace tabledoc::core

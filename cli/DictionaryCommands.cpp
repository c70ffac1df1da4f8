// tabledoc update and tabledoc check: a saved dictionary rebuilt from its tables without losing
// a word, and checked against them, as a script or a CI job runs it.
#include "Commands.h"
#include "DictionaryFile.h"
#include "DictionaryTables.h"
#include "FileOutput.h"
#include "OutputText.h"
#include "SafeSave.h"
#include "TTable.h"
#include "Utf8.h"

#include <memory>

namespace tabledoc::cli {

namespace {

constexpr OptionSpec UpdateOptions[] = {
    {"dry-run", 0, "", "show what would change, and change nothing"},
    {"drop-removed", 0, "",
     "update even where that drops the description of a\n"
     "field the table no longer has"},
    PasswordFileOption,
    HelpOption,
};

constexpr std::string_view UpdateDetails =
    "Reads every page of DICTIONARY again from its table, and rebuilds each page\n"
    "whose table changed from the table's fields in their current order, carrying\n"
    "over the Alias and Description cells and each field's description, matched by\n"
    "field name (exactly, else ignoring letter case where that is unique). Pages\n"
    "whose table cannot be read, text outside the pages, and pages that match their\n"
    "table stay byte for byte; an up-to-date DICTIONARY is not written at all. A\n"
    "page's table is read at the path the page shows; a relative path is taken from\n"
    "the current folder.\n"
    "\n"
    "What changes goes to standard output: per table the fields added, removed and\n"
    "changed, each removed description in full. The update refuses to drop one\n"
    "unless --drop-removed is given: it changes nothing then. DICTIONARY is\n"
    "replaced in one step once the new text is complete, and only once what changes\n"
    "was written to standard output in full.\n"
    "\n"
    "Text that starts as a page but cannot be read as one is named with the line it\n"
    "starts on and what is wrong where, and stays as it is. Pages whose line ends\n"
    "are LF, whose tags are in capitals or whose lines are indented otherwise are\n"
    "read; bytes that are not UTF-8 are read as Windows-1252 and named by line.\n";

constexpr std::string_view UpdateExitStatus =
    "Exit status:\n"
    " 0  if DICTIONARY is updated, or was up to date,\n"
    " 1  if it would drop a removed field's description (nothing is changed), or if a\n"
    "    table could not be read or text that starts as a page is not one (that page\n"
    "    stays as it is, the others are updated),\n"
    " 2  if the arguments are wrong, or DICTIONARY cannot be read or written.\n";

constexpr OptionSpec CheckOptions[] = {
    {"require-descriptions", 0, "",
     "also fail while an Alias, Description or field\n"
     "description cell is empty"},
    {"format", 0, "FORMAT", "text (the default) or json"},
    PasswordFileOption,
    HelpOption,
};

constexpr std::string_view CheckDetails =
    "Reads the table of every page of DICTIONARY and tells, per table, whether its\n"
    "page matches it (fields added, removed, changed; the table missing) and how\n"
    "many of its fields are described. Changes nothing. A page's table is read at\n"
    "the path the page shows; a relative path is taken from the current folder.\n"
    "A field counts as described when its cell holds text a reader sees, not only\n"
    "tags, comments or white space such as &nbsp;. Text that starts as a page but\n"
    "cannot be read as one is named with its line and fails the check.\n";

constexpr std::string_view CheckExitStatus =
    "Exit status:\n"
    " 0  if every page matches its table (and, with --require-descriptions, no\n"
    "    cell is empty),\n"
    " 1  if a page does not, or its table is missing, or text that starts as a\n"
    "    page is not one (or, with --require-descriptions, a cell is empty),\n"
    " 2  if the arguments are wrong, or DICTIONARY cannot be read or holds no page.\n";

// Reads the one DICTIONARY operand; reports and returns nothing when it cannot be read.
std::unique_ptr<core::DictionaryFile> readNamed(Invocation& invocation,
                                                const ParsedArguments& arguments)
{
    if (arguments.operands.empty())
        throw UsageError("no DICTIONARY given: name the HTML file of the dictionary");
    if (arguments.operands.size() > 1)
        throw UsageError("one DICTIONARY at a time: '" + shownOnTerminal(arguments.operands[1]) +
                         "' is one too many");
    const std::string& path = arguments.operands[0];
    std::unique_ptr<core::DictionaryFile> named;
    try {
        named = std::make_unique<core::DictionaryFile>(core::readDictionaryFile(path));
    } catch (const core::DictionaryFileError& error) {
        invocation.reporter.error(path, error.what());
        return nullptr;
    }
    // Pages it cannot read are reported by the command, with where and why.
    if (named->dictionary.pageCount() == 0 && named->dictionary.brokenPages == 0) {
        invocation.reporter.error(path, "holds no page of a table that tabledoc can read");
        return nullptr;
    }
    return named;
}

// The pages' tables read through the engine with the password file's passwords, the progress
// line stepped for every page.
class ReadingTables
{
public:
    ReadingTables(Invocation& invocation, const ParsedArguments& arguments,
                  const doc::Dictionary& dictionary)
        : m_passwords(passwordsOf(invocation, arguments)),
          m_keeper(m_passwords ? m_passwords->asker() : data::PasswordKeeper::Ask{}),
          m_reporter(invocation.reporter)
    {
        m_table.setPasswords(&m_keeper);
        if (invocation.console.errIsTerminal) {
            m_progress = std::make_unique<Progress>(invocation.err, invocation.console.width,
                                                    invocation.console.progressDelay);
            m_progress->setTotal(dictionary.pageCount());
            m_reporter.setProgress(m_progress.get());
        }
    }
    ~ReadingTables() { m_reporter.setProgress(nullptr); }
    ReadingTables(const ReadingTables&) = delete;
    ReadingTables& operator=(const ReadingTables&) = delete;

    core::TableReading tables()
    {
        core::TableReading tables{m_table};
        if (m_progress)
            tables.starting = [this](std::size_t done, const std::string& path) {
                m_progress->step(done + 1, path);
                return true;
            };
        return tables;
    }
    void done()
    {
        if (m_progress)
            m_progress->clear();
    }

private:
    std::optional<PasswordList> m_passwords;
    data::PasswordKeeper m_keeper;
    data::TTable m_table;
    Reporter& m_reporter;
    std::unique_ptr<Progress> m_progress;
};

// Every page that could not be updated, named on standard error; whether there was one.
bool reportUnreadable(Invocation& invocation, const std::string& path, const doc::UpdatePlan& plan)
{
    bool unreadable = false;
    for (const doc::PageUpdate& page : plan.pages) {
        if (page.state == doc::PageUpdate::State::Unreadable) {
            invocation.reporter.error(page.path, doc::reasonOf(page.error, page.path));
            unreadable = true;
        }
    }
    for (const doc::TextNote& note : plan.notes) {
        if (note.brokenPage())
            invocation.reporter.error(path, "line " + std::to_string(note.line) + ": " + note.note);
    }
    return unreadable || plan.brokenPages != 0;
}

// Puts the updated text in place; false when that could not be done, which is reported.
bool saveUpdate(Invocation& invocation, const core::DictionaryFile& named,
                const doc::UpdatePlan& plan)
{
    try {
        if (core::saveDictionary(named, plan.text) == core::Saved::Written)
            return true;
        invocation.reporter.error(named.path,
                                  "changed while it was being updated; nothing was written");
    } catch (const files::FileError& error) {
        invocation.reporter.error(named.path, reasonOfFileError(error.what(), named.path));
    }
    return false;
}

int runUpdate(Invocation& invocation, const ParsedArguments& arguments)
{
    const std::unique_ptr<core::DictionaryFile> named = readNamed(invocation, arguments);
    if (!named)
        return ExitTrouble;
    ReadingTables reading(invocation, arguments, named->dictionary);
    const doc::UpdatePlan plan = *core::planDictionaryUpdate(named->dictionary, reading.tables());
    reading.done();

    // The summary is the only place a dropped description is shown: no summary, no update.
    invocation.out << doc::updateSummary(plan) << std::flush;
    const bool summaryShown = invocation.out.good();
    const bool unreadable = reportUnreadable(invocation, named->path, plan);
    if (const std::size_t dropped = plan.droppedDescriptions();
        dropped != 0 && !arguments.has("drop-removed")) {
        invocation.reporter.error(named->path,
                                  "the update would drop " + std::to_string(dropped) +
                                      (dropped == 1 ? " description" : " descriptions") +
                                      " of removed fields, shown above; nothing was changed "
                                      "(--drop-removed drops them)");
        return ExitSomeFailed;
    }
    if (arguments.has("dry-run") || !plan.changes())
        return unreadable ? ExitSomeFailed : ExitDocumented;
    if (!summaryShown) {
        invocation.reporter.error(named->path,
                                  "not updated: what the update changes could not be written to "
                                  "standard output");
        return ExitTrouble;
    }
    if (!saveUpdate(invocation, *named, plan))
        return ExitTrouble;
    return unreadable ? ExitSomeFailed : ExitDocumented;
}

int runCheck(Invocation& invocation, const ParsedArguments& arguments)
{
    bool json = false;
    if (const std::string* format = arguments.value("format")) {
        if (*format == "json")
            json = true;
        else if (*format != "text")
            throw UsageError("unknown format '" + shownOnTerminal(*format) +
                             "'; the formats are text and json");
    }
    const std::unique_ptr<core::DictionaryFile> named = readNamed(invocation, arguments);
    if (!named)
        return ExitTrouble;
    ReadingTables reading(invocation, arguments, named->dictionary);
    const doc::CheckReport report =
        *core::checkDictionaryTables(named->dictionary, reading.tables());
    reading.done();

    invocation.out << (json ? doc::checkJson(report) : doc::checkSummary(report)) << std::flush;
    const bool failed =
        !report.matches() || (arguments.has("require-descriptions") && !report.complete());
    return failed ? ExitSomeFailed : ExitDocumented;
}

} // namespace

const Subcommand UpdateCommand{
    "update",         "DICTIONARY",  "rebuild a dictionary from its tables, keeping every word",
    UpdateDetails,    UpdateOptions, runUpdate,
    UpdateExitStatus,
};

const Subcommand CheckCommand{
    "check",         "DICTIONARY", "tell whether a dictionary matches its tables and is filled in",
    CheckDetails,    CheckOptions, runCheck,
    CheckExitStatus,
};

} // namespace tabledoc::cli

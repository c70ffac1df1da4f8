// tabledoc update and tabledoc check: a saved dictionary rebuilt from its tables without losing
// a word, and checked against them, as a script or a CI job runs it.
#include "Commands.h"
#include "DictionaryCheck.h"
#include "DictionaryFile.h"
#include "DictionarySource.h"
#include "DictionaryTables.h"
#include "DictionaryUpdate.h"
#include "FileOutput.h"
#include "FileStatus.h"
#include "OutputText.h"
#include "Paths.h"
#include "Replaceable.h"
#include "SafeSave.h"
#include "TTable.h"
#include "Utf8.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tabledoc::cli {

namespace {

// Shared by update and check; coverageOf reads it for both.
constexpr OptionSpec RecursiveOption{"recursive", 'r', "",
                                     "look for tables without a page in the subfolders\n"
                                     "of each PATH too"};

// runUpdate and coverageOf ask for these options by their long names as plain text. A name changed
// only here would leave its option accepted but without effect.
constexpr OptionSpec UpdateOptions[] = {
    {"dry-run", 0, "", "show what would change, and change nothing"},
    {"drop-removed", 0, "",
     "update even where that drops the description of a\n"
     "field the table no longer has"},
    {"drop-missing", 0, "",
     "take out the pages of tables that are gone, showing\n"
     "every description they held"},
    {"rename", 0, "TABLE:OLD=NEW",
     "carry the description of field OLD over to NEW\n"
     "in the page of TABLE (its file name, or its path\n"
     "as the page shows it); may be given more than once"},
    {"import-descriptions", 0, "",
     "fill the Alias, Description and field description\n"
     "cells that are still empty from the descriptions\n"
     "the tables' own files keep"},
    MapOption,
    RecursiveOption,
    PasswordFileOption,
    HelpOption,
};

// Shown by subcommandHelp between the options and the exit status. It ends with its own line
// break, since only the blank line after it is added there. The paragraphs on where tables are
// read and on what DICTIONARY may be also stand word for word in CheckDetails; change both
// together.
constexpr std::string_view UpdateDetails =
    "Reads every page of DICTIONARY again from its table, and rebuilds each page\n"
    "whose table changed from the table's fields in their current order, carrying\n"
    "over the Alias and Description cells and each field's description, matched by\n"
    "field name (exactly, else ignoring letter case where that is unique), or by\n"
    "--rename. Pages whose table cannot be read, text outside the pages, and pages\n"
    "that match their table stay byte for byte; an up-to-date DICTIONARY is not\n"
    "written at all. A table without a page gets one, after the last page of its\n"
    "folder; a missing table whose file name and fields turn up once among them is\n"
    "followed there, every description kept. A split folder gets a page file for\n"
    "each new table and its index rebuilt.\n"
    "\n"
    "What changes goes to standard output: per table the fields added, removed and\n"
    "changed, each removed description in full, with the --rename to give where a\n"
    "new field stands in a removed one's place. The update refuses to drop one\n"
    "unless --drop-removed is given: it changes nothing then. DICTIONARY is\n"
    "replaced in one step once the new text is complete, and only once what changes\n"
    "was written to standard output in full.\n"
    "\n"
    "With --import-descriptions, cells that are still empty are filled from what the\n"
    "tables' own files describe: a Visual FoxPro database container's table comment\n"
    "(Description), the table's name in it where that is not its file's (Alias), a\n"
    "field's comment, else its caption, and a dBase 7 field's status message (field\n"
    "descriptions). A cell with a word in it is never changed; each cell filled is\n"
    "listed in what changes.\n"
    "\n"
    "Text that starts as a page but cannot be read as one is named with the line it\n"
    "starts on and what is wrong where, and stays as it is. Pages whose line ends\n"
    "are LF, whose tags are in capitals or whose lines are indented otherwise are\n"
    "read; bytes that are not UTF-8 are read as Windows-1252 and named by line.\n"
    "\n"
    "A page's table is read at the path the page shows: a relative path is taken\n"
    "from the folder of the dictionary's file, else (as older dictionaries meant it)\n"
    "from the current folder, and the summary says so; --map rewrites a path of\n"
    "another machine first, and a mapped name that does not exist is looked for in\n"
    "other letter cases. Tables without a page are looked for in every folder that\n"
    "holds a table of a page and in each PATH (with -r its subfolders too), passing\n"
    "over what a .tabledocignore leaves out.\n"
    "\n"
    "DICTIONARY is an HTML file, or a folder that --split wrote; more than one may be\n"
    "given. After the first, a file or a folder with an index.html is a dictionary\n"
    "too, any other folder a PATH.\n";

// Shown in place of the common paragraph. The order of the tests in runUpdate decides which status
// wins, so the two have to be changed together.
constexpr std::string_view UpdateExitStatus =
    "Exit status:\n"
    " 0  if DICTIONARY is updated, or was up to date,\n"
    " 1  if it would drop a removed field's description (nothing is changed), or if a\n"
    "    table could not be read or is missing, or text that starts as a page is not\n"
    "    one (that page stays as it is, the others are updated),\n"
    " 2  if the arguments are wrong (a --rename that pairs nothing: nothing is\n"
    "    changed), or DICTIONARY cannot be read or written.\n";

// The value of --format is not checked by this table but by runCheck, before any dictionary is
// read.
constexpr OptionSpec CheckOptions[] = {
    {"require-descriptions", 0, "",
     "also fail while an Alias, Description or field\n"
     "description cell is empty"},
    {"format", 0, "FORMAT", "text (the default) or json"},
    MapOption,
    RecursiveOption,
    PasswordFileOption,
    HelpOption,
};

// Text for --help, built like UpdateDetails and sharing its last two paragraphs.
constexpr std::string_view CheckDetails =
    "Reads the table of every page of DICTIONARY and tells, per table, whether its\n"
    "page matches it (fields added, removed, changed; the table missing) and how\n"
    "many of its fields are described; then each table without a page, as 'no page:\n"
    "PATH'. Changes nothing. A field counts as described when its cell holds text a\n"
    "reader sees, not only tags, comments or white space such as &nbsp;. Text that\n"
    "starts as a page but cannot be read as one is named with its line and fails the\n"
    "check. A relation a page's table declares (Paradox referential integrity or a\n"
    "table lookup, a Visual FoxPro persistent relation) whose parent table has no\n"
    "page in DICTIONARY is named under the page.\n"
    "\n"
    "A page's table is read at the path the page shows: a relative path is taken\n"
    "from the folder of the dictionary's file, else (as older dictionaries meant it)\n"
    "from the current folder, and the summary says so; --map rewrites a path of\n"
    "another machine first, and a mapped name that does not exist is looked for in\n"
    "other letter cases. Tables without a page are looked for in every folder that\n"
    "holds a table of a page and in each PATH (with -r its subfolders too), passing\n"
    "over what a .tabledocignore leaves out.\n"
    "\n"
    "DICTIONARY is an HTML file, or a folder that --split wrote; more than one may be\n"
    "given. After the first, a file or a folder with an index.html is a dictionary\n"
    "too, any other folder a PATH.\n";

// Shown in place of the common paragraph; runCheck's last test is what it describes.
constexpr std::string_view CheckExitStatus =
    "Exit status:\n"
    " 0  if every page matches its table and every table has a page (and, with\n"
    "    --require-descriptions, no cell is empty),\n"
    " 1  if a page does not, or its table is missing, or a table has no page, or\n"
    "    text that starts as a page is not one (or, with --require-descriptions, a\n"
    "    cell is empty),\n"
    " 2  if the arguments are wrong, or DICTIONARY cannot be read or holds no page.\n";

// The dictionaries and the folders named; reports and returns nothing when one cannot be read.
struct Named
{
    // In the order of the operands, and not empty once readNamed has succeeded, because the first
    // operand is always read as a dictionary. The update's plans and indexes are matched to it by
    // position.
    std::vector<core::DictionarySet> sets;
    // Operands that are only places to look for tables without a page.
    std::vector<std::string> folders;
};

// Tells a split dictionary from a plain folder of tables: index.html has to exist in it and must
// not be a folder itself.
bool namesSplitFolder(const std::string& path)
{
    return system::isFolder(path) && !system::isFolder(system::joinPath(path, "index.html")) &&
           system::identityOf(system::joinPath(path, "index.html")).has_value();
}

// Sorts the operands into dictionaries and folders. For "dict.html data", where data has no
// index.html, dict.html becomes a set and data a folder. The first failure is reported and ends
// the reading, so the caller gets either everything or nothing and has only to return a status.
std::optional<Named> readNamed(Invocation& invocation, const ParsedArguments& arguments)
{
    if (arguments.operands.empty())
        throw UsageError("no DICTIONARY given: name the HTML file of the dictionary, or the "
                         "folder that --split wrote");
    Named named;
    for (std::size_t i = 0; i < arguments.operands.size(); ++i) {
        const std::string& path = arguments.operands[i];
        // The first operand is never taken for a plain folder: a folder given there without an
        // index goes to the reader as a dictionary.
        if (i > 0 && system::isFolder(path) && !namesSplitFolder(path)) {
            named.folders.push_back(path);
            continue;
        }
        try {
            named.sets.push_back(core::readDictionarySet(path));
        } catch (const core::DictionaryFileError& error) {
            // Only the reader's own failure is reported under the path; others go on to
            // runCommand.
            invocation.reporter.error(path, error.what());
            return std::nullopt;
        }
        // Pages it cannot read are reported by the command, with where and why.
        const core::DictionarySet& set = named.sets.back();
        // A broken page counts as well. A dictionary whose pages are all broken is still let
        // through, so that the command can name each of them with its line.
        bool anything = false;
        for (const core::DictionaryFile& file : set.files)
            anything =
                anything || file.dictionary.pageCount() != 0 || file.dictionary.brokenPages != 0;
        if (!anything) {
            invocation.reporter.error(path, "holds no page of a table that tabledoc can read");
            return std::nullopt;
        }
        // A file named twice would be counted twice and written twice, the second time over
        // the first.
        for (const core::DictionaryFile& file : set.files)
            for (const core::DictionarySet& earlier : named.sets)
                for (const core::DictionaryFile& other : earlier.files)
                    if (&other != &file && other.identity.sameFile(file.identity)) {
                        // The set just read is among those compared, so two page files of one
                        // split folder that are the same file are found too; comparing addresses
                        // keeps a file from being held against itself. Identity is compared, not
                        // the path, which also finds one file under two names.
                        invocation.reporter.error(file.path, "the same file as " + other.path +
                                                                 ", named twice; name each "
                                                                 "dictionary once");
                        return std::nullopt;
                    }
    }
    return named;
}

// The pages' tables read through the engine with the password file's passwords, the progress
// line stepped for every page.
class ReadingTables
{
public:
    // Reads the password file and the --map rules before any table is opened, so a mistake in
    // either ends the run as a usage error with nothing read.
    ReadingTables(Invocation& invocation, const ParsedArguments& arguments, const Named& named)
        : m_passwords(passwordsOf(invocation, arguments)),
          m_keeper(m_passwords ? m_passwords->asker() : data::PasswordKeeper::Ask{}),
          m_map(mapRulesOf(arguments)), m_reporter(invocation.reporter)
    {
        // The table is given the address of a member, which is one reason why this object cannot
        // be copied.
        m_table.setPasswords(&m_keeper);
        // Without a terminal on standard error m_progress stays null and no progress is set up, so
        // a log gets none.
        if (invocation.console.errIsTerminal) {
            m_progress = std::make_unique<Progress>(invocation.err, invocation.console.width,
                                                    invocation.console.progressDelay);
            // Counted over the files of all sets: a single line runs through the whole command.
            std::size_t pages = 0;
            for (const core::DictionarySet& set : named.sets)
                for (const core::DictionaryFile& file : set.files)
                    pages += file.dictionary.pageCount();
            m_progress->setTotal(pages);
            m_reporter.setProgress(m_progress.get());
        }
    }
    // The reporter belongs to the invocation and outlives this object. It has to let go of the
    // progress line here, while m_progress still exists.
    ~ReadingTables() { m_reporter.setProgress(nullptr); }
    ReadingTables(const ReadingTables&) = delete;
    ReadingTables& operator=(const ReadingTables&) = delete;

    // The callback keeps a pointer to this object, so the result may be used only while the object
    // lives.
    core::TableReading tables()
    {
        core::TableReading tables{m_table};
        tables.map = m_map;
        if (m_progress)
            tables.starting = [this](std::size_t done, const std::string& path) {
                // done counts the pages finished before this one: it is 0 for the first page,
                // which is shown as 1.
                m_progress->step(done + 1, path);
                return true;
            };
        return tables;
    }
    // Takes the progress line off the terminal. To be called once the tables are read and before
    // the summary is written, or the two would share a line where both go to the terminal.
    void done()
    {
        if (m_progress)
            m_progress->clear();
    }

private:
    // The order of these members matters. They are made from top to bottom, and the keeper's
    // constructor already asks whether there are passwords.
    std::optional<PasswordList> m_passwords;
    // Stands before m_table, which is given its address, so that the table is destroyed first.
    data::PasswordKeeper m_keeper;
    core::PathMapRules m_map;
    data::TTable m_table;
    Reporter& m_reporter;
    // Null when standard error is not a terminal.
    std::unique_ptr<Progress> m_progress;
};

// What both commands pass on about where to look for tables without a page: the plain folders
// among the operands, and whether their subfolders count.
core::CoverageScope coverageOf(const ParsedArguments& arguments, const Named& named)
{
    core::CoverageScope coverage;
    coverage.folders = named.folders;
    coverage.recursive = arguments.has("recursive");
    return coverage;
}

// What the coverage could not look at, named on standard error; whether there was any.
bool reportCoverage(Invocation& invocation,
                    const std::vector<std::pair<std::string, std::string>>& failures)
{
    for (const auto& [path, reason] : failures)
        invocation.reporter.error(path, reason);
    // The callers turn this into exit status 1: a folder that could not be looked at leaves the
    // answer incomplete.
    return !failures.empty();
}

// Every page that could not be updated, named on standard error; whether there was one.
bool reportUnreadable(Invocation& invocation, const doc::UpdatePlan& plan, const std::string& file)
{
    // Three things are gathered: pages whose table could not be read, tables without a page that
    // could not be read either, and text that starts as a page but is none.
    bool unreadable = false;
    for (const doc::PageUpdate& page : plan.pages) {
        if (page.state == doc::PageUpdate::State::Unreadable) {
            invocation.reporter.error(page.path, doc::reasonOf(page.error, page.path));
            unreadable = true;
        }
    }
    for (const doc::UncoveredTable& table : plan.unreadableUncovered) {
        invocation.reporter.error(table.path, doc::reasonOf(table.read.error, table.path));
        unreadable = true;
    }
    for (const doc::TextNote& note : plan.notes) {
        // Such text has no table path to go by, so it is named by the dictionary's file and the
        // line. Other notes are passed over here and do not affect the result.
        if (note.brokenPage())
            invocation.reporter.error(file, "line " + std::to_string(note.line) + ": " + note.note);
    }
    // Broken pages count by the plan's own number, whether or not a note was printed for them.
    return unreadable || plan.brokenPages != 0;
}

// Puts the updated text in place; false when that could not be done, which is reported.
bool saveUpdate(Invocation& invocation, const core::DictionaryFile& named,
                const doc::UpdatePlan& plan, bool inSplitFolder)
{
    try {
        // A page file whose one page went is no page file any more.
        if (plan.text.empty() && plan.count(doc::PageUpdate::State::Dropped) != 0) {
            // Only the file that was read may be removed. If another has taken its name since
            // then, it stays and the update of this file fails.
            if (system::identityOf(named.path) != named.identity) {
                invocation.reporter.error(named.path,
                                          "changed while it was being updated; nothing was "
                                          "written");
                return false;
            }
            if (::unlink(named.path.c_str()) != 0) {
                invocation.reporter.error(named.path,
                                          "cannot be removed: " + system::errnoText(errno));
                return false;
            }
            // With the file gone there is no text to save, so the rest is skipped. An empty text
            // without a dropped page does not come here; it is saved like any other.
            return true;
        }
        // A page file of a split folder is written inside it by name: a link may lead out.
        struct stat st
        {
        };
        // lstat looks at the link itself, where stat would look at the file behind it. A
        // dictionary named directly by the user is not held to this rule.
        if (inSplitFolder && ::lstat(named.path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            invocation.reporter.error(named.path, "is a symbolic link; a page file of a split "
                                                  "folder is not written through one, nothing "
                                                  "was written there");
            return false;
        }
        // Any result other than Written falls through to the message that the file was changed in
        // the meantime.
        if (core::saveDictionary(named, plan.text) == core::Saved::Written)
            return true;
        invocation.reporter.error(named.path,
                                  "changed while it was being updated; nothing was written");
    } catch (const files::FileError& error) {
        invocation.reporter.error(named.path, reasonOfFileError(error.what(), named.path));
    }
    return false;
}

// Writes a new page file or an index of a split folder, inside it by name, never through a
// link; false when that could not be done, which is reported.
bool writeIntoSplit(Invocation& invocation, const std::string& folder, const std::string& name,
                    const std::string& text, bool newFile)
{
    // Used only for messages. The writing itself goes folder by folder from the split folder, as
    // the name says.
    const std::string path = system::joinPath(folder, name);
    try {
        files::OutputFolder at(folder);
        std::unique_ptr<files::OutputFolder> sub;
        std::size_t start = 0;
        // Opens each folder named before the last slash, starting from the split folder. For
        // "pages/a.html" the slash is at 5: "pages" is opened, start becomes 6 and "a.html" is
        // left as the file. A name without a slash stays in the split folder itself.
        for (std::size_t slash = name.find('/'); slash != std::string::npos;
             slash = name.find('/', start)) {
            // The new folder is opened from the old one before it takes its place, so a name may
            // go down several levels.
            sub = (sub ? *sub : at).subfolder(name.substr(start, slash - start));
            start = slash + 1;
        }
        const files::OutputFolder& into = sub ? *sub : at;
        const std::string file = name.substr(start);
        // A new page file takes no name that is in use; the index is tabledoc's own.
        const files::FolderEntry entry = into.look(file, core::MaxDictionaryBytes);
        // Whatever has the name, be it a file, a folder or a link, is left as it is, and the new
        // page is not written.
        if (newFile && entry.kind != files::FolderEntry::Kind::Missing) {
            invocation.reporter.error(path, "is in the way of a new page; nothing was written "
                                            "there");
            return false;
        }
        // An index may be missing, or be a regular file whose content shows that tabledoc wrote
        // it. Anything else may be somebody's own work and is kept.
        if (!newFile && entry.kind != files::FolderEntry::Kind::Missing &&
            !(entry.kind == files::FolderEntry::Kind::RegularFile &&
              isTabledocOutput(entry.bytes))) {
            invocation.reporter.error(path, "is not an index that tabledoc wrote; it is not "
                                            "replaced");
            return false;
        }
        FileOutput output(into, file);
        output.stream() << text;
        // Success is returned only after this; a failure up to here ends in one of the handlers
        // below.
        output.commit();
        return true;
    } catch (const files::FileError& error) {
        invocation.reporter.error(path, reasonOfFileError(error.what(), path));
    } catch (const OutputError& error) {
        invocation.reporter.error(path, error.what());
    }
    return false;
}

// Plans the whole update before it touches a file: the summary is shown first, then come the
// reasons to change nothing, and only then are files written. The order of those tests is part of
// the behaviour, since each ends the run with its own status.
int runUpdate(Invocation& invocation, const ParsedArguments& arguments)
{
    core::UpdateRequest request;
    // --rename may be given more than once, so all parsed options are gone through instead of
    // asking for one value. A malformed one ends the run before any dictionary is read.
    for (const ParsedOption& option : arguments.options) {
        if (option.definition->longName != "rename")
            continue;
        std::optional<doc::FieldRename> rename = doc::fieldRenameOf(option.value);
        if (!rename)
            throw UsageError("--rename takes TABLE:OLD=NEW, not '" + shownOnTerminal(option.value) +
                             "'");
        request.renames.push_back(std::move(*rename));
    }
    request.dropMissing = arguments.has("drop-missing");
    const std::optional<Named> named = readNamed(invocation, arguments);
    if (!named)
        return ExitTrouble;
    request.coverage = coverageOf(arguments, *named);
    request.importDescriptions = arguments.has("import-descriptions")
                                     ? core::ImportDescriptions::Yes
                                     : core::ImportDescriptions::No;
    ReadingTables reading(invocation, arguments, *named);
    // Reads the tables and works out the new texts in memory; the writing is done further down, by
    // saveUpdate and writeIntoSplit.
    const core::DictionariesUpdate update =
        *core::planDictionariesUpdate(named->sets, reading.tables(), request);
    reading.done();
    const std::vector<const doc::UpdatePlan*> plans = update.allPlans();

    // The summary is the only place a dropped description is shown: no summary, no update.
    invocation.out << doc::updateSummary(plans) << std::flush;
    // Noted at once but acted on only before writing. A run that has nothing to write goes on, and
    // runProcess still turns the lost output into trouble.
    const bool summaryShown = invocation.out.good();
    bool unreadable = reportCoverage(invocation, update.coverageFailures);
    std::size_t dropped = 0;
    for (std::size_t s = 0; s < named->sets.size(); ++s)
        for (std::size_t f = 0; f < named->sets[s].files.size(); ++f) {
            const doc::UpdatePlan& plan = update.plans[s][f];
            // The call stands on the left of the "or" so that it is made for every file. The other
            // way round, the first unreadable page would silence the reports for later files.
            unreadable =
                reportUnreadable(invocation, plan, named->sets[s].files[f].path) || unreadable;
            // Added up over all files, because the refusal below is for the run as a whole: one
            // file that would lose a description holds back the others too.
            dropped += plan.droppedDescriptions();
        }
    for (const core::NewPageFile& file : update.newFiles)
        unreadable = reportUnreadable(invocation, file.plan, file.plan.file) || unreadable;
    // Messages about the whole run are given under the first dictionary's path.
    const std::string& first = named->sets.front().path;
    // A rename that pairs nothing was meant for something: nothing is changed.
    for (const doc::FieldRename& rename : plans.front()->unusedRenames)
        if (std::all_of(plans.begin(), plans.end(), [&](const doc::UpdatePlan* plan) {
                // A rename is refused only if every plan lists it as unused. With two files and a
                // rename that fits the second, the first plan lists it and the second does not, so
                // it passes. Going through the first plan's list is enough, since a rename unused
                // everywhere is in that one too.
                return std::find(plan->unusedRenames.begin(), plan->unusedRenames.end(), rename) !=
                       plan->unusedRenames.end();
            })) {
            invocation.reporter.error(first, "a --rename pairs nothing, shown above; nothing "
                                             "was changed");
            return ExitTrouble;
        }
    // Stands before the test for --dry-run, so a dry run of such an update ends with the same
    // status as the real one.
    if (dropped != 0 && !arguments.has("drop-removed")) {
        invocation.reporter.error(first, "the update would drop " + std::to_string(dropped) +
                                             (dropped == 1 ? " description" : " descriptions") +
                                             " of removed fields, shown above; nothing was "
                                             "changed (--drop-removed drops them)");
        return ExitSomeFailed;
    }
    // The ordinary end of a run that writes nothing, either because it was asked not to or because
    // nothing differs. Tables that could not be read still show in the status.
    if (arguments.has("dry-run") || !update.changes())
        return unreadable ? ExitSomeFailed : ExitDocumented;
    if (!summaryShown) {
        invocation.reporter.error(first, "not updated: what the update changes could not be "
                                         "written to standard output");
        return ExitTrouble;
    }
    // Each file is tried even after another has failed: the call stands before "&& written", so it
    // is made in any case. Files written before a failure stay written, and one failure is enough
    // for the final status.
    bool written = true;
    for (std::size_t s = 0; s < named->sets.size(); ++s)
        for (std::size_t f = 0; f < named->sets[s].files.size(); ++f)
            if (update.plans[s][f].changes())
                written = saveUpdate(invocation, named->sets[s].files[f], update.plans[s][f],
                                     named->sets[s].folder) &&
                          written;
    // These go into the split folder of the set they belong to, found by its position among the
    // operands.
    for (const core::NewPageFile& file : update.newFiles)
        written = writeIntoSplit(invocation, named->sets[file.set].path, file.name, file.plan.text,
                                 true) &&
                  written;
    // The indexes come last, after the page files they belong to. A run that gets this far writes
    // one for each split folder named, whether or not that folder's own pages changed.
    for (std::size_t s = 0; s < named->sets.size(); ++s)
        if (named->sets[s].folder)
            written = writeIntoSplit(invocation, named->sets[s].path, core::SplitIndexName,
                                     update.indexes[s], false) &&
                      written;
    // A file that could not be written outranks a table that could not be read.
    if (!written)
        return ExitTrouble;
    return unreadable ? ExitSomeFailed : ExitDocumented;
}

int runCheck(Invocation& invocation, const ParsedArguments& arguments)
{
    // The format is settled first, so a mistyped one is told at once and not after all tables have
    // been read.
    bool json = false;
    if (const std::string* format = arguments.value("format")) {
        if (*format == "json")
            json = true;
        else if (*format != "text")
            throw UsageError("unknown format '" + shownOnTerminal(*format) +
                             "'; the formats are text and json");
    }
    const std::optional<Named> named = readNamed(invocation, arguments);
    if (!named)
        return ExitTrouble;
    ReadingTables reading(invocation, arguments, *named);
    const core::DictionariesCheck check =
        *core::checkDictionaries(named->sets, reading.tables(), coverageOf(arguments, *named));
    reading.done();

    // The report is written in full whatever the result. What could not be looked at goes to
    // standard error, which keeps JSON on standard output readable by a program.
    invocation.out << (json ? doc::checkJson(check.report) : doc::checkSummary(check.report))
                   << std::flush;
    const bool incomplete = reportCoverage(invocation, check.coverageFailures);
    // A mismatch or a place that could not be looked at always fails the check. Empty description
    // cells fail it only with --require-descriptions: a dictionary that matches its tables but has
    // one empty cell gives success without the option and failure with it.
    const bool failed = !check.report.matches() || incomplete ||
                        (arguments.has("require-descriptions") && !check.report.complete());
    return failed ? ExitSomeFailed : ExitDocumented;
}

} // namespace

// The values follow the order of Subcommand's members. The option table is only viewed, not
// copied, so it must last as long as the program. The extern declaration in Commands.h is what
// lets CommandLine.cpp reach this constant, since a const object would otherwise be private to its
// own source file.
const Subcommand UpdateCommand{
    "update",
    "DICTIONARY... [PATH...]",
    "rebuild a dictionary from its tables, keeping every word",
    UpdateDetails,
    UpdateOptions,
    runUpdate,
    UpdateExitStatus,
};

// Runs through runCheck, which has no step that writes to a dictionary. The summary has no capital
// and no full stop, because subcommandHelp adds both.
const Subcommand CheckCommand{
    "check",
    "DICTIONARY... [PATH...]",
    "tell whether a dictionary matches its tables and is filled in",
    CheckDetails,
    CheckOptions,
    runCheck,
    CheckExitStatus,
};

} // namespace tabledoc::cli

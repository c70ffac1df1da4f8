// tabledoc document: the pages of tables and of folders of tables, in one output or split
// into a folder with an index.
#include "Ascii.h"
#include "Commands.h"
#include "CompanionCache.h"
#include "DictionaryFile.h"
#include "DocumentRun.h"
#include "FileOutput.h"
#include "FileStatus.h"
#include "IndexPage.h"
#include "Outputs.h"
#include "Paths.h"
#include "Replaceable.h"
#include "SafeSave.h"
#include "TTable.h"
#include "TablePaths.h"
#include "Utf8.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace tabledoc::cli {

namespace {

constexpr OptionSpec Options[] = {
    {"recursive", 'r', "",
     "also document the tables in subfolders; symbolic\n"
     "links to folders are not followed"},
    {"output", 'o', "FILE",
     "write to FILE instead of standard output; FILE is\n"
     "replaced in one step once everything is written"},
    {"format", 'f', "FORMAT", "html (the default), markdown or json"},
    {"split", 0, "DIR",
     "write one page a table into the folder DIR, and\n"
     "DIR/index.html with a link to each"},
    {"force", 0, "",
     "replace an output that holds descriptions, and in\n"
     "DIR files tabledoc did not write"},
    {"no-implied", 0, "",
     "markdown and json: show only the relations the\n"
     "tables' files declare, none that a field's name,\n"
     "type and size imply"},
    PasswordFileOption,
    {"quiet", 'q', "", "show no progress on the terminal"},
    HelpOption,
};

constexpr std::string_view Details =
    "Each PATH is a table file or a folder. A folder contributes the dBase (.DBF) and\n"
    "Paradox (.DB) tables directly inside it, in name order; other files in it are\n"
    "skipped. A PATH named that is not a table is an error for that PATH.\n"
    "\n"
    "The html output is what the window appends for the same tables opened one after\n"
    "another. Errors go to standard error as 'tabledoc: PATH: reason'; the other tables\n"
    "are still written.\n"
    "\n"
    "An output that is a dictionary in which descriptions were typed is not replaced.\n"
    "In DIR only the pages and the index of an earlier run and empty files are\n"
    "replaced, and no symbolic link is followed. --force replaces them all, a link\n"
    "itself rather than what it leads to.\n";

/// An output that cannot be written: where, and why.
class OutputFailure : public std::runtime_error
{
public:
    OutputFailure(std::string where, std::string reason)
        : std::runtime_error(where + ": " + reason), m_where(std::move(where)),
          m_reason(std::move(reason))
    {
    }
    const std::string& where() const { return m_where; }
    const std::string& reason() const { return m_reason; }

private:
    std::string m_where;
    std::string m_reason;
};

// Dictionaries are read whole for their descriptions up to the size the reader takes.
constexpr std::size_t MaxCheckedBytes = core::MaxDictionaryBytes;

// What a split run reads of a file it may replace, and what it makes of it.
void checkReplaceable(const files::OutputFolder& folder, const std::string& name)
{
    const std::string path = folder.pathOf(name);
    const files::FolderEntry entry = folder.look(name, MaxCheckedBytes);
    switch (entry.kind) {
    case files::FolderEntry::Kind::Missing:
    case files::FolderEntry::Kind::Other: // the save itself says why it is refused
        return;
    case files::FolderEntry::Kind::SymbolicLink:
        throw OutputFailure(path, "is a symbolic link, which tabledoc never follows; --force "
                                  "replaces the link itself");
    case files::FolderEntry::Kind::RegularFile:
        break;
    }
    if (entry.size == 0)
        return;
    if (entry.size > MaxCheckedBytes)
        throw OutputFailure(path, "is too large to be a page or an index that tabledoc wrote; "
                                  "--force replaces it");
    if (std::optional<std::string> described = describedReason(entry.bytes, path))
        throw OutputFailure(path, std::move(*described));
    if (!isTabledocOutput(entry.bytes))
        throw OutputFailure(path,
                            "is not a page or an index that tabledoc wrote; --force replaces it");
}

// The output file named with -o, unless forced, must not be a dictionary with descriptions;
// remembers which version of it was looked at, so that one saved meanwhile is looked at again.
class DescriptionGuard
{
public:
    DescriptionGuard(const std::string& path, bool force) : m_path(path), m_force(force)
    {
        check();
    }

    /// Before the output replaces the file.
    void checkAgain()
    {
        if (!m_force && system::identityOf(m_path) != m_identity)
            check();
    }

private:
    void check()
    {
        m_identity = system::identityOf(m_path);
        if (m_force)
            return;
        // What no save may replace, the save refuses with its own reason.
        const files::TargetInfo target = files::inspectTarget(m_path);
        if (target.kind != files::Target::RegularFile)
            return;
        std::string bytes;
        try {
            bytes = core::readDictionaryBytes(target.file);
        } catch (const core::DictionaryFileError& error) {
            throw OutputFailure(m_path, "cannot be read to make sure it holds no descriptions (" +
                                            std::string(error.what()) + "); --force replaces it");
        }
        if (std::optional<std::string> described = describedReason(std::move(bytes), m_path))
            throw OutputFailure(m_path, std::move(*described));
    }

    std::string m_path;
    bool m_force;
    std::optional<system::FileIdentity> m_identity;
};

// Where the documented tables go.
class Destination
{
public:
    virtual ~Destination() = default;
    // Comes once, before any table or failure. finish comes once at the end and is left out when
    // an OutputFailure has ended the run.
    virtual void begin() = 0;
    /// path: the table file as named, its bytes unchanged. Throws OutputFailure.
    virtual void table(const std::string& path, const doc::Page& page) = 0;
    // SingleOutput can throw OutputFailure here as well; SplitOutput leaves a write error on the
    // index for its next checkIndex.
    virtual void failure(const doc::Failure& failure) = 0;
    /// Throws OutputFailure.
    virtual void finish() = 0;
};

// One output: standard output, or a file replaced once it is complete.
class SingleOutput : public Destination
{
public:
    SingleOutput(std::ostream& out, const std::string* file, doc::Format format, bool force,
                 const std::string& here, bool implied)
        : m_here(here), m_relative(file != nullptr && format == doc::Format::Html)
    {
        if (file) {
            m_folder = core::folderOfPath(core::joinPaths(here, *file));
            m_where = *file;
            m_guard.emplace(*file, force);
            try {
                m_file = std::make_unique<FileOutput>(*file);
            } catch (const OutputError& error) {
                throw OutputFailure(m_where, error.what());
            }
        }
        m_out = m_file ? &m_file->stream() : &out;
        m_sink = doc::makeOutput(format, *m_out, implied);
    }

    void begin() override { m_sink->begin(); }
    void table(const std::string& path, const doc::Page& page) override
    {
        if (!m_relative) {
            m_sink->table(page);
        } else {
            // A dictionary file names its tables from its own folder: the two move together.
            doc::Page written = page;
            written.path =
                system::displayText(core::relativePath(m_folder, core::joinPaths(m_here, path)));
            m_sink->table(written);
        }
        check();
    }
    void failure(const doc::Failure& failure) override
    {
        m_sink->failure(failure);
        check();
    }
    void finish() override
    {
        m_sink->end();
        m_out->flush();
        check();
        if (m_file) {
            m_guard->checkAgain();
            try {
                m_file->commit();
            } catch (const OutputError& error) {
                throw OutputFailure(m_where, error.what());
            }
        }
    }

private:
    // A full disk or a closed pipe ends the run at once rather than after every table.
    void check()
    {
        if (m_file && !m_file->good())
            throw OutputFailure(m_where, m_file->failure().empty() ? "cannot be written"
                                                                   : m_file->failure());
        if (!m_file && !m_out->good())
            throw OutputFailure(m_where, "cannot be written");
    }

    std::string m_here;
    bool m_relative;
    std::string m_folder;
    std::string m_where = "standard output";
    std::optional<DescriptionGuard> m_guard;
    std::unique_ptr<FileOutput> m_file;
    std::ostream* m_out = nullptr;
    std::unique_ptr<doc::OutputSink> m_sink;
};

// One page file a table, in folders that mirror those of the tables below the deepest folder
// they have in common, and the index at the top, each page linking back to it. Each folder is
// held open and written into by name, so that no link in it leads a page outside it.
class SplitOutput : public Destination
{
public:
    SplitOutput(const std::string& folder, doc::Format format, bool force, std::string top,
                const std::string& here)
        : m_folder(opened(folder)), m_top(core::joinPaths(here, folder)), m_here(here),
          m_format(format), m_names(std::move(top), doc::formatExtension(format), {IndexName}),
          m_force(force)
    {
        replaceable(*m_folder, IndexName);
        try {
            m_indexFile = std::make_unique<FileOutput>(*m_folder, IndexName);
        } catch (const OutputError& error) {
            throw OutputFailure(m_folder->pathOf(IndexName), error.what());
        }
        m_index = std::make_unique<doc::IndexPage>(m_indexFile->stream());
    }

    void begin() override { m_index->begin(); }

    void table(const std::string& path, const doc::Page& page) override
    {
        const std::string table = core::joinPaths(m_here, path);
        const std::string name = m_names.nameFor(table);
        const std::size_t slash = name.rfind('/');
        const files::OutputFolder& folder =
            slash == std::string::npos ? *m_folder : subfolder(name.substr(0, slash));
        const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
        doc::Page written = page;
        if (m_format == doc::Format::Html) {
            // The page names its table from its own folder, and links back to the index.
            written.path = system::displayText(
                core::relativePath(core::folderOfPath(core::joinPaths(m_top, name)), table));
            written.indexLink = core::upToTop(name) + IndexName;
        }
        replaceable(folder, file);
        try {
            FileOutput output(folder, file);
            const std::unique_ptr<doc::OutputSink> sink =
                doc::makeOutput(m_format, output.stream());
            sink->begin();
            sink->table(written);
            sink->end();
            if (m_format == doc::Format::Markdown)
                output.stream() << "\n[Index of the tables]("
                                << doc::hrefOf(core::upToTop(name) + IndexName) << ")\n";
            output.commit();
        } catch (const OutputError& error) {
            throw OutputFailure(folder.pathOf(file), error.what());
        }
        m_index->table(page, name);
        checkIndex();
    }

    void failure(const doc::Failure& failure) override { m_index->failure(failure); }

    void finish() override
    {
        m_index->end();
        checkIndex();
        // Someone may have put a file of their own in its place meanwhile.
        replaceable(*m_folder, IndexName);
        try {
            m_indexFile->commit();
        } catch (const OutputError& error) {
            throw OutputFailure(m_folder->pathOf(IndexName), error.what());
        }
    }

private:
    static constexpr const char* IndexName = "index.html";

    static std::unique_ptr<files::OutputFolder> opened(const std::string& folder)
    {
        if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
            throw OutputFailure(folder, "cannot be created: " + system::errnoText(errno));
        if (!system::isFolder(folder))
            throw OutputFailure(folder, "is not a folder");
        try {
            return std::make_unique<files::OutputFolder>(folder);
        } catch (const files::FileError& error) {
            throw OutputFailure(folder, reasonOfFileError(error.what(), folder));
        }
    }

    // The folder at relative (names separated by slashes) inside the run's folder, made and
    // opened name by name; the last one is kept, as pages come folder by folder.
    const files::OutputFolder& subfolder(const std::string& relative)
    {
        if (m_sub && m_subPath == relative)
            return *m_sub;
        std::unique_ptr<files::OutputFolder> at;
        std::size_t start = 0;
        while (start <= relative.size()) {
            std::size_t end = relative.find('/', start);
            if (end == std::string::npos)
                end = relative.size();
            const files::OutputFolder& parent = at ? *at : *m_folder;
            const std::string name = relative.substr(start, end - start);
            try {
                at = parent.subfolder(name);
            } catch (const files::FileError& error) {
                throw OutputFailure(parent.pathOf(name),
                                    reasonOfFileError(error.what(), parent.pathOf(name)));
            }
            start = end + 1;
        }
        m_sub = std::move(at);
        m_subPath = relative;
        return *m_sub;
    }

    void replaceable(const files::OutputFolder& folder, const std::string& name) const
    {
        if (!m_force)
            checkReplaceable(folder, name);
    }

    void checkIndex()
    {
        if (!m_indexFile->good())
            throw OutputFailure(m_folder->pathOf(IndexName), m_indexFile->failure().empty()
                                                                 ? "cannot be written"
                                                                 : m_indexFile->failure());
    }

    std::unique_ptr<files::OutputFolder> m_folder;
    std::string m_top; ///< the run's folder, plain and absolute
    std::string m_here;
    doc::Format m_format;
    core::MirroredNames m_names;
    bool m_force;
    std::unique_ptr<files::OutputFolder> m_sub;
    std::string m_subPath;
    std::unique_ptr<FileOutput> m_indexFile;
    std::unique_ptr<doc::IndexPage> m_index;
};

// What the run tells goes to standard error and into the destination.
core::DocumentCallbacks callbacksFor(Invocation& invocation, Destination& destination,
                                     Progress* progress)
{
    core::DocumentCallbacks callbacks;
    if (progress)
        callbacks.starting = [progress](std::size_t done, const std::string& path) {
            progress->step(done + 1, system::displayText(path));
            return true;
        };
    callbacks.documented = [&destination](const std::string& path, const doc::Page& page) {
        destination.table(path, page);
    };
    callbacks.failed = [&invocation, &destination](const core::TableFailure& failure) {
        invocation.reporter.error(failure.path, failure.reason);
        destination.failure(doc::Failure{system::displayText(failure.path),
                                         system::displayText(failure.reason), failure.status});
    };
    // An empty document is then no surprise, nor is where the tables may be instead.
    callbacks.emptyFolder = [&invocation](const std::string& folder, bool passedOverSubfolders) {
        invocation.reporter.error(
            folder, passedOverSubfolders ? std::string(core::NoTableInFolder) +
                                               "; -r also documents the tables in its subfolders"
                                         : std::string(core::NoTableInFolder));
    };
    return callbacks;
}

// The progress line the reporter takes away before a message, for as long as it lives.
class ProgressShown
{
public:
    // A null progress is allowed and means that none is shown. In runDocument this object is
    // declared after the Progress it points to, so the reporter lets go of it before it is
    // destroyed. A copy would take the line away too early, so copying is deleted.
    ProgressShown(Reporter& reporter, Progress* progress) : m_reporter(reporter)
    {
        m_reporter.setProgress(progress);
    }
    ~ProgressShown() { m_reporter.setProgress(nullptr); }
    ProgressShown(const ProgressShown&) = delete;
    ProgressShown& operator=(const ProgressShown&) = delete;

private:
    Reporter& m_reporter;
};

// The deepest folder common to the PATHs: a folder's own, a table's folder.
std::string splitTop(const std::vector<std::string>& paths, const std::string& here)
{
    std::vector<std::string> folders;
    for (const std::string& path : paths) {
        const std::string plain = core::joinPaths(here, path);
        folders.push_back(system::isFolder(path) ? plain : core::folderOfPath(plain));
    }
    return core::commonFolder(folders);
}

int runDocument(Invocation& invocation, const ParsedArguments& arguments)
{
    doc::Format format = doc::Format::Html;
    if (const std::string* name = arguments.value("format")) {
        const std::optional<doc::Format> named = doc::formatNamed(*name);
        if (!named)
            throw UsageError("unknown format '" + shownOnTerminal(*name) +
                             "'; the formats are html, markdown and json");
        format = *named;
    }
    const std::string* output = arguments.value("output");
    const std::string* split = arguments.value("split");
    if (output && split)
        throw UsageError("--output and --split cannot be used together");
    if (arguments.operands.empty())
        throw UsageError("no PATH given: name the tables or folders to document");

    std::optional<PasswordList> passwords = passwordsOf(invocation, arguments);
    data::PasswordKeeper keeper(passwords ? passwords->asker() : data::PasswordKeeper::Ask{});

    const bool recursive = arguments.has("recursive");
    std::unique_ptr<Progress> progress;
    if (invocation.console.errIsTerminal && !arguments.has("quiet")) {
        progress = std::make_unique<Progress>(invocation.err, invocation.console.width,
                                              invocation.console.progressDelay);
        progress->setTotal(core::countTables(arguments.operands, recursive));
    }
    const ProgressShown shown(invocation.reporter, progress.get());

    const bool facts = split != nullptr || doc::formatShowsFacts(format);
    std::size_t failed = 0;
    try {
        std::unique_ptr<Destination> destination;
        const bool force = arguments.has("force");
        const std::string here = system::currentFolder();
        if (split)
            destination = std::make_unique<SplitOutput>(*split, format, force,
                                                        splitTop(arguments.operands, here), here);
        else
            destination = std::make_unique<SingleOutput>(invocation.out, output, format, force,
                                                         here, !arguments.has("no-implied"));
        data::TTable table;
        table.setPasswords(&keeper);
        // Each folder's listing and database container read once for all its tables.
        data::CompanionCache companions;
        table.setCompanionCache(&companions);
        core::DocumentRun run(table, recursive, facts ? core::Facts::Include : core::Facts::Skip,
                              callbacksFor(invocation, *destination, progress.get()));
        destination->begin();
        for (const std::string& path : arguments.operands)
            run.document(path);
        if (progress)
            progress->clear();
        destination->finish();
        failed = run.failed();
    } catch (const OutputFailure& failure) {
        invocation.reporter.error(failure.where(), failure.reason());
        return ExitTrouble;
    }
    return failed == 0 ? ExitDocumented : ExitSomeFailed;
}

} // namespace

const Subcommand DocumentCommand{
    "document", "PATH...", "document tables and folders of tables, without the window",
    Details,    Options,   runDocument,
};

} // namespace tabledoc::cli

// tabledoc export: a described dictionary as a site, Markdown, JSON or SQL, every
// description carried over, the tables' facts read where the tables are.
#include "Ascii.h"
#include "Commands.h"
#include "CompanionCache.h"
#include "Descriptor.h"
#include "DictionaryFile.h"
#include "ExportOutputs.h"
#include "Exporting.h"
#include "FileOutput.h"
#include "FileStatus.h"
#include "Graphviz.h"
#include "OutputTree.h"
#include "Paths.h"
#include "SafeSave.h"
#include "Site.h"
#include "Sql.h"
#include "TTable.h"
#include "Utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tabledoc::cli {

namespace {

// The long names here are the keys that requestOf, infoOf and ExportProgress look up by string, so
// renaming an option means changing those lookups as well. An entry with an empty value name, such
// as force, is a plain switch tested with has().
constexpr OptionSpec Options[] = {
    {"format", 'f', "FORMAT", "site, markdown, json or sql"},
    {"output", 'o', "FILE",
     "write to FILE instead of standard output (for site:\n"
     "the folder); FILE is replaced in one step once\n"
     "everything is written"},
    {"output-dir", 0, "DIR",
     "write into the folder DIR: the site, or Markdown as\n"
     "one file a table and DIR/README.md"},
    {"title", 0, "TEXT", "the title of the site or the Markdown"},
    {"dialect", 0, "DIALECT", "sql: postgresql (the default), sqlite or mysql"},
    {"map", 0, "FROM=TO",
     "look for the tables whose page path begins with\n"
     "FROM under TO instead; may be given more than once"},
    {"force", 0, "", "replace files that tabledoc did not write"},
    {"no-implied", 0, "",
     "show only the relations the tables' files declare,\n"
     "none that a field's name, type and size imply"},
    PasswordFileOption,
    {"quiet", 'q', "", "show no progress on the terminal"},
    HelpOption,
};

constexpr std::string_view Details =
    "Each DICTIONARY is a dictionary file, or a folder of pages such as document\n"
    "--split writes (its .html files, in its subfolders too). Every page is exported\n"
    "with its alias, description and field descriptions; the facts of its table are\n"
    "read where the page says the table is (a relative path from the dictionary's\n"
    "folder first, then from the current folder). A page whose table cannot be read\n"
    "is exported from the page alone, and said so on standard error.\n"
    "\n"
    "Descriptions keep only b, i, em, strong, code, br and links to http, https and\n"
    "mailto addresses; any other markup shows as the text it is.\n";

enum class Format
{
    Site,
    Markdown,
    Json,
    Sql,
};

// Matching is exact and case-sensitive. The short form md works as well as markdown; an unknown
// name comes back empty, and requestOf turns that into a usage error.
std::optional<Format> formatNamed(std::string_view name)
{
    if (name == "site")
        return Format::Site;
    if (name == "markdown" || name == "md")
        return Format::Markdown;
    if (name == "json")
        return Format::Json;
    if (name == "sql")
        return Format::Sql;
    return std::nullopt;
}

/// An export that cannot go on: where, and why.
struct ExportFailure
{
    // Left empty when the reason already names the file; runExport then prints the reason on its
    // own instead of putting a place before it.
    std::string where;
    std::string reason;
};

// The name is lowered first, so Index.HTML counts as a page just as index.html does. Only files
// found inside a folder go through this test; a file named directly as a DICTIONARY may have any
// name.
bool namedAsPage(std::string_view name)
{
    const std::string lower = system::lowerAsciiText(name);
    return lower.ends_with(".html") || lower.ends_with(".htm");
}

// The page files of a folder, in the byte order of their names, then its subfolders' the
// same way; links to folders are never followed.
void pageFilesIn(const std::string& folder, std::vector<std::string>& into)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        throw ExportFailure{folder, "cannot be read: " + system::errnoText(errno)};
    // The names are gathered and the folder closed before any subfolder is opened, so a deep tree
    // holds one open folder at a time. Sorting makes the order of the export independent of the
    // order in which the file system lists entries.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    std::vector<std::string> folders;
    for (const std::string& name : names) {
        const std::string path = system::joinPath(folder, name);
        struct stat st
        {
        };
        // lstat looks at the entry itself, so a link to a folder is not taken for a folder and a
        // loop of links cannot make the recursion endless. An entry that can no longer be looked
        // at is passed over.
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        // Subfolders are set aside until all of this folder's own files are in the list. For the
        // rest, stat follows links: a link to a regular page file is taken, while a folder reached
        // through a link fails S_ISREG and is dropped.
        if (S_ISDIR(st.st_mode))
            folders.push_back(path);
        else if (namedAsPage(name) && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            into.push_back(path);
    }
    for (const std::string& sub : folders)
        pageFilesIn(sub, into);
}

// The start of an output file that tabledoc export wrote: what -o may replace.
bool isExportFile(std::string_view bytes)
{
    // These openings have to match the first bytes of the written output exactly. If a writer
    // starts its output differently, a later export with -o refuses to replace that file unless
    // --force is given.
    return bytes.starts_with("<!-- Written by tabledoc export") ||
           bytes.starts_with("{\n  \"format_version\"") || bytes.starts_with("-- The tables of ") ||
           doc::isSiteFile(bytes);
}

// This one text is written at the top of every Markdown output and is also what openFolder
// compares whole, line end included, to recognise a file it may replace. Changing a character
// makes Markdown folders exported earlier count as foreign; isExportFile compares only its
// beginning.
constexpr std::string_view MarkdownMark =
    "<!-- Written by tabledoc export: it replaces this file when it exports again. -->\n";

// What -o FILE would replace: refused when it is one of the dictionaries, or a file that
// tabledoc did not write, unless --force.
void checkTarget(const std::string& path, const std::vector<std::string>& dictionaries, bool force)
{
    struct stat target
    {
    };
    // A path that does not exist yet has nothing to lose, and something that is not a regular
    // file, such as a device, has no earlier content to protect, so both pass without further
    // tests.
    if (::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode))
        return;
    // Files are compared by identity and not by path, so a dictionary is still recognised when the
    // output names it through a link or with another spelling, such as ./a.html for a.html.
    const system::FileIdentity targetFile = system::identityOf(target);
    for (const std::string& dictionary : dictionaries) {
        const std::optional<system::FileIdentity> file = system::identityOf(dictionary);
        if (file && file->sameFile(targetFile))
            throw ExportFailure{path, "is a dictionary being exported"};
    }
    // This comes after the dictionary test on purpose: --force permits replacing a foreign file,
    // but not a dictionary that is being read. An empty file holds nothing to lose and needs no
    // --force.
    if (force || target.st_size == 0)
        return;
    // O_NONBLOCK keeps the open from hanging should the path have become a pipe since the stat
    // above, and O_NOCTTY keeps a terminal from becoming the controlling one.
    const system::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    std::string start(4096, '\0');
    const std::optional<std::size_t> got =
        fd.valid() ? system::readFully(fd.get(), start.data(), start.size()) : std::nullopt;
    if (!got)
        return; // the save says why it cannot replace it
    // A file shorter than the buffer leaves zero bytes at its end, so the text is cut to what was
    // read: a 100-byte file is judged on 100 bytes, not 4096.
    start.resize(*got);
    if (!isExportFile(start))
        throw ExportFailure{path, "is not a file tabledoc wrote; --force replaces it"};
}

// The output tree as the site and the Markdown writers see it.
class TreeFiles : public doc::OutputFiles
{
public:
    // Keeps a reference only, so the tree has to outlive this object; ExportTarget ensures that by
    // declaring m_tree before m_treeFiles.
    explicit TreeFiles(files::OutputTree& tree) : m_tree(tree) {}
    std::unique_ptr<doc::OutputFile> create(const std::string& relativePath) override
    {
        return std::make_unique<File>(m_tree.create(relativePath));
    }
    // Has the tree check the path without creating anything, so a writer can learn of a refusal
    // before it writes.
    void claim(const std::string& relativePath) override { m_tree.check(relativePath); }

private:
    // Owns the tree's file and passes write and commit straight through; errors thrown by the tree
    // travel up unchanged to exportTo.
    class File : public doc::OutputFile
    {
    public:
        explicit File(std::unique_ptr<files::OutputTree::File> file) : m_file(std::move(file)) {}
        void write(std::string_view bytes) override { m_file->write(bytes); }
        void commit() override { m_file->commit(); }

    private:
        std::unique_ptr<files::OutputTree::File> m_file;
    };
    files::OutputTree& m_tree;
};

// Markdown files carry the mark that lets a later export replace them.
class MarkedFiles : public doc::OutputFiles
{
public:
    explicit MarkedFiles(doc::OutputFiles& files) : m_files(files) {}
    std::unique_ptr<doc::OutputFile> create(const std::string& relativePath) override
    {
        // The mark goes in before the caller receives the file, because openFolder recognises
        // Markdown by its first bytes; anything written earlier would hide it.
        std::unique_ptr<doc::OutputFile> file = m_files.create(relativePath);
        file->write(MarkdownMark);
        return file;
    }
    void claim(const std::string& relativePath) override { m_files.claim(relativePath); }

private:
    doc::OutputFiles& m_files;
};

// Pads for dates and times: 7 becomes "07" and 12 stays "12". It expects a value that is not
// negative.
std::string twoDigits(int value)
{
    return value < 10 ? "0" + std::to_string(value) : std::to_string(value);
}

// When the export is made: now, or SOURCE_DATE_EPOCH for a reproducible build.
void stamp(doc::ExportInfo& info)
{
    std::time_t now = std::time(nullptr);
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        char* end = nullptr;
        const long long value = std::strtoll(epoch, &end, 10);
        // The variable counts only if it is entirely a number: end equal to epoch means no digits
        // were found, and a remaining character means trailing text. Thus "12x", an empty value
        // and "-5" are ignored and the current time stays.
        if (end != epoch && *end == '\0' && value >= 0)
            now = static_cast<std::time_t>(value);
    }
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. With SOURCE_DATE_EPOCH=0
    // the fields are 70, 0 and 1, giving 1970-01-01, so madeAt is "1970-01-01T00:00:00Z" and
    // madeOn is "1970-01-01 00:00 UTC".
    const std::string date = std::to_string(utc.tm_year + 1900) + "-" + twoDigits(utc.tm_mon + 1) +
                             "-" + twoDigits(utc.tm_mday);
    const std::string time = twoDigits(utc.tm_hour) + ":" + twoDigits(utc.tm_min);
    info.madeAt = date + "T" + time + ":" + twoDigits(utc.tm_sec) + "Z";
    info.madeOn = date + " " + time + " UTC";
}

// Builds the title used when --title is not given: the files sales.html and stock.html give
// "sales, stock".
std::string titleOf(const std::vector<std::string>& operands)
{
    std::string title;
    for (const std::string& operand : operands) {
        std::string name(doc::fileNameOf(system::displayText(operand)));
        // Only a file loses its extension; a folder called v1.2 keeps its whole name. The test for
        // dot > 0 keeps a name such as .html from becoming empty.
        if (!system::isFolder(operand)) {
            const std::size_t dot = name.rfind('.');
            if (dot != std::string::npos && dot > 0)
                name.resize(dot);
        }
        if (!title.empty())
            title += ", ";
        title += name;
    }
    return title.empty() ? "Tables" : title;
}

// What the options of an export ask for, checked before anything is read.
struct ExportRequest
{
    Format format = Format::Site;
    // Only the SQL sink uses this, and requestOf rejects --dialect for the other formats, so the
    // default simply goes unused there.
    doc::SqlDialect dialect = doc::SqlDialect::PostgreSql;
    std::vector<core::PathMap> maps;
    // This and outputDir are null when the option is not given. They are pointers and not copies,
    // so the text they point at has to outlive the request.
    const std::string* output = nullptr;
    const std::string* outputDir = nullptr;
    bool force = false;
};

// Turns the arguments into a consistent request or throws UsageError. On return a site has an
// output folder, JSON and SQL have none, and there is at least one operand; ExportTarget relies on
// the first of these without testing it again.
ExportRequest requestOf(const ParsedArguments& arguments)
{
    ExportRequest request;
    const std::string* formatName = arguments.value("format");
    if (!formatName)
        throw UsageError("no format given: -f site, markdown, json or sql");
    const std::optional<Format> format = formatNamed(*formatName);
    if (!format)
        throw UsageError("unknown format '" + shownOnTerminal(*formatName) +
                         "'; the formats are site, markdown, json and sql");
    request.format = *format;
    if (const std::string* name = arguments.value("dialect")) {
        const std::optional<doc::SqlDialect> named = doc::sqlDialectNamed(*name);
        if (!named)
            throw UsageError("unknown dialect '" + shownOnTerminal(*name) +
                             "'; the dialects are postgresql, sqlite and mysql");
        if (*format != Format::Sql)
            throw UsageError("--dialect is for -f sql");
        request.dialect = *named;
    }
    // The list of options is walked directly because --map may be repeated; the maps are kept in
    // the order they were given.
    for (const ParsedOption& option : arguments.options) {
        if (option.definition->longName != "map")
            continue;
        const std::optional<core::PathMap> map = core::pathMapOf(option.value);
        if (!map)
            throw UsageError("--map takes FROM=TO, not '" + shownOnTerminal(option.value) + "'");
        request.maps.push_back(*map);
    }
    request.output = arguments.value("output");
    request.outputDir = arguments.value("output-dir");
    if (request.output && request.outputDir)
        throw UsageError("--output and --output-dir cannot be used together");
    // For a site, -o names the folder. The value of output stays set as well, which is harmless
    // because ExportTarget looks at outputDir first and then never opens output as a file.
    if (*format == Format::Site && !request.outputDir)
        request.outputDir = request.output;
    if (*format == Format::Site && !request.outputDir)
        throw UsageError("the site is a folder: name it with --output-dir DIR");
    if (request.outputDir && (*format == Format::Json || *format == Format::Sql))
        throw UsageError("--output-dir is for the site and Markdown; write " +
                         std::string(*formatName) + " with -o FILE");
    if (arguments.operands.empty())
        throw UsageError("no DICTIONARY given: name the dictionary files or folders of pages");
    request.force = arguments.has("force");
    return request;
}

// A DICTIONARY named, and the files of pages it stands for.
struct Source
{
    // Kept as the user typed it, so that a source without any page can be reported under the name
    // given on the command line.
    std::string operand;
    std::vector<std::string> files;
};

// Every dictionary is found before anything is written.
std::vector<Source> sourcesOf(const std::vector<std::string>& operands)
{
    std::vector<Source> sources;
    for (const std::string& operand : operands) {
        struct stat st
        {
        };
        // stat follows links, so a link to a folder works when it is named as an operand, although
        // links to folders found inside are skipped.
        if (::stat(operand.c_str(), &st) != 0)
            throw ExportFailure{operand, system::errnoText(errno)};
        std::vector<std::string> files;
        if (S_ISDIR(st.st_mode))
            pageFilesIn(operand, files);
        else if (S_ISREG(st.st_mode))
            files.push_back(operand);
        else
            throw ExportFailure{operand, "is not a dictionary file or a folder"};
        sources.push_back(Source{operand, std::move(files)});
    }
    return sources;
}

doc::ExportInfo infoOf(const ParsedArguments& arguments)
{
    doc::ExportInfo info;
    info.title = arguments.value("title") ? *arguments.value("title") : titleOf(arguments.operands);
    for (const std::string& operand : arguments.operands)
        info.dictionaries.push_back(system::displayText(operand));
    stamp(info);
    info.impliedRelations = !arguments.has("no-implied");
    return info;
}

// Where the export goes: a folder of files, a file replaced once it is complete, or standard
// output; and the sink that writes the format there.
class ExportTarget
{
public:
    // The destination is opened first and the sink made last, because the sink is handed the
    // tree's files or the stream that openFolder or openFile has just set up.
    ExportTarget(Invocation& invocation, const ExportRequest& request,
                 const std::vector<std::string>& dictionaryFiles)
        : m_format(request.format), m_out(&invocation.out)
    {
        if (request.outputDir)
            openFolder(*request.outputDir, dictionaryFiles, request.force);
        else if (request.output)
            openFile(*request.output, dictionaryFiles, request.force);
        m_sink = makeSink(request.dialect);
    }

    /// Before the first page, so that a dictionary without one writes nothing.
    void begin(const doc::ExportInfo& info)
    {
        // Without m_markedFiles the Markdown goes to one stream, which needs the mark here, once.
        // In a folder MarkedFiles puts it into each file, so writing it here too would send it to
        // standard output.
        if (m_format == Format::Markdown && !m_markedFiles)
            *m_out << MarkdownMark;
        m_sink->begin(info);
    }
    void table(const doc::ExportTable& table)
    {
        m_sink->table(table);
        // Checked after each table, so a failed output stops the run before the remaining tables
        // are read for nothing.
        check();
    }
    void finish()
    {
        m_sink->end();
        // The order matters: flushing pushes out buffered bytes, so a write error shows up in
        // check, and only an output that passed is committed over the old file. Committing sooner
        // could replace a good file with a truncated one.
        m_out->flush();
        check();
        if (m_file)
            m_file->commit();
    }
    const std::string& where() const { return m_where; }

private:
    // Declared before m_sink, so it is destroyed after it; the site's sink is given a pointer to
    // this renderer.
    core::GraphvizRenderer m_graphviz;
    void openFolder(const std::string& folder, const std::vector<std::string>& dictionaryFiles,
                    bool force)
    {
        // What counts as replaceable depends on the format: a site export recognises site files, a
        // Markdown export files that start with the mark. The first branch is converted by name so
        // that both sides of the conditional have a common type.
        const files::OutputTree::Recognizer ours =
            m_format == Format::Site
                ? files::OutputTree::Recognizer(doc::isSiteFile)
                : [](std::string_view bytes) { return bytes.starts_with(MarkdownMark); };
        try {
            m_tree = std::make_unique<files::OutputTree>(folder, ours, force);
            // Not even --force writes over a page being exported, such as split pages
            // exported into their own folder.
            std::vector<system::FileIdentity> read;
            // A dictionary whose identity cannot be found is left out of the protected list and
            // does not stop the export.
            for (const std::string& dictionary : dictionaryFiles)
                if (const std::optional<system::FileIdentity> file = system::identityOf(dictionary))
                    read.push_back(*file);
            m_tree->keep(std::move(read), "it is a dictionary being exported");
        } catch (const files::FileError& error) {
            throw ExportFailure{folder, reasonOfFileError(error.what(), folder)};
        }
        // Each layer refers to the one before it, so they are built in this order: the tree, its
        // adapter, then the layer that adds the mark. A site uses the adapter directly and leaves
        // the marking layer idle.
        m_treeFiles = std::make_unique<TreeFiles>(*m_tree);
        m_markedFiles = std::make_unique<MarkedFiles>(*m_treeFiles);
    }

    void openFile(const std::string& path, const std::vector<std::string>& dictionaryFiles,
                  bool force)
    {
        // Has to come before FileOutput is made, so that a refused path is reported before any
        // output is opened for it.
        checkTarget(path, dictionaryFiles, force);
        m_where = path;
        try {
            m_file = std::make_unique<FileOutput>(path);
        } catch (const OutputError& error) {
            throw ExportFailure{path, error.what()};
        }
        // From here on the writers use the file's stream, no longer standard output. The sink must
        // therefore be made after this line.
        m_out = &m_file->stream();
    }

    std::unique_ptr<doc::ExportSink> makeSink(doc::SqlDialect dialect)
    {
        switch (m_format) {
        case Format::Site:
            // Dereferences m_treeFiles without a test, which holds because requestOf lets no site
            // through without an output folder.
            return std::make_unique<doc::SiteExport>(*m_treeFiles, &m_graphviz);
        case Format::Markdown:
            // Markdown has two shapes: with a folder the sink creates its files through
            // MarkedFiles, otherwise everything goes to the one stream.
            if (m_markedFiles)
                return std::make_unique<doc::MarkdownExport>(*m_markedFiles);
            return std::make_unique<doc::MarkdownExport>(*m_out);
        case Format::Json:
            return std::make_unique<doc::JsonExport>(*m_out);
        // SQL leaves the switch and is built after it, so the function returns a sink on every
        // path.
        case Format::Sql:
            break;
        }
        return std::make_unique<doc::SqlExport>(*m_out, dialect);
    }

    // A full disk or a closed pipe ends the export at once.
    void check()
    {
        // A file reports through its own state, with its own reason if it has one. A folder
        // matches neither test here, since its errors arrive as FileError exceptions that exportTo
        // catches; the second test is for standard output only.
        if (m_file && !m_file->good())
            throw ExportFailure{m_where, m_file->failure().empty() ? "cannot be written"
                                                                   : m_file->failure()};
        if (!m_file && !m_tree && !m_out->good())
            throw ExportFailure{m_where, "cannot be written"};
    }

    // The order of these members is a rule: m_format and m_out are set from the constructor's
    // arguments, and destruction runs backwards, so the sink goes first and then the file and
    // folder layers it refers to.
    Format m_format;
    std::unique_ptr<files::OutputTree> m_tree;
    std::unique_ptr<TreeFiles> m_treeFiles;
    std::unique_ptr<MarkedFiles> m_markedFiles;
    std::unique_ptr<FileOutput> m_file;
    std::ostream* m_out;
    std::string m_where = "standard output";
    std::unique_ptr<doc::ExportSink> m_sink;
};

// The progress line of the export, on a terminal, for as long as it lives.
class ExportProgress
{
public:
    ExportProgress(Invocation& invocation, const ParsedArguments& arguments, std::size_t total)
        : m_reporter(invocation.reporter)
    {
        // When standard error is not a terminal, or --quiet is given, m_progress stays null and
        // step and clear do nothing, so callers need no test of their own.
        if (invocation.console.errIsTerminal && !arguments.has("quiet")) {
            m_progress = std::make_unique<Progress>(invocation.err, invocation.console.width,
                                                    invocation.console.progressDelay);
            m_progress->setTotal(total);
            m_reporter.setProgress(m_progress.get());
        }
    }
    // The reporter holds a plain pointer to the progress line. The destructor's body runs before
    // m_progress is destroyed, so the pointer is withdrawn while it is still valid, also when an
    // exception ends the export.
    ~ExportProgress() { m_reporter.setProgress(nullptr); }
    ExportProgress(const ExportProgress&) = delete;
    ExportProgress& operator=(const ExportProgress&) = delete;

    void step(std::size_t count, std::string_view path)
    {
        if (m_progress)
            m_progress->step(count, path);
    }
    void clear()
    {
        if (m_progress)
            m_progress->clear();
    }

private:
    Reporter& m_reporter;
    std::unique_ptr<Progress> m_progress;
};

// Every page of every source into the target; how many pages were exported without their
// table, or not at all.
std::size_t exportPages(Invocation& invocation, const std::vector<Source>& sources,
                        const doc::ExportInfo& info, core::PageTables& tables, ExportTarget& target,
                        ExportProgress& progress)
{
    std::size_t notRead = 0;
    // Counts files, not pages, across all sources, to match the total given to ExportProgress.
    // With two files holding three pages and one page, the steps show 1, 1, 1, 2 out of 2.
    std::size_t count = 0;
    bool begun = false;
    for (const Source& source : sources) {
        // Counted for each source and not for each file, so an index without tables is fine in a
        // folder as long as another file there has a page.
        std::size_t pages = 0;
        for (const std::string& path : source.files) {
            ++count;
            const std::string shown = system::displayText(path);
            const auto onPage = [&](const doc::ReadPage& page) {
                ++pages;
                // The target is begun at the first page found and once for the whole run, however
                // many dictionaries follow.
                if (!begun) {
                    target.begin(info);
                    begun = true;
                }
                progress.step(count, page.path);
                // The dictionary's path goes along with the page because relative table paths are
                // tried from the dictionary's folder first.
                doc::ExportTable exported = tables.exportTableOf(page, path);
                exported.dictionary = shown;
                // An unreadable table does not stop the run: the page is counted and reported,
                // then still handed to the target below with what the page itself says.
                if (!exported.tableRead) {
                    ++notRead;
                    invocation.reporter.error(page.path, exported.tableError +
                                                             "; exported from its page alone");
                }
                target.table(exported);
            };
            // A page that cannot be read would be lost from the export without a word. One
            // that does not get as far as its table's name is another HTML file, such as the
            // index of split pages.
            const auto onUnread = [&](const doc::UnreadPage& unread) {
                // The decision rests on the wording of the note: only one containing this text got
                // as far as a table's name. If the reader's message is reworded, lost pages would
                // be passed over in silence.
                if (unread.note.find(" (its table: ") == std::string::npos)
                    return;
                // Adds to the count behind the exit status but not to pages, so a source whose
                // pages are all unreadable still ends in the failure below.
                ++notRead;
                invocation.reporter.error(shown, "line " + std::to_string(unread.line) + ": " +
                                                     unread.note + "; it is not exported");
            };
            try {
                core::forEachPageInFile(path, onPage, onUnread);
            } catch (const core::DictionaryFileError& error) {
                throw ExportFailure{path, error.what()};
            }
        }
        if (pages == 0)
            throw ExportFailure{source.operand,
                                system::isFolder(source.operand)
                                    ? "holds no page of a table that tabledoc can read in its "
                                      ".html files"
                                    : "holds no page of a table that tabledoc can read"};
    }
    return notRead;
}

std::size_t exportTo(Invocation& invocation, const ParsedArguments& arguments,
                     const ExportRequest& request)
{
    // All sources are resolved before the target is built, because the target needs the complete
    // list of files to refuse writing over any of them.
    const std::vector<Source> sources = sourcesOf(arguments.operands);
    std::vector<std::string> allFiles;
    for (const Source& source : sources)
        allFiles.insert(allFiles.end(), source.files.begin(), source.files.end());
    const doc::ExportInfo info = infoOf(arguments);

    std::optional<PasswordList> passwords = passwordsOf(invocation, arguments);
    // Without a password list the keeper gets an empty Ask. The keeper is declared before the
    // table that is given its address, so it outlives the table.
    data::PasswordKeeper keeper(passwords ? passwords->asker() : data::PasswordKeeper::Ask{});
    data::TTable table;
    table.setPasswords(&keeper);
    // Each folder's listing and database container read once for all its tables.
    data::CompanionCache companions;
    table.setCompanionCache(&companions);
    // One table object serves every page in turn, together with its passwords, cache and path
    // maps.
    core::PageTables tables(table, request.maps);

    ExportTarget target(invocation, request, allFiles);
    ExportProgress progress(invocation, arguments, allFiles.size());
    try {
        const std::size_t notRead =
            exportPages(invocation, sources, info, tables, target, progress);
        // The progress line is cleared before the end of the output is written, so the two do not
        // mix on a terminal.
        progress.clear();
        target.finish();
        return notRead;
    } catch (const files::FileError& error) {
        // "Cannot create file PATH: reason" names the file itself.
        std::string message = error.what();
        // For example, "Cannot create file out/a.html: Permission denied" becomes "out/a.html:
        // Permission denied". The place is then left empty, so the path is not printed twice.
        constexpr std::string_view Start = "Cannot create file ";
        if (message.starts_with(Start))
            message.erase(0, Start.size());
        throw ExportFailure{{}, message};
    } catch (const OutputError& error) {
        // where() gives the path of the output file, or the words "standard output" when no file
        // was opened.
        throw ExportFailure{target.where(), error.what()};
    }
}

int runExport(Invocation& invocation, const ParsedArguments& arguments)
{
    // Kept outside the try: a UsageError is not handled here but goes on to the caller, while an
    // ExportFailure is reported below and ends with ExitTrouble.
    const ExportRequest request = requestOf(arguments);
    try {
        // A single page counted by exportPages is enough for ExitSomeFailed, even though the
        // output itself was completed.
        return exportTo(invocation, arguments, request) == 0 ? ExitDocumented : ExitSomeFailed;
    } catch (const ExportFailure& failure) {
        if (failure.where.empty())
            invocation.reporter.message(failure.reason);
        else
            invocation.reporter.error(failure.where, failure.reason);
        return ExitTrouble;
    }
}

// Help text that has to agree with what runExport returns; a new outcome there needs a line here
// too.
constexpr std::string_view ExportExitStatus =
    "Exit status:\n"
    " 0  if every page was exported with its table's facts,\n"
    " 1  if the table of one or more pages could not be read (their pages are still\n"
    "    exported, from the page alone), or a page itself cannot be read,\n"
    " 2  if the arguments are wrong, a DICTIONARY cannot be read or holds no page, or\n"
    "    the output cannot be written.\n";

} // namespace

// The only name this code gives to the rest of the program; everything above sits in an unnamed
// namespace and is reached through the pointers and tables in this entry.
const Subcommand ExportCommand{
    "export",         "DICTIONARY...", "export a dictionary as a site, Markdown, JSON or SQL",
    Details,          Options,         runExport,
    ExportExitStatus,
};

} // namespace tabledoc::cli

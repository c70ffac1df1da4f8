// tabledoc export: a described dictionary as a site, Markdown, JSON or SQL, every
// description carried over, the tables' facts read where the tables are.
#include "Commands.h"
#include "Dictionaries.h"
#include "ExportOutputs.h"
#include "Exporting.h"
#include "FileOutput.h"
#include "OutputTree.h"
#include "SafeSave.h"
#include "Site.h"
#include "Sql.h"
#include "SystemFiles.h"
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
    std::string where;
    std::string reason;
};

bool isFolder(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool namedAsPage(std::string_view name)
{
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower.ends_with(".html") || lower.ends_with(".htm");
}

// The page files of a folder, in the byte order of their names, then its subfolders' the
// same way; links to folders are never followed.
void pageFilesIn(const std::string& folder, std::vector<std::string>& into)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        throw ExportFailure{folder, "cannot be read: " + data::errnoText(errno)};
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
        const std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
        struct stat st
        {
        };
        if (::lstat(path.c_str(), &st) != 0)
            continue;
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
    return bytes.starts_with("<!-- Written by tabledoc export") ||
           bytes.starts_with("{\n  \"format_version\"") || bytes.starts_with("-- The tables of ") ||
           doc::isSiteFile(bytes);
}

constexpr std::string_view MarkdownMark =
    "<!-- Written by tabledoc export: it replaces this file when it exports again. -->\n";

// What -o FILE would replace: refused when it is one of the dictionaries, or a file that
// tabledoc did not write, unless --force.
void checkTarget(const std::string& path, const std::vector<std::string>& dictionaries, bool force)
{
    struct stat target
    {
    };
    if (::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode))
        return;
    for (const std::string& dictionary : dictionaries) {
        struct stat st
        {
        };
        if (::stat(dictionary.c_str(), &st) == 0 && st.st_dev == target.st_dev &&
            st.st_ino == target.st_ino)
            throw ExportFailure{path, "is a dictionary being exported"};
    }
    if (force || target.st_size == 0)
        return;
    const data::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    std::string start(4096, '\0');
    ssize_t got = fd.valid() ? ::read(fd.get(), start.data(), start.size()) : -1;
    if (got < 0)
        return; // the save says why it cannot replace it
    start.resize(static_cast<std::size_t>(got));
    if (!isExportFile(start))
        throw ExportFailure{path, "is not a file tabledoc wrote; --force replaces it"};
}

// The output tree as the site and the Markdown writers see it.
class TreeFiles : public doc::OutputFiles
{
public:
    explicit TreeFiles(files::OutputTree& tree) : m_tree(tree) {}
    std::unique_ptr<doc::OutputFile> create(const std::string& relativePath) override
    {
        return std::make_unique<File>(m_tree.create(relativePath));
    }
    void claim(const std::string& relativePath) override { m_tree.check(relativePath); }

private:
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
        std::unique_ptr<doc::OutputFile> file = m_files.create(relativePath);
        file->write(MarkdownMark);
        return file;
    }
    void claim(const std::string& relativePath) override { m_files.claim(relativePath); }

private:
    doc::OutputFiles& m_files;
};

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
        if (end != epoch && *end == '\0' && value >= 0)
            now = static_cast<std::time_t>(value);
    }
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    const std::string date = std::to_string(utc.tm_year + 1900) + "-" + twoDigits(utc.tm_mon + 1) +
                             "-" + twoDigits(utc.tm_mday);
    const std::string time = twoDigits(utc.tm_hour) + ":" + twoDigits(utc.tm_min);
    info.madeAt = date + "T" + time + ":" + twoDigits(utc.tm_sec) + "Z";
    info.madeOn = date + " " + time + " UTC";
}

std::string titleOf(const std::vector<std::string>& operands)
{
    std::string title;
    for (const std::string& operand : operands) {
        std::string name(doc::fileNameOf(data::displayText(operand)));
        if (!isFolder(operand)) {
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

int runExport(Invocation& invocation, const ParsedArguments& arguments)
{
    const std::string* formatName = arguments.value("format");
    if (!formatName)
        throw UsageError("no format given: -f site, markdown, json or sql");
    const std::optional<Format> format = formatNamed(*formatName);
    if (!format)
        throw UsageError("unknown format '" + shownOnTerminal(*formatName) +
                         "'; the formats are site, markdown, json and sql");
    doc::SqlDialect dialect = doc::SqlDialect::PostgreSql;
    if (const std::string* name = arguments.value("dialect")) {
        const std::optional<doc::SqlDialect> named = doc::sqlDialectNamed(*name);
        if (!named)
            throw UsageError("unknown dialect '" + shownOnTerminal(*name) +
                             "'; the dialects are postgresql, sqlite and mysql");
        if (*format != Format::Sql)
            throw UsageError("--dialect is for -f sql");
        dialect = *named;
    }
    std::vector<core::PathMap> maps;
    for (const ParsedOption& option : arguments.options) {
        if (option.definition->longName != "map")
            continue;
        const std::optional<core::PathMap> map = core::pathMapOf(option.value);
        if (!map)
            throw UsageError("--map takes FROM=TO, not '" + shownOnTerminal(option.value) + "'");
        maps.push_back(*map);
    }
    const std::string* output = arguments.value("output");
    const std::string* outputDir = arguments.value("output-dir");
    if (output && outputDir)
        throw UsageError("--output and --output-dir cannot be used together");
    if (*format == Format::Site && !outputDir)
        outputDir = output;
    if (*format == Format::Site && !outputDir)
        throw UsageError("the site is a folder: name it with --output-dir DIR");
    if (outputDir && (*format == Format::Json || *format == Format::Sql))
        throw UsageError("--output-dir is for the site and Markdown; write " +
                         std::string(*formatName) + " with -o FILE");
    if (arguments.operands.empty())
        throw UsageError("no DICTIONARY given: name the dictionary files or folders of pages");
    const bool force = arguments.has("force");

    try {
        // Every dictionary is found before anything is written.
        std::vector<std::pair<std::string, std::vector<std::string>>> sources;
        std::vector<std::string> allFiles;
        for (const std::string& operand : arguments.operands) {
            struct stat st
            {
            };
            if (::stat(operand.c_str(), &st) != 0)
                throw ExportFailure{operand, data::errnoText(errno)};
            std::vector<std::string> files;
            if (S_ISDIR(st.st_mode))
                pageFilesIn(operand, files);
            else if (S_ISREG(st.st_mode))
                files.push_back(operand);
            else
                throw ExportFailure{operand, "is not a dictionary file or a folder"};
            allFiles.insert(allFiles.end(), files.begin(), files.end());
            sources.emplace_back(operand, std::move(files));
        }

        doc::ExportInfo info;
        info.title =
            arguments.value("title") ? *arguments.value("title") : titleOf(arguments.operands);
        for (const std::string& operand : arguments.operands)
            info.dictionaries.push_back(data::displayText(operand));
        stamp(info);

        std::optional<PasswordList> passwords = passwordsOf(invocation, arguments);
        data::PasswordKeeper keeper(passwords ? passwords->asker() : data::PasswordKeeper::Ask{});
        data::TTable table;
        table.setPasswords(&keeper);
        core::PageTables tables(table, maps);

        std::unique_ptr<files::OutputTree> tree;
        std::unique_ptr<TreeFiles> treeFiles;
        std::unique_ptr<MarkedFiles> markedFiles;
        std::unique_ptr<FileOutput> file;
        std::ostream* out = &invocation.out;
        std::string where = "standard output";
        if (outputDir) {
            const files::OutputTree::Recognizer ours =
                *format == Format::Site
                    ? files::OutputTree::Recognizer(doc::isSiteFile)
                    : [](std::string_view bytes) { return bytes.starts_with(MarkdownMark); };
            try {
                tree = std::make_unique<files::OutputTree>(*outputDir, ours, force);
            } catch (const files::FileError& error) {
                throw ExportFailure{*outputDir, reasonOfFileError(error.what(), *outputDir)};
            }
            treeFiles = std::make_unique<TreeFiles>(*tree);
            markedFiles = std::make_unique<MarkedFiles>(*treeFiles);
        } else if (output) {
            checkTarget(*output, allFiles, force);
            where = *output;
            try {
                file = std::make_unique<FileOutput>(*output);
            } catch (const OutputError& error) {
                throw ExportFailure{*output, error.what()};
            }
            out = &file->stream();
        }

        std::unique_ptr<doc::ExportSink> sink;
        switch (*format) {
        case Format::Site:
            sink = std::make_unique<doc::SiteExport>(*treeFiles);
            break;
        case Format::Markdown:
            if (markedFiles)
                sink = std::make_unique<doc::MarkdownExport>(*markedFiles);
            else
                sink = std::make_unique<doc::MarkdownExport>(*out);
            break;
        case Format::Json:
            sink = std::make_unique<doc::JsonExport>(*out);
            break;
        case Format::Sql:
            sink = std::make_unique<doc::SqlExport>(*out, dialect);
            break;
        }

        const auto check = [&] {
            if (file && !file->good())
                throw ExportFailure{where, file->failure().empty() ? "cannot be written"
                                                                   : file->failure()};
            if (!file && !tree && !out->good())
                throw ExportFailure{where, "cannot be written"};
        };

        std::unique_ptr<Progress> progress;
        if (invocation.console.errIsTerminal && !arguments.has("quiet")) {
            progress = std::make_unique<Progress>(invocation.err, invocation.console.width,
                                                  invocation.console.progressDelay);
            progress->setTotal(allFiles.size());
            invocation.reporter.setProgress(progress.get());
        }
        struct ProgressOff
        {
            Reporter& reporter;
            ~ProgressOff() { reporter.setProgress(nullptr); }
        } progressOff{invocation.reporter};

        std::size_t notRead = 0;
        std::size_t count = 0;
        // Begun at the first page, so that a dictionary without one writes nothing.
        bool begun = false;
        try {
            for (const auto& [operand, files] : sources) {
                std::size_t pages = 0;
                for (const std::string& path : files) {
                    ++count;
                    const std::string shown = data::displayText(path);
                    const auto onPage = [&](const doc::ReadPage& page) {
                        ++pages;
                        if (!begun) {
                            if (*format == Format::Markdown && !markedFiles)
                                *out << MarkdownMark;
                            sink->begin(info);
                            begun = true;
                        }
                        if (progress)
                            progress->step(count, page.path);
                        doc::ExportTable exported = tables.exportTableOf(page, path);
                        exported.dictionary = shown;
                        if (!exported.tableRead) {
                            ++notRead;
                            invocation.reporter.error(
                                page.path, exported.tableError + "; exported from its page alone");
                        }
                        sink->table(exported);
                        check();
                    };
                    try {
                        core::forEachPageInFile(path, onPage);
                    } catch (const core::DictionaryFileError& error) {
                        throw ExportFailure{path, error.what()};
                    }
                }
                if (pages == 0)
                    throw ExportFailure{operand, isFolder(operand)
                                                     ? "holds no page of a table that tabledoc "
                                                       "can read in its .html files"
                                                     : "holds no page of a table that tabledoc "
                                                       "can read"};
            }
            if (progress)
                progress->clear();
            sink->end();
            out->flush();
            check();
            if (file)
                file->commit();
        } catch (const files::FileError& error) {
            // "Cannot create file PATH: reason" names the file itself.
            std::string message = error.what();
            constexpr std::string_view Start = "Cannot create file ";
            if (message.starts_with(Start))
                message.erase(0, Start.size());
            throw ExportFailure{{}, message};
        } catch (const OutputError& error) {
            throw ExportFailure{where, error.what()};
        }
        return notRead == 0 ? ExitDocumented : ExitSomeFailed;
    } catch (const ExportFailure& failure) {
        if (failure.where.empty())
            invocation.reporter.message(failure.reason);
        else
            invocation.reporter.error(failure.where, failure.reason);
        return ExitTrouble;
    }
}

constexpr std::string_view ExportExitStatus =
    "Exit status:\n"
    " 0  if every page was exported with its table's facts,\n"
    " 1  if the table of one or more pages could not be read (their pages are still\n"
    "    exported, from the page alone),\n"
    " 2  if the arguments are wrong, a DICTIONARY cannot be read or holds no page, or\n"
    "    the output cannot be written.\n";

} // namespace

const Subcommand ExportCommand{
    "export",         "DICTIONARY...", "export a dictionary as a site, Markdown, JSON or SQL",
    Details,          Options,         runExport,
    ExportExitStatus,
};

} // namespace tabledoc::cli

// tabledoc diff: what changed between two dictionaries, in their tables' structure and in
// their descriptions, for a person, a script, or git showing a dictionary's history.
#include "Commands.h"
#include "DictionaryDiff.h"
#include "DictionaryFile.h"
#include "DictionarySource.h"
#include "Paths.h"
#include "TablePaths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace tabledoc::cli {

namespace {

// Compares two dictionaries and prints the difference, or with --textconv prints one dictionary as
// plain lines. runDiff settles the format, the path rules and whether git supplied the operands,
// then reads both sides whole before anything is written. pagesOf flattens each side into pages
// that point back into the dictionaries read, and both calls add to one list of folders. The diff
// made from those pages is rendered in one format, and its outcome becomes the exit status. Bad
// arguments are thrown as UsageError, while unreadable dictionaries and failed output end in
// ExitTrouble.
constexpr OptionSpec DiffOptions[] = {
    {"format", 'f', "FORMAT", "text (the default), markdown or json"},
    MapOption,
    {"textconv", 0, "",
     "write the one FILE given as lines of its tables,\n"
     "fields and descriptions, for git to compare"},
    HelpOption,
};

constexpr std::string_view DiffDetails =
    "OLD and NEW are dictionaries: HTML files, or folders that --split wrote. Pages\n"
    "pair by their table's path (after --map), else by the path taken from each\n"
    "dictionary's folder, else, for a table that moved, by its file name where that\n"
    "is unique on both sides. Fields pair by name as update pairs them. Shown per\n"
    "table: added or removed, moved, fields added, removed and changed (type, size,\n"
    "decimals, order), and the Alias, Description and field descriptions written,\n"
    "changed or taken out, each in full. A description counts as changed when its\n"
    "text differs (CR LF and LF alike) and one side shows a reader something.\n"
    "\n"
    "As git's diff driver: with .gitattributes holding 'dictionary.html diff=tabledoc',\n"
    "  git config diff.tabledoc.textconv 'tabledoc diff --textconv'\n"
    "makes git diff and git log -p compare the lines --textconv writes, or\n"
    "  git config diff.tabledoc.command 'tabledoc diff'\n"
    "has git hand it its seven arguments (PATH OLD-FILE OLD-HEX OLD-MODE NEW-FILE\n"
    "NEW-HEX NEW-MODE, and NEW-PATH and its words for a file renamed), and shows this\n"
    "comparison (git log needs --ext-diff).\n";

// A script relies on these numbers, so they have to stay in step with what runDiff and runTextconv
// return.
constexpr std::string_view DiffExitStatus =
    "Exit status:\n"
    " 0  if the dictionaries say the same (or with --textconv, or for git, when the\n"
    "    lines are written),\n"
    " 1  if they differ,\n"
    " 2  if the arguments are wrong, or a dictionary cannot be read.\n";

enum class DiffFormat
{
    Text,
    Markdown,
    Json,
};

// One side of the comparison, read.
struct Side
{
    std::string named;
    // Decides in pagesOf whether a page carries the name of its file, which tells pages apart only
    // when a side has several files.
    bool folder = false;
    // Each file's path with its dictionary. The pages pagesOf makes hold pointers into these
    // dictionaries, so the vector must stay alive and unchanged until the diff has been printed.
    std::vector<std::pair<std::string, doc::Dictionary>> files;
};

// A side named on the command line; /dev/null is a dictionary of nothing, as git hands it
// for a file that is added or deleted.
Side readSide(const std::string& path, bool fromGit)
{
    Side side;
    side.named = path;
    // With no files the side yields no pages and no other text, so whatever the opposite side
    // holds has no counterpart. Outside git the name gets no special treatment.
    if (fromGit && path == "/dev/null")
        return side;
    const core::DictionarySource source = core::dictionarySourceOf(path);
    side.folder = source.folder;
    for (const std::string& file : source.files) {
        try {
            side.files.emplace_back(file, core::readDictionaryFile(file).dictionary);
        } catch (const core::DictionaryFileError& error) {
            // runDiff puts the operand's name before the message, so a file given directly adds
            // nothing, while a file inside a folder has to name itself. One unreadable file fails
            // the whole side, as a partial one would show its tables as removed or added.
            throw core::DictionaryFileError(file == path ? error.what()
                                                         : file + ": " + error.what());
        }
    }
    return side;
}

// How a page's path pairs it: mapped where a rule matches; another machine's path in one
// form, whatever its separators and letter case.
std::string keyOf(const std::string& path, const core::PathMapRules& rules)
{
    // Rules see the path as the dictionary wrote it, before any folding, and a mapped path keeps
    // the letter case the rule gave it.
    if (const std::optional<core::PathMapRules::Mapped> mapped = rules.apply(path))
        return core::normalPath(mapped->path);
    if (!core::isForeignPath(path))
        return core::normalPath(path);
    // Only ASCII letters are folded: D:\Data\A.DBF becomes d:/data/a.dbf, and other bytes stay as
    // they are. Local paths returned above keep their case, since there two names may differ by
    // case alone.
    std::string key = path;
    for (char& c : key) {
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return core::normalPath(key);
}

// The pages of a side, each numbered by its file among folders, where the absolute folder of
// every file read goes.
std::vector<doc::DiffPage> pagesOf(const Side& side, const core::PathMapRules& rules,
                                   const std::string& here, std::vector<std::string>& folders)
{
    std::vector<doc::DiffPage> pages;
    for (const auto& [file, dictionary] : side.files) {
        // Added even for a file without pages, and never reset between sides. If OLD has two files
        // they take indexes 0 and 1, and the first file of NEW gets 2.
        folders.push_back(core::folderOfPath(core::joinPaths(here, file)));
        for (const doc::DictionaryPiece& piece : dictionary.pieces) {
            if (piece.kind != doc::DictionaryPiece::Kind::Page)
                continue;
            doc::DiffPage page;
            // Borrowed, not copied: the page lives in the Side passed in, which must outlive the
            // result.
            page.page = &piece.page;
            page.text = dictionary.textOf(piece);
            page.key = keyOf(piece.page.path, rules);
            page.line = piece.line;
            if (side.folder)
                page.file = file;
            page.fileIndex = folders.size() - 1;
            pages.push_back(std::move(page));
        }
    }
    return pages;
}

// Joins what lies outside the pages of all files of a side, in file order, so that runDiff can
// notice edits there. A CR is dropped only right before an LF: "a\r\nb" equals "a\nb", but a lone
// CR still counts as a difference.
std::string otherText(const Side& side)
{
    std::string text;
    for (const auto& [file, dictionary] : side.files)
        text += doc::textOutsidePages(dictionary);
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            plain += text[i];
    return plain;
}

// Whether the operands are the seven git hands an external diff: PATH OLD-FILE OLD-HEX
// OLD-MODE NEW-FILE NEW-HEX NEW-MODE; for a file renamed or copied, two more: NEW-PATH and
// git's words about the rename.
bool fromGit(const std::vector<std::string>& operands)
{
    if (operands.size() != 7 && operands.size() != 9)
        return false;
    // Git writes "." for the hash and mode of a side that does not exist. Checking these four
    // operands keeps seven ordinary paths from being taken for git's call, so they still get the
    // usage error about too many dictionaries.
    const auto hex = [](const std::string& text) {
        return text == "." || (text.size() >= 7 &&
                               text.find_first_not_of("0123456789abcdef") == std::string::npos);
    };
    const auto mode = [](const std::string& text) {
        return text == "." ||
               (!text.empty() && text.find_first_not_of("01234567") == std::string::npos);
    };
    return hex(operands[2]) && mode(operands[3]) && hex(operands[5]) && mode(operands[6]);
}

// Whether standard output took everything; where it did not, that is said.
bool outputWritten(Invocation& invocation)
{
    // Reads only the stream's state, so callers flush first; otherwise a failure still sitting in
    // the buffer would go unseen.
    if (invocation.out)
        return true;
    invocation.reporter.error("standard output", "cannot be written");
    return false;
}

int runTextconv(Invocation& invocation, const ParsedArguments& arguments)
{
    if (arguments.has("format") || arguments.has("map"))
        throw UsageError("--textconv writes one file's lines; it takes no --format or --map");
    if (arguments.operands.size() != 1)
        throw UsageError("--textconv takes one FILE");
    const std::string& path = arguments.operands[0];
    doc::Dictionary dictionary;
    try {
        // Read completely before the first line is written, so a file that cannot be read leaves
        // standard output empty.
        dictionary = core::readDictionaryFile(path).dictionary;
    } catch (const core::DictionaryFileError& error) {
        invocation.reporter.error(path, error.what());
        return ExitTrouble;
    }
    invocation.out << doc::dictionaryLines(dictionary) << std::flush;
    return outputWritten(invocation) ? ExitDocumented : ExitTrouble;
}

int runDiff(Invocation& invocation, const ParsedArguments& arguments)
{
    // Tested before the operands are counted, because this mode takes one file where a comparison
    // needs two.
    if (arguments.has("textconv"))
        return runTextconv(invocation, arguments);
    DiffFormat format = DiffFormat::Text;
    if (const std::string* name = arguments.value("format")) {
        if (*name == "markdown" || *name == "md")
            format = DiffFormat::Markdown;
        else if (*name == "json")
            format = DiffFormat::Json;
        else if (*name != "text")
            throw UsageError("unknown format '" + shownOnTerminal(*name) +
                             "'; the formats are text, markdown and json");
    }
    const core::PathMapRules rules = mapRulesOf(arguments);
    const std::vector<std::string>& operands = arguments.operands;
    // Must come before the counts below, which would refuse git's seven or nine operands.
    const bool git = fromGit(operands);
    if (!git && operands.size() < 2)
        throw UsageError(operands.empty() ? "no OLD and NEW given: name the two dictionaries"
                                          : "no NEW given: name the dictionary to compare with");
    if (!git && operands.size() > 2)
        throw UsageError("two dictionaries at a time: '" + shownOnTerminal(operands[2]) +
                         "' is one too many");
    // In git's order the old file is operand 1 and the new one operand 4; operand 0 is the path in
    // the repository.
    const std::string& oldPath = git ? operands[1] : operands[0];
    const std::string& newPath = git ? operands[4] : operands[1];

    Side before;
    Side after;
    // OLD is read first, and a failure there returns without reading NEW.
    for (auto [path, side] : {std::pair{&oldPath, &before}, std::pair{&newPath, &after}}) {
        try {
            *side = readSide(*path, git);
        } catch (const core::DictionaryFileError& error) {
            // Under git the path read may be a temporary file, so the message names the repository
            // path instead.
            invocation.reporter.error(git ? operands[0] : *path, error.what());
            return ExitTrouble;
        }
    }
    const std::string here = system::currentFolder();
    std::vector<std::string> folders;
    const std::vector<doc::DiffPage> oldPages = pagesOf(before, rules, here, folders);
    const std::vector<doc::DiffPage> newPages = pagesOf(after, rules, here, folders);
    // A relative path taken from its dictionary's folder; not for git, whose temporary files
    // stand nowhere near the tables.
    const doc::DiffKey fromFolder = [&folders](const doc::DiffPage& page) {
        // An absolute key gains nothing from a folder, so it gives an empty string. A key
        // tables/a.dbf from a dictionary in /srv/doc gives /srv/doc/tables/a.dbf.
        return page.key.starts_with('/') ? std::string()
                                         : core::joinPaths(folders[page.fileIndex], page.key);
    };
    doc::DictionaryDiff diff =
        doc::diffDictionaries(oldPages, newPages, git ? doc::DiffKey() : fromFolder);
    // Set before the diff is rendered and before same() is asked, as the comparison of pages does
    // not cover this text.
    diff.otherTextDiffers = otherText(before) != otherText(after);

    // Git prints no header of its own for an external diff. With nine operands the file was
    // renamed, and operand 7 holds its new path.
    if (git)
        invocation.out << "tabledoc diff a/" << shownOnTerminal(operands[0]) << " b/"
                       << shownOnTerminal(operands.size() == 9 ? operands[7] : operands[0]) << "\n";
    switch (format) {
    case DiffFormat::Text:
        invocation.out << doc::diffText(diff);
        break;
    case DiffFormat::Markdown:
        invocation.out << doc::diffMarkdown(diff);
        break;
    case DiffFormat::Json:
        invocation.out << doc::diffJson(diff);
        break;
    }
    invocation.out << std::flush;
    // Comes before the exit for git: lost output is reported as trouble even there.
    if (!outputWritten(invocation))
        return ExitTrouble;
    // git stops at an external diff that does not exit with 0.
    if (git)
        return ExitDocumented;
    // ExitSomeFailed serves here as the status 1 that means the dictionaries differ, not that
    // something went wrong.
    return diff.same() ? ExitDocumented : ExitSomeFailed;
}

} // namespace

const Subcommand DiffCommand{
    "diff",         "OLD NEW",   "compare two dictionaries: tables, fields and descriptions",
    DiffDetails,    DiffOptions, runDiff,
    DiffExitStatus,
};

} // namespace tabledoc::cli

/*
 * Decides whether arguments belong to the command line or to the window, runs the command they
 * name and turns the outcome into an exit status. runProcess sets up the process's streams and
 * terminal facts and calls run, which hands a leading command word to runCommand and other
 * arguments to runProgram. Both of these answer --help themselves and turn a UsageError into a
 * message. The help texts and the suggestions for mistyped words are built from the Subcommands
 * table. setProgram has to come first, because wording and decisions here depend on whether the
 * running program has a window.
 */
#include "CommandLine.h"

#include "Ascii.h"
#include "Commands.h"
#include "FdStream.h"
#include "Signals.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace tabledoc::cli {

namespace {

// The subcommands, in the order --help lists them.
const std::array<const Subcommand*, 5> Subcommands = {&DocumentCommand, &UpdateCommand,
                                                      &CheckCommand, &DiffCommand, &ExportCommand};

// The 0 stands where HelpOption has its letter: --version has no one-letter form.
constexpr OptionSpec VersionOption{"version", 0, "", "output version information and exit"};
constexpr OptionSpec ProgramOptions[] = {HelpOption, VersionOption};

// Serves twice: in the program's help, and in subcommandHelp for a command whose own exitStatus is
// empty. A change here changes both.
constexpr std::string_view ExitStatusHelp = "Exit status:\n"
                                            " 0  if every table was documented,\n"
                                            " 1  if one or more tables could not be (the "
                                            "others are still written),\n"
                                            " 2  if the arguments are wrong or an output "
                                            "cannot be written.\n";
// Its "as above" refers to ExitStatusHelp, so programHelp must print it straight after that text.
constexpr std::string_view OtherExitStatus =
    "update and check: 0 if the dictionary is up to date or updated, 1 if it is not\n"
    "true to its tables or an update would drop a description, 2 as above; their\n"
    "--help tells more. diff: 0 if the dictionaries say the same, 1 if they differ,\n"
    "2 as above. export: 0 if every page's table was read, 1 if one could not\n"
    "be (its page is still exported), 2 as above.\n";

// The match is exact, letter case included: "Check" is no command, though nearestCommand will
// suggest "check" for it. The result points into the constant table and is not the caller's to
// free; nullptr means no such command.
const Subcommand* subcommandNamed(std::string_view name)
{
    for (const Subcommand* command : Subcommands)
        if (command->name == name)
            return command;
    return nullptr;
}

// Edits from one word to the other: letters put in, taken out, changed, or two side by side
// swapped (optimal string alignment), ignoring the letter case of A to Z.
std::size_t editDistance(std::string_view a, std::string_view b)
{
    // d[i][j] is the distance between the first i letters of a and the first j letters of b. The
    // extra row and column stand for the empty beginnings, so empty words need no case of their
    // own.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    // Down to nothing, i letters are taken out; the next loop likewise puts in j letters starting
    // from nothing.
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost =
                system::lowerAscii(a[i - 1]) == system::lowerAscii(b[j - 1]) ? 0 : 1;
            // The three ways to get here: take out a letter of a, put in a letter of b, or change
            // one into the other, which costs nothing where they are equal.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Two neighbours swapped count as one edit, not two changes. For "chekc" and "check"
            // d[3][3] is 0 and the last two letters are crossed, so d[5][5] becomes 1 where the
            // line above gave 2. The test for i and j above 1 keeps the indexes from going below
            // zero.
            if (i > 1 && j > 1 && system::lowerAscii(a[i - 1]) == system::lowerAscii(b[j - 2]) &&
                system::lowerAscii(a[i - 2]) == system::lowerAscii(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// The command a mistyped word was most likely meant to be: at most two edits away, and
// fewer than half the command's letters, so that a plain file name suggests nothing.
const Subcommand* nearestCommand(std::string_view word)
{
    // A word far longer than any command is no mistyped one; nor worth a large table.
    if (word.size() > 32)
        return nullptr;
    const Subcommand* nearest = nullptr;
    // One more than the largest distance accepted, so that the strict comparison below lets
    // through 0, 1 and 2.
    std::size_t best = 3;
    for (const Subcommand* command : Subcommands) {
        const std::size_t distance = editDistance(word, command->name);
        // For "diff", with four letters, one edit passes (2 < 4) and two do not (4 < 4); for
        // "check", with five, two still pass (4 < 5). On a tie the command that comes first in the
        // table stays.
        if (distance < best && distance * 2 < command->name.size()) {
            best = distance;
            nearest = command;
        }
    }
    return nearest;
}

// Follows symbolic links, so a link that leads nowhere does not exist here. A path that cannot be
// examined, for instance for lack of permission, counts as not existing too.
bool exists(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0;
}

std::string commandList()
{
    std::string list;
    for (std::size_t i = 0; i < Subcommands.size(); ++i) {
        // The last name is joined with "and", those between with commas: "a, b and c".
        if (i > 0)
            list += i + 1 == Subcommands.size() ? " and " : ", ";
        list += Subcommands[i]->name;
    }
    return list;
}

// Gives an empty text for no command, so that callers can append the result without asking first.
std::string suggestionFor(const Subcommand* nearest)
{
    return nearest == nullptr ? "" : "; did you mean '" + std::string(nearest->name) + "'?";
}

// What a word in the place of the command that is none is told by the program without the
// window.
std::string notACommand(const std::string& word)
{
    const Subcommand* nearest = nearestCommand(word);
    // With a near command only that one is offered; the whole list is shown just when nothing is
    // near.
    return "unknown command '" + shownOnTerminal(word) + "'" +
           (nearest == nullptr ? "; the commands are " + commandList() : suggestionFor(nearest));
}

// What a first argument that is neither a command nor an option is told: in the program with
// the window, where it is not an existing file or folder either.
std::optional<std::string> unknownCommand(const std::string& first)
{
    // Nothing to complain of here: an empty word and an option are left to what comes after, and a
    // real command is no mistake.
    if (first.empty() || first[0] == '-' || subcommandNamed(first) != nullptr)
        return std::nullopt;
    // Without a window there are no files to open, so an existing file of that name is no excuse.
    if (!program().hasWindow)
        return notACommand(first);
    const std::string suggestion = suggestionFor(nearestCommand(first));
    if (exists(first))
        return std::nullopt;
    return "'" + shownOnTerminal(first) + "' is neither a command nor a file" + suggestion;
}

// A variable set to an empty value counts as not set.
bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Whether a platform plugin named shows without a display server: "offscreen", "vnc" and
// "linuxfb" do; "xcb" and "wayland" need one. The value is a list, "wayland;xcb", each
// name perhaps with options after a colon.
bool platformNeedsNoDisplay()
{
    const char* value = std::getenv("QT_QPA_PLATFORM");
    std::string_view platforms = value == nullptr ? "" : value;
    while (!platforms.empty()) {
        // find gives npos when no semicolon is left; the smaller of that and the length makes the
        // last entry end at the end of the text.
        const std::size_t end = std::min(platforms.find(';'), platforms.size());
        const std::string_view entry = platforms.substr(0, end);
        const std::string_view platform = entry.substr(0, entry.find(':'));
        // One such name anywhere in the list is enough, so "xcb;offscreen" gives true. An empty
        // entry is passed over. The prefix test also covers names that only begin with "wayland".
        if (!platform.empty() && platform != "xcb" && !platform.starts_with("wayland"))
            return true;
        // Removing more than is left would be undefined, hence the limit. With "wayland;xcb" the
        // first round removes 8 characters and leaves "xcb"; the second would remove 4 of 3 and is
        // held to 3, which ends the loop.
        platforms.remove_prefix(std::min(end + 1, platforms.size()));
    }
    return false;
}

std::string usageLine(const Subcommand& command)
{
    return std::string(programName()) + " " + std::string(command.name) + " [OPTION...] " +
           std::string(command.operands);
}

// The program's usage lines: the window's first where the program has one.
std::string synopsis()
{
    const std::string name(programName());
    std::vector<std::string> forms;
    if (program().hasWindow)
        forms.push_back(name + " [FILE...]");
    for (const Subcommand* command : Subcommands)
        forms.push_back(usageLine(*command));
    forms.push_back(name + " --help | --version");
    std::string text;
    // Both beginnings are seven characters wide, so the forms line up under each other.
    for (std::size_t i = 0; i < forms.size(); ++i)
        text += (i == 0 ? "Usage: " : "  or:  ") + forms[i] + "\n";
    return text;
}

std::string programHelp()
{
    std::string text = synopsis();
    text += "Write HTML data-dictionary pages for dBase (.DBF) and Paradox (.DB) tables.\n"
            "\n";
    if (program().hasWindow)
        text += "Without arguments, or with FILEs, tabledoc opens its window and documents the\n"
                "FILEs in it. A command documents tables without the window, and without any\n"
                "display.\n";
    else
        text += "tabledoc-cli runs the commands of tabledoc without its window: it needs no\n"
                "display and no graphical library.\n";
    text += "\n"
            "Commands:\n";
    for (const Subcommand* command : Subcommands) {
        std::string line = "  " + std::string(command->name);
        // Pads the name so that summaries start in column 14: "  update" is 8 characters and gets
        // 5 spaces. A name too long for the column still gets one space.
        line.append(line.size() < 13 ? 13 - line.size() : 1, ' ');
        text += line + std::string(command->summary) + "\n";
    }
    for (const Subcommand* command : Subcommands) {
        text += "\nOptions of " + std::string(command->name) + ":\n";
        text += optionHelp(command->options);
    }
    text += "\nOptions:\n";
    text += optionHelp(ProgramOptions);
    text += "\n";
    text += ExitStatusHelp;
    text += OtherExitStatus;
    text += "\nSee " + std::string(programName()) + "(1) for more, with examples.\n";
    return text;
}

std::string subcommandHelp(const Subcommand& command)
{
    std::string text = "Usage: " + usageLine(command) + "\n";
    std::string summary(command.summary);
    // The summaries are written in lower case and without a full stop for the list of commands;
    // here the same text becomes a sentence. Only a to z is changed.
    if (!summary.empty() && summary[0] >= 'a' && summary[0] <= 'z')
        summary[0] = static_cast<char>(summary[0] - 'a' + 'A');
    text += summary + ".\n";
    text += "\nOptions:\n";
    text += optionHelp(command.options);
    if (!command.details.empty()) {
        text += "\n";
        text += command.details;
    }
    text += "\n";
    // The command's own paragraph replaces the common one; they are not shown together.
    text += command.exitStatus.empty() ? ExitStatusHelp : command.exitStatus;
    return text;
}

// Keeps what is typed on the terminal from showing while passwords are read from it, and
// gives the terminal back its settings however the reading ends, a signal included.
class EchoOff
{
public:
    explicit EchoOff(int fd) : m_fd(fd)
    {
        // Anything but a terminal is left alone, and so is a descriptor of -1, which Console has
        // when the input is not the process's own. The object then does nothing and active() is
        // false.
        if (m_fd < 0 || ::isatty(m_fd) == 0 || ::tcgetattr(m_fd, &m_saved) != 0)
            return;
        termios quiet = m_saved;
        // Only the echo is taken away. Line editing stays as it was, so that Ctrl-D can still end
        // the input.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // Set up before the echo goes off, so that there is no moment with the echo off and
        // nothing to put it back. It is dropped again if the change fails.
        m_restore.emplace(m_fd, m_saved);
        // TCSAFLUSH also discards what was typed but not yet read.
        m_active = ::tcsetattr(m_fd, TCSAFLUSH, &quiet) == 0;
        if (!m_active)
            m_restore.reset();
    }
    ~EchoOff()
    {
        if (m_active)
            ::tcsetattr(m_fd, TCSAFLUSH, &m_saved);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

    // Whether the echo was really turned off; passwordsOf explains itself on the terminal only
    // then.
    bool active() const { return m_active; }

private:
    int m_fd;
    termios m_saved{};
    bool m_active = false;
    std::optional<TerminalRestore> m_restore;
};

int runCommand(Invocation& invocation, const Subcommand& command, std::span<const std::string> args)
{
    // The command line that the usage message names as the place for help, such as "tabledoc
    // update".
    const std::string help = std::string(programName()) + " " + std::string(command.name);
    try {
        const ParsedArguments arguments = parseArguments(command.options, args);
        if (arguments.has("help")) {
            invocation.out << subcommandHelp(command) << std::flush;
            // The stream's state is looked at after the flush, so a help text that could not be
            // written ends as trouble.
            return invocation.out ? ExitDocumented : ExitTrouble;
        }
        return command.run(invocation, arguments);
    } catch (const UsageError& error) {
        // Wrong arguments get the pointer to --help, other failures only their message. This
        // handler has to stand before the general one, since handlers are tried in order.
        invocation.reporter.usage(error.what(), help);
    } catch (const std::exception& error) {
        invocation.reporter.message(error.what());
    }
    return ExitTrouble;
}

int runProgram(Invocation& invocation, std::span<const std::string> args)
{
    // Without a command, the program without a window has nothing to do but say how it is used.
    if (args.empty() && !program().hasWindow) {
        invocation.err << synopsis() << "Try '" << programName()
                       << " --help' for more information.\n"
                       << std::flush;
        return ExitTrouble;
    }
    try {
        // "--" ends the program's options, and the command still comes next: after it even a
        // word that starts with a dash is taken for one. (tabledoc opens every argument after
        // "--" in its window, and never comes here with it first.)
        if (!args.empty() && args[0] == "--") {
            if (args.size() == 1)
                throw UsageError("no command given");
            // The command's own arguments start after "--" and its name: from "-- check a.html"
            // runCommand gets "a.html".
            if (const Subcommand* command = subcommandNamed(args[1]))
                return runCommand(invocation, *command, args.subspan(2));
            throw UsageError(notACommand(args[1]));
        }
        // A mistyped command, before its options are taken for the program's own.
        if (!args.empty())
            if (const std::optional<std::string> unknown = unknownCommand(args[0]))
                throw UsageError(*unknown);
        const ParsedArguments arguments = parseArguments(ProgramOptions, args);
        // Looked at before --version, so that with both given the help is shown.
        if (arguments.has("help")) {
            invocation.out << programHelp() << std::flush;
            return invocation.out ? ExitDocumented : ExitTrouble;
        }
        if (arguments.has("version")) {
            invocation.out << programName() << " " << version() << "\n" << std::flush;
            return invocation.out ? ExitDocumented : ExitTrouble;
        }
        // Reached when the options could be parsed but none of them asked for anything. An empty
        // list gets this far only in the program with a window.
        throw UsageError(args.empty() ? "no command given"
                                      : "unknown command '" + shownOnTerminal(args[0]) + "'");
    } catch (const UsageError& error) {
        invocation.reporter.usage(error.what(), programName());
    }
    return ExitTrouble;
}

} // namespace

// No value means that the option was not given. The caller has to tell this apart from a list that
// was read.
std::optional<PasswordList> passwordsOf(Invocation& invocation, const ParsedArguments& arguments)
{
    const std::string* file = arguments.value("password-file");
    if (!file)
        return std::nullopt;
    try {
        if (*file == "-") {
            // Lives until the list has been read, and is gone again before a failure is reworded
            // below, so the echo is back by then.
            const EchoOff echoOff(invocation.console.inFd);
            if (echoOff.active())
                invocation.reporter.message(
                    "reading passwords from the terminal, one a line; end with Ctrl-D");
            return PasswordList::read(invocation.in);
        }
        return PasswordList::readFile(*file);
    } catch (const std::runtime_error& error) {
        // The reader's reason carries no file name, so it is put behind one here. As a UsageError
        // it also gets the pointer to --help from runCommand.
        throw UsageError(
            "password file " +
            (*file == "-" ? std::string("on standard input") : "'" + shownOnTerminal(*file) + "'") +
            " " + error.what());
    }
}

bool isCommandLine(int argc, const char* const* argv)
{
    if (argc < 2)
        return false;
    if (subcommandNamed(argv[1]) != nullptr)
        return true;
    // An option counts even behind file names: "a.dbf --help" is for the command line, "a.dbf --
    // --help" and "a.dbf -" are for the window.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            return false;
        if (arg.size() > 1 && arg[0] == '-')
            return true;
    }
    return false;
}

std::optional<int> windowRefused(int argc, const char* const* argv)
{
    // Made here because this check works without run and the streams that runProcess sets up.
    FdOutBuf errBuffer(STDERR_FILENO);
    std::ostream err(&errBuffer);
    Reporter reporter(err);
    // After "--" every argument is a file, whatever it is called.
    if (argc >= 2 && std::string_view(argv[1]) != "--")
        if (const std::optional<std::string> unknown = unknownCommand(argv[1])) {
            reporter.usage(*unknown, programName());
            return ExitTrouble;
        }
    // One of the three is enough. The platform is asked last, and matters only where no display is
    // named.
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !platformNeedsNoDisplay()) {
        reporter.message("the window needs a graphical desktop (neither DISPLAY nor "
                         "WAYLAND_DISPLAY is set); the commands " +
                         commandList() + " need none");
        return ExitTrouble;
    }
    return std::nullopt;
}

std::vector<std::string> windowFiles(int argc, const char* const* argv)
{
    std::vector<std::string> files;
    bool dashes = false;
    for (int i = 1; i < argc; ++i) {
        // Only the first "--" goes: "-- a -- b" gives the files "a", "--" and "b".
        if (!dashes && std::string_view(argv[i]) == "--") {
            dashes = true;
            continue;
        }
        files.emplace_back(argv[i]);
    }
    return files;
}

int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err, std::istream& in,
        const Console& console)
{
    Invocation invocation{out, err, in, console, Reporter(err)};
    // The commands get spans into this vector, so it has to live until they return.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    try {
        if (!args.empty())
            if (const Subcommand* command = subcommandNamed(args[0]))
                return runCommand(invocation, *command, std::span(args).subspan(1));
        return runProgram(invocation, args);
    } catch (const std::exception& error) {
        invocation.reporter.message(error.what());
    } catch (...) {
        // Takes what is not a std::exception, which runCommand lets through as well.
        invocation.reporter.message("stopped by an unknown failure");
    }
    return ExitTrouble;
}

int runProcess(int argc, const char* const* argv, const Program& running)
{
    setProgram(running);
    // Set up before any command runs, and so before the terminal's echo may be turned off.
    handleStopSignals();
    FdOutBuf outBuffer(STDOUT_FILENO);
    FdOutBuf errBuffer(STDERR_FILENO);
    FdInBuf inBuffer(STDIN_FILENO);
    std::ostream out(&outBuffer);
    std::ostream err(&errBuffer);
    std::istream in(&inBuffer);
    Console console;
    console.errIsTerminal = ::isatty(STDERR_FILENO) != 0;
    console.inFd = STDIN_FILENO;
    // Progress is drawn on standard error, so its terminal gives the width. A terminal that
    // reports 0 columns leaves the default.
    winsize size{};
    if (console.errIsTerminal && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        console.width = size.ws_col;
    int status = run(argc, argv, out, err, in, console);
    out.flush();
    err.flush();
    // Only after the flush is it known whether everything was written. A command may have ended
    // well with its output lost, on a full disk for instance; that becomes trouble here. A run
    // that already ended in trouble has been reported and gets no second message.
    if (outBuffer.error() != 0 && status != ExitTrouble) {
        Reporter(err).error("standard output", "cannot be written");
        err.flush();
        status = ExitTrouble;
    }
    return status;
}

std::string_view version()
{
    return TABLEDOC_VERSION;
}

} // namespace tabledoc::cli

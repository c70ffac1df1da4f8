// The command line inside the test process: which face the arguments choose, the option
// syntax, progress on a terminal, passwords from standard input, and the output file as a
// stream.
#include "CliTest.h"
#include "CommandLine.h"
#include "FileOutput.h"
#include "Options.h"
#include "PasswordFile.h"

#include <array>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace tabledoc;
using namespace tabledoc::test;

// What one run inside the test process gave back; the status stays -1 until cli::run has returned
// one.
struct Invoked
{
    int status = -1;
    std::string out;
    std::string err;
};

Invoked invoke(std::vector<std::string> args, const std::string& input = {},
               cli::Console console = {})
{
    // The program name goes in before any pointer is taken, since inserting later could move the
    // strings and leave argv dangling. args is a copy that lives until the function returns, so
    // the pointers hold for the whole run.
    args.insert(args.begin(), "tabledoc");
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in(input);
    Invoked invoked;
    invoked.status = cli::run(static_cast<int>(argv.size()), argv.data(), out, err, in, console);
    invoked.out = out.str();
    invoked.err = err.str();
    return invoked;
}

bool commandLine(std::vector<std::string> args)
{
    args.insert(args.begin(), "tabledoc");
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    return cli::isCommandLine(static_cast<int>(argv.size()), argv.data());
}

// A first argument that names a command chooses the command line, and so does an option even after
// a file name. A lone "-" and names after "--" count as files, and "./document" is the way to open
// a file that shares its name with the command.
TEST(Face, TheArgumentsChooseTheWindowOrTheCommandLine)
{
    struct Case
    {
        std::vector<std::string> args;
        bool commandLine;
    };
    const std::vector<Case> cases = {
        {{}, false},
        {{"CUSTOMER.DBF"}, false},
        {{"CUSTOMER.DBF", "ORDERS.DBF"}, false},
        {{"-"}, false},
        {{"--", "-odd.dbf"}, false},
        {{"document"}, true},
        {{"document", "x.dbf"}, true},
        {{"--help"}, true},
        {{"-h"}, true},
        {{"--version"}, true},
        {{"CUSTOMER.DBF", "--help"}, true},
        {{"-platform", "offscreen"}, true},
        {{"./document"}, false},
    };
    for (const Case& c : cases) {
        // front() must not be called on an empty vector, and the first case has no arguments.
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
        EXPECT_EQ(commandLine(c.args), c.commandLine);
    }
}

// Only the first "--" is dropped as the end of the options; the second comes after it and is
// therefore kept as a file name.
TEST(Face, TheWindowGetsItsFilesWithoutTheDashes)
{
    const std::array<const char*, 5> argv = {"tabledoc", "a.dbf", "--", "-b.dbf", "--"};
    EXPECT_EQ(cli::windowFiles(static_cast<int>(argv.size()), argv.data()),
              (std::vector<std::string>{"a.dbf", "-b.dbf", "--"}));
}

// An empty third member marks an option without a value, and a short name of 0 means there is only
// the long form.
const cli::OptionSpec Definitions[] = {
    {"recursive", 'r', "", "r"},
    {"quiet", 'q', "", "q"},
    {"output", 'o', "FILE", "o"},
    {"split", 0, "DIR", "s"},
};

// Flattens a parse result into one string that a table of cases can compare: options in the order
// given, then operands in brackets, each followed by a space. A usage error becomes "error: " and
// its message, so good and bad input share one table.
std::string parsed(const std::vector<std::string>& args)
{
    try {
        const cli::ParsedArguments result = cli::parseArguments(Definitions, args);
        std::string text;
        for (const cli::ParsedOption& option : result.options)
            text += std::string(option.definition->longName) +
                    (option.definition->takesValue() ? "=" + option.value : std::string()) + " ";
        for (const std::string& operand : result.operands)
            text += "[" + operand + "] ";
        return text;
    } catch (const cli::UsageError& error) {
        return std::string("error: ") + error.what();
    }
}

TEST(Options, TheGnuForms)
{
    // In a group of short options, the first that takes a value swallows the rest, so "-rox" is -r
    // and -o with "x". A long option's value starts after the first "=" and may be empty, and a
    // separate value may begin with a dash, as in "--split -r". Long names can't be shortened. The
    // messages never repeat what follows "=", which keeps a mistyped password off the screen.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-r", "a"}, "recursive [a] "},
        {{"a", "-rq", "b"}, "recursive quiet [a] [b] "},
        {{"-o", "x", "a"}, "output=x [a] "},
        {{"-ox", "a"}, "output=x [a] "},
        {{"-rox"}, "recursive output=x "},
        {{"--output", "x"}, "output=x "},
        {{"--output=x=y"}, "output=x=y "},
        {{"--output="}, "output= "},
        {{"--split", "-r"}, "split=-r "},
        {{"--", "-r", "--output"}, "[-r] [--output] "},
        {{"-", "a"}, "[-] [a] "},
        {{"-o"}, "error: option requires an argument -- 'o'"},
        {{"--output"}, "error: option '--output' requires an argument"},
        {{"--recursive=yes"}, "error: option '--recursive' doesn't allow an argument"},
        {{"--recurse"}, "error: unrecognized option '--recurse'"},
        {{"--out=x"}, "error: unrecognized option '--out'"},
        {{"-x"}, "error: invalid option -- 'x'"},
        {{"--password=Hidden"}, "error: unrecognized option '--password'"},
        {{"--\x1b[2J"}, "error: unrecognized option '--\\x1B[2J'"},
    };
    for (const auto& [args, expected] : cases) {
        SCOPED_TRACE(args.front());
        EXPECT_EQ(parsed(args), expected);
    }
}

TEST(Options, NamesReachTheTerminalWithoutItsControls)
{
    // Valid UTF-8 letters stay as they are, while each byte of a control character is written as
    // \x and two hex digits. C2 9B is the one-character form of ESC [ and is caught too. A stray
    // 9B is escaped even in text that isn't UTF-8, where E9 passes through. The literals are split
    // before "31m" because a hex escape would otherwise take in the digits 3 and 1.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain/caf\xC3\xA9.dbf", "plain/caf\xC3\xA9.dbf"},
        {"a\nb\x1b[2J\x7f", "a\\x0Ab\\x1B[2J\\x7F"},
        {"csi\xC2\x9B"
         "31m",
         "csi\\xC2\\x9B"
         "31m"},
        {"latin\xE9\x9B"
         "31m",
         "latin\xE9\\x9B"
         "31m"},
    };
    for (const auto& [bytes, shown] : cases)
        EXPECT_EQ(cli::shownOnTerminal(bytes), shown);
}

TEST(Progress, OnATerminalTheLineIsRewrittenAndTakenAwayAtTheEnd)
{
    const std::string customer = (examplesDir() / "CUSTOMER.DBF").string();
    const std::string orders = (examplesDir() / "ORDERS.DBF").string();
    cli::Console terminal;
    terminal.errIsTerminal = true;
    // With no delay, progress shows from the first table on, however fast the run is.
    terminal.progressDelay = std::chrono::milliseconds(0);

    const Invoked shown = invoke({"document", customer, orders}, {}, terminal);
    EXPECT_EQ(shown.status, 0);
    // The carriage return goes back to the line's start and ESC [K erases what an earlier, longer
    // text left behind. Ending with the same pair leaves the line blank, and no newline may
    // appear, since it would fix a progress line on the screen.
    EXPECT_TRUE(shown.err.starts_with("\r1/2 " + customer + "\x1b[K")) << shown.err;
    EXPECT_TRUE(shown.err.ends_with("\r\x1b[K")) << shown.err;
    EXPECT_EQ(shown.err.find('\n'), std::string::npos);
    EXPECT_EQ(shown.out, windowDocument({customer, orders}));

    // A message takes the line's place first.
    const std::string missing = "/nonexistent/x.dbf";
    // One table succeeds and one is missing: the run ends with status 1, and the line is erased
    // before the message so that the two don't mix.
    const Invoked failed = invoke({"document", customer, missing}, {}, terminal);
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("\r\x1b[Ktabledoc: " + missing + ": "), std::string::npos)
        << failed.err;

    EXPECT_EQ(invoke({"document", "-q", customer, orders}, {}, terminal).err, "");
    EXPECT_EQ(invoke({"document", customer, orders}).err, "") << "not a terminal";

    // A long path is cut to the terminal's width, and its control characters never reach it.
    terminal.width = 40;
    // The escape character is split from "c" because c is a hex digit and would become part of the
    // escape.
    const Invoked narrow = invoke({"document", "/nonexistent/" + std::string(80, 'x') +
                                                   "\x1b"
                                                   "c.dbf"},
                                  {}, terminal);
    // The part measured runs up to the first erase sequence, so it holds the first progress text
    // with its leading carriage return.
    const std::string firstLine = narrow.err.substr(0, narrow.err.find("\x1b[K"));
    EXPECT_LE(firstLine.size(), 40U) << firstLine;
    EXPECT_EQ(narrow.err.find("\x1b"
                              "c"),
              std::string::npos);
    // The error message, unlike the progress line, still shows the end of the name, with its
    // control character escaped.
    EXPECT_NE(narrow.err.find("\\x1Bc.dbf"), std::string::npos);
}

TEST(Passwords, ReadFromStandardInputAndWipedAfterUse)
{
    const std::string secret = (testTablesDir() / "paradox" / "pxlib_secret.db").string();
    // The wrong password comes first, so the table opens only if the next line is tried after a
    // failure. The page must equal the one made with the right password at once.
    const Invoked documented =
        invoke({"document", "--password-file", "-", secret}, "wrong\nsecret\n");
    EXPECT_EQ(documented.status, 0) << documented.err;
    EXPECT_EQ(documented.out, windowDocument({secret}, {"secret"}));

    // Covers a line ending in CR LF, a blank line, which is skipped, and a last line without a
    // line end: three passwords remain.
    std::istringstream in("one\r\n\r\ntwo\nthree");
    cli::PasswordList list = cli::PasswordList::read(in);
    ASSERT_EQ(list.size(), 3U);
    // Attempts count from 1, and one past the last password gets no answer. The asker reads the
    // list itself and not a copy, as the empty answer after wipe shows, so the list must outlive
    // it.
    const data::PasswordKeeper::Ask ask = list.asker();
    EXPECT_EQ(ask("t", 1), std::optional<std::string>("one"));
    EXPECT_EQ(ask("t", 3), std::optional<std::string>("three"));
    EXPECT_EQ(ask("t", 4), std::nullopt);
    list.wipe();
    EXPECT_EQ(list.size(), 0U);
    EXPECT_EQ(ask("t", 1), std::nullopt);

    // One byte over the limit is refused, not cut short. On the command line this gives status 2,
    // apart from the 1 of a table that can't be read.
    std::istringstream huge(std::string(cli::MaxPasswordFileBytes + 1, 'x'));
    EXPECT_THROW(cli::PasswordList::read(huge), std::runtime_error);
    EXPECT_EQ(invoke({"document", "--password-file", "-", secret},
                     std::string(cli::MaxPasswordFileBytes + 1, 'x'))
                  .status,
              2);
}

TEST(OutputFile, TheStreamPutsItsBytesInPlaceWholeOrNotAtAll)
{
    TempDir dir;
    const std::string target = dir.file("out.html");
    writeBytes(target, "before");
    const std::string big(200000, 'x');
    {
        cli::FileOutput output(target);
        // big goes in as a block and the other pieces as short strings or single characters, so
        // both ways of writing to the stream are covered.
        output.stream() << big << 'y';
        EXPECT_TRUE(output.good());
    }
    // Leaving the scope without commit must keep the old content, though all writes succeeded. The
    // single entry in the folder shows that no temporary file stays behind.
    EXPECT_EQ(readBytes(target), "before") << "abandoned without a commit";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
    {
        cli::FileOutput output(target);
        output.stream() << 'a' << big << "\r\n";
        output.stream().put('z');
        output.commit();
    }
    // The CR LF arrives unchanged: the stream does no line-end translation.
    EXPECT_EQ(readBytes(target), "a" + big + "\r\nz");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);

    // The reason alone, for "tabledoc: PATH: reason".
    copyInto(examplesDir() / "CUSTOMER.DBF", dir.path());
    try {
        // The constructor itself has to throw, before anything is written; reaching the next line
        // is the failure. The table is a copy in the temporary folder, so the sample isn't at risk
        // if the refusal breaks.
        cli::FileOutput refused(dir.file("CUSTOMER.DBF"));
        ADD_FAILURE() << "a table was taken as an output";
    } catch (const cli::OutputError& error) {
        EXPECT_EQ(std::string(error.what()).find("Cannot create file"), std::string::npos)
            << error.what();
        EXPECT_NE(std::string(error.what()), "");
    }
}

} // namespace

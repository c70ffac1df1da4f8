// The subcommands and what they share: the streams, the reporting, the password file
// option. A new subcommand is one more entry in the table in CommandLine.cpp.
#pragma once

#include "CommandLine.h"
#include "Options.h"
#include "PasswordFile.h"
#include "Reporting.h"
#include "TablePaths.h"

#include <istream>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>

namespace tabledoc::cli {

/// One run of the command line.
struct Invocation
{
    std::ostream& out;
    std::ostream& err;
    std::istream& in;
    Console console;
    Reporter reporter;
};

struct Subcommand
{
    std::string_view name;
    std::string_view operands; ///< after the options in the usage line: "PATH..."
    std::string_view summary;  ///< what it does, one line for the list of commands
    std::string_view details;  ///< the paragraphs of its --help after the options
    std::span<const OptionSpec> options;
    int (*run)(Invocation& invocation, const ParsedArguments& arguments);
    /// The "Exit status:" paragraph of its --help, when it is not document's.
    std::string_view exitStatus = {};
};

/// The options every subcommand takes.
inline constexpr OptionSpec HelpOption{"help", 'h', "", "display this help and exit"};
inline constexpr OptionSpec PasswordFileOption{
    "password-file", 0, "FILE",
    "try the passwords in FILE, one a line, on protected\n"
    "tables; - reads them from standard input"};

/// The option that reads a page's path from another machine, for the commands that read
/// dictionaries.
inline constexpr OptionSpec MapOption{"map", 0, "FROM=TO",
                                      "read a page's path that starts with FROM as\n"
                                      "starting with TO ('C:\\APP\\DATA=/srv/data');\n"
                                      "may be given more than once"};

/// The rules of every --map given, in order. Throws UsageError naming the rule and what is
/// wrong with it.
core::PathMapRules mapRulesOf(const ParsedArguments& arguments);

/// The passwords of the --password-file option, or none. Throws UsageError naming the file
/// and why it cannot be read.
std::optional<PasswordList> passwordsOf(Invocation& invocation, const ParsedArguments& arguments);

/// tabledoc document.
extern const Subcommand DocumentCommand;
/// tabledoc update and tabledoc check, of a saved dictionary.
extern const Subcommand UpdateCommand;
extern const Subcommand CheckCommand;
/// tabledoc diff, of two dictionaries.
extern const Subcommand DiffCommand;
/// tabledoc export, of a described dictionary.
extern const Subcommand ExportCommand;

} // namespace tabledoc::cli

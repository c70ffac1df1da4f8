// Options in the GNU manner, shared by every subcommand: "-r", "-rq", "-o FILE", "-oFILE",
// "--output FILE", "--output=FILE", "--" ending the options, options and operands in any
// order. Long names are never abbreviated, so that no mistyped option takes a value meant
// for another.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::cli {

struct OptionSpec
{
    std::string_view longName;  ///< without the dashes
    char shortName = 0;         ///< 0 for none
    std::string_view valueName; ///< "FILE"; empty for an option without a value
    std::string_view help;      ///< one line; more lines after "\n"
    bool takesValue() const { return !valueName.empty(); }
};

/// The arguments cannot be understood; what() is the message without the program name.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct ParsedOption
{
    const OptionSpec* definition = nullptr;
    std::string value;
};

struct ParsedArguments
{
    std::vector<ParsedOption> options; ///< in the order given
    std::vector<std::string> operands;

    bool has(std::string_view longName) const;
    /// The value of the last time the option was given; nothing when it was not.
    const std::string* value(std::string_view longName) const;
};

/// Parses args (the program name and the subcommand left out). Throws UsageError, whose
/// message never repeats what follows a "=" of an option it does not know: that may have
/// been a password.
ParsedArguments parseArguments(std::span<const OptionSpec> definitions,
                               std::span<const std::string> args);

/// The option lines of a --help text, GNU style.
std::string optionHelp(std::span<const OptionSpec> definitions);

/// Text for the terminal from bytes given by the user or found on disk: control characters
/// (C0, DEL and C1) written as \xHH, so that no name can move the cursor or change the
/// terminal.
std::string shownOnTerminal(std::string_view bytes);

} // namespace tabledoc::cli

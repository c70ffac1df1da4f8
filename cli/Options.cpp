#include "Options.h"

#include "Utf8.h"

#include <cstdio>

namespace tabledoc::cli {

namespace {

std::string quoted(std::string_view text)
{
    return "'" + shownOnTerminal(text) + "'";
}

const OptionSpec* findLong(std::span<const OptionSpec> definitions, std::string_view name)
{
    for (const OptionSpec& definition : definitions)
        if (definition.longName == name)
            return &definition;
    return nullptr;
}

const OptionSpec* findShort(std::span<const OptionSpec> definitions, char name)
{
    for (const OptionSpec& definition : definitions)
        if (definition.shortName != 0 && definition.shortName == name)
            return &definition;
    return nullptr;
}

} // namespace

bool ParsedArguments::has(std::string_view longName) const
{
    for (const ParsedOption& option : options)
        if (option.definition->longName == longName)
            return true;
    return false;
}

// The last occurrence wins when an option is repeated. Null means it was not given; an option
// without a value yields an empty string. The pointer is good as long as the parsed options stay
// unchanged.
const std::string* ParsedArguments::value(std::string_view longName) const
{
    const std::string* found = nullptr;
    for (const ParsedOption& option : options)
        if (option.definition->longName == longName)
            found = &option.value;
    return found;
}

ParsedArguments parseArguments(std::span<const OptionSpec> definitions,
                               std::span<const std::string> args)
{
    ParsedArguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // What follows is an operand even if it begins with a dash.
        if (arg == "--") {
            parsed.operands.insert(parsed.operands.end(), args.begin() + static_cast<long>(i) + 1,
                                   args.end());
            break;
        }
        if (arg.size() > 2 && arg.starts_with("--")) {
            const std::size_t equals = arg.find('=');
            // The first equals sign divides name and value: in "--output=a=b" it is at 8, so the
            // name is the 6 characters "output" and the value "a=b". The name must match in full;
            // abbreviations are not accepted.
            const std::string_view name = std::string_view(arg).substr(
                2, equals == std::string::npos ? std::string::npos : equals - 2);
            const OptionSpec* definition = findLong(definitions, name);
            if (definition == nullptr)
                throw UsageError("unrecognized option " + quoted("--" + std::string(name)));
            ParsedOption option{definition, {}};
            if (equals != std::string::npos) {
                if (!definition->takesValue())
                    throw UsageError("option " + quoted("--" + std::string(name)) +
                                     " doesn't allow an argument");
                option.value = arg.substr(equals + 1);
            } else if (definition->takesValue()) {
                if (i + 1 >= args.size())
                    throw UsageError("option " + quoted("--" + std::string(name)) +
                                     " requires an argument");
                // The next argument is taken as it is, even if it looks like an option. Advancing
                // i keeps the outer loop from reading it again.
                option.value = args[++i];
            }
            parsed.options.push_back(std::move(option));
            continue;
        }
        // A lone "-" is too short for this branch and becomes an operand.
        if (arg.size() > 1 && arg[0] == '-') {
            for (std::size_t j = 1; j < arg.size(); ++j) {
                const OptionSpec* definition = findShort(definitions, arg[j]);
                if (definition == nullptr)
                    throw UsageError("invalid option -- " + quoted(std::string(1, arg[j])));
                ParsedOption option{definition, {}};
                // A letter that takes a value ends the group. "-rofile" gives r and then o with
                // the value "file"; "-ro file" gives the same by taking the next argument. An
                // equals sign after the letter would be part of the value.
                if (definition->takesValue()) {
                    if (j + 1 < arg.size()) {
                        option.value = arg.substr(j + 1);
                    } else if (i + 1 < args.size()) {
                        option.value = args[++i];
                    } else {
                        throw UsageError("option requires an argument -- " +
                                         quoted(std::string(1, arg[j])));
                    }
                    parsed.options.push_back(std::move(option));
                    break;
                }
                parsed.options.push_back(std::move(option));
            }
            continue;
        }
        parsed.operands.push_back(arg);
    }
    return parsed;
}

std::string optionHelp(std::span<const OptionSpec> definitions)
{
    constexpr std::size_t HelpColumn = 29;
    std::string text;
    for (const OptionSpec& definition : definitions) {
        std::string line = "  ";
        if (definition.shortName != 0) {
            line += '-';
            line += definition.shortName;
            line += ", ";
        } else {
            line += "    ";
        }
        line += "--";
        line += definition.longName;
        if (definition.takesValue()) {
            line += '=';
            line += definition.valueName;
        }
        // At least two spaces separate option and help. "  -o, --output=FILE" has 19 characters
        // and is padded with 10; a line of more than 27 has its help start on the next line.
        if (line.size() + 2 > HelpColumn) {
            line += '\n';
            line.append(HelpColumn, ' ');
        } else {
            line.append(HelpColumn - line.size(), ' ');
        }
        std::string_view help = definition.help;
        for (;;) {
            const std::size_t end = help.find('\n');
            line += help.substr(0, end);
            line += '\n';
            if (end == std::string_view::npos)
                break;
            help.remove_prefix(end + 1);
            line.append(HelpColumn, ' ');
        }
        text += line;
    }
    return text;
}

std::string shownOnTerminal(std::string_view bytes)
{
    // C1 controls too: a terminal may take U+009B, or the byte 0x9B, as the start of a
    // command. In text that is not UTF-8 every byte from 0x80 to 0x9F may be one.
    const bool utf8 = system::isValidUtf8(bytes);
    std::string shown;
    shown.reserve(bytes.size());
    const auto escape = [&shown](unsigned char byte) {
        char text[5];
        std::snprintf(text, sizeof text, "\\x%02X", unsigned{byte});
        shown += text;
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const auto next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        if (byte < 0x20 || byte == 0x7F || (!utf8 && byte >= 0x80 && byte <= 0x9F)) {
            escape(byte);
        } else if (utf8 && byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            escape(byte);
            escape(next);
            ++i;
        } else {
            shown += bytes[i];
        }
    }
    return shown;
}

} // namespace tabledoc::cli

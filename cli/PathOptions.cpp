#include "Commands.h"

namespace tabledoc::cli {

core::PathMapRules mapRulesOf(const ParsedArguments& arguments)
{
    core::PathMapRules rules;
    for (const ParsedOption& option : arguments.options) {
        if (option.definition->longName != MapOption.longName)
            continue;
        try {
            rules.add(option.value);
        } catch (const core::MapError& error) {
            throw UsageError("--map '" + shownOnTerminal(option.value) +
                             "' cannot be used: " + error.what() + " (--map FROM=TO)");
        }
    }
    return rules;
}

} // namespace tabledoc::cli

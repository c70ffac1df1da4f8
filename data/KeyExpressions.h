// The names an xBase key or filter expression mentions, found without evaluating it: a key is
// data, and may call functions of the program that wrote it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::data {

struct ExpressionNames
{
    /// Identifiers that stand for fields, in order, each once: not functions, not aliases,
    /// not the logical words (.AND., .T., ...), nothing inside quotes.
    std::vector<std::string> fields;
    /// The aliases written before "->" or ".", each once.
    std::vector<std::string> aliases;
    /// Every function called only reshapes a field (UPPER, STR, DTOS, LEFT, SUBSTR, ...).
    bool plainFunctions = true;
    /// Nothing but field names, alone or joined by "+".
    bool fieldsOnly = false;
};

ExpressionNames namesInExpression(std::string_view expression);

/// Whether an alias names the table of this file stem: compared without regard to case, with
/// any character but a letter or digit standing for any other ("ntx_char" for "ntx-char").
bool aliasNamesTable(std::string_view alias, std::string_view stem);

} // namespace tabledoc::data

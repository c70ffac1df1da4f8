/*
 * Scans an index key expression once, left to right, without building a tree, and gathers the
 * field names and table aliases it mentions. Along the way it tracks whether the key is nothing
 * but fields joined by plus signs, and whether a function outside the reshaping list is called.
 * Each pass of the loop consumes at least one character, so malformed text still ends. A separate
 * check compares an alias with a file stem.
 */
#include "KeyExpressions.h"

#include "Ascii.h"
#include "KeysFolder.h"

#include <algorithm>
#include <array>

namespace tabledoc::data {

namespace {

// Functions that turn a field into a key without mixing in anything else.
constexpr std::array<std::string_view, 19> ReshapingFunctions = {
    "UPPER", "LOWER", "STR",  "DTOS", "DTOC",  "TTOC",  "LEFT",    "RIGHT",  "SUBSTR",  "SUBS",
    "PADR",  "PADL",  "PADC", "TRIM", "RTRIM", "LTRIM", "ALLTRIM", "BINTOC", "STRZERO",
};

bool isLetter(char c)
{
    // The underscore counts as a letter here, so aliasNamesTable has to exclude it again.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isWordChar(char c)
{
    return isLetter(c) || isDigit(c);
}

void addOnce(std::vector<std::string>& list, std::string_view name)
{
    // A repeated name keeps its first spelling and position.
    if (std::none_of(list.begin(), list.end(),
                     [name](const std::string& have) { return sameText(have, name); }))
        list.emplace_back(name);
}

// A logical word between dots, ".AND." or ".T.", starting at the dot at i: its length, or 0.
std::size_t dotWordAt(std::string_view text, std::size_t i)
{
    if (i >= text.size() || text[i] != '.')
        return 0;
    std::size_t j = i + 1;
    while (j < text.size() && isLetter(text[j]))
        ++j;
    // Both dots and at least one letter are required: ".T." gives 3, while ".." and ".NAME" at the
    // end of the text give 0.
    if (j == i + 1 || j >= text.size() || text[j] != '.')
        return 0;
    return j + 1 - i;
}

std::size_t skipSpaces(std::string_view text, std::size_t i)
{
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    return i;
}

} // namespace

ExpressionNames namesInExpression(std::string_view text)
{
    ExpressionNames names;
    // fieldsOnly: the tokens so far alternate field, "+", field, ...
    bool onlyFields = true;
    bool expectField = true;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (c == '"' || c == '\'' || c == '[') {
            const char close = c == '[' ? ']' : c;
            const std::size_t end = text.find(close, i + 1);
            // An unclosed literal swallows the rest of the text, so its words are not taken for
            // fields.
            i = end == std::string_view::npos ? text.size() : end + 1;
            onlyFields = false;
            continue;
        }
        if (const std::size_t word = dotWordAt(text, i)) {
            i += word;
            onlyFields = false;
            continue;
        }
        if (isDigit(c) || (c == '.' && i + 1 < text.size() && isDigit(text[i + 1]))) {
            while (i < text.size() && (isDigit(text[i]) || text[i] == '.'))
                ++i;
            onlyFields = false;
            continue;
        }
        if (isLetter(c)) {
            std::size_t end = i;
            while (end < text.size() && isWordChar(text[end]))
                ++end;
            const std::string_view word = text.substr(i, end - i);
            const std::size_t next = skipSpaces(text, end);
            // Only the name and the parenthesis are consumed, so arguments are scanned as ordinary
            // text: UPPER(NAME) still yields the field NAME.
            if (next < text.size() && text[next] == '(') {
                const std::string upper = upperAsciiText(word);
                if (std::find(ReshapingFunctions.begin(), ReshapingFunctions.end(), upper) ==
                    ReshapingFunctions.end())
                    names.plainFunctions = false;
                onlyFields = false;
                i = next + 1;
                continue;
            }
            // expectField stays as it was, because the field itself is still to come;
            // CUST->NAME+CITY therefore counts as fields only.
            if (next + 1 < text.size() && text[next] == '-' && text[next + 1] == '>') {
                addOnce(names.aliases, word);
                i = next + 2;
                continue;
            }
            // The dotWordAt test separates an alias from an operator: CUST.NAME gives alias CUST,
            // but in A.AND.B the A is a field.
            if (next + 1 < text.size() && text[next] == '.' && dotWordAt(text, next) == 0 &&
                isLetter(text[next + 1])) {
                addOnce(names.aliases, word);
                i = next + 1;
                continue;
            }
            addOnce(names.fields, word);
            if (!expectField)
                onlyFields = false;
            expectField = false;
            i = end;
            continue;
        }
        // A leading or doubled plus fails this test and falls through to the end of the loop,
        // which clears onlyFields.
        if (c == '+' && !expectField) {
            expectField = true;
            ++i;
            continue;
        }
        onlyFields = false;
        ++i;
    }
    // A trailing plus, as in "A+", leaves expectField set and so fails.
    names.fieldsOnly = onlyFields && !expectField && !names.fields.empty();
    return names;
}

// Letters and digits must agree regardless of case, while any other character matches any other
// non-alphanumeric one at the same position: MY_FILE matches my-file but not MY1FILE.
bool aliasNamesTable(std::string_view alias, std::string_view stem)
{
    if (alias.size() != stem.size())
        return false;
    for (std::size_t i = 0; i < alias.size(); ++i) {
        const char a = alias[i];
        const char b = stem[i];
        if (isWordChar(a) && a != '_' && isWordChar(b) && b != '_') {
            if (system::upperAscii(a) != system::upperAscii(b))
                return false;
        } else if ((isWordChar(a) && a != '_') || (isWordChar(b) && b != '_')) {
            return false;
        }
    }
    return true;
}

} // namespace tabledoc::data

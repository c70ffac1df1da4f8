// The words of the update's and the check's summaries that both use: text made safe for a
// terminal, counts with their nouns, and the notes on the text that is not read as pages.
#pragma once

#include "Dictionary.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::doc {

/// Text for a summary on a terminal or in a message box: control characters but line ends and
/// tabs as \xHH (the C1 ones as \u00HH), so that a dictionary cannot steer a terminal.
std::string shownText(std::string_view text);

/// count and the noun for it: "1 page", "3 pages".
std::string plural(std::size_t count, std::string_view one, std::string_view many);

/// The notes on a dictionary's text, a line each, then how many more broken pages and lines
/// that are not UTF-8 there are than the notes name; each line starts with file where given.
void appendNotes(std::string& out, const std::vector<TextNote>& notes, std::size_t brokenPages,
                 std::size_t notUtf8Lines, const std::string& file = {});

} // namespace tabledoc::doc

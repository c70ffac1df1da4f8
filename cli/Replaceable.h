// What an output of tabledoc document may replace without --force: never a dictionary that
// holds descriptions someone typed, and in a split folder nothing but what a run of tabledoc
// wrote there, or an empty file.
#pragma once

#include "Dictionary.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tabledoc::cli {

/// How many Alias, Description and field description cells of the dictionary's pages hold a
/// description.
std::size_t describedCells(const doc::Dictionary& dictionary);

/// Why the file at path, whose bytes are given, must not be replaced: "holds 3 descriptions;
/// use 'tabledoc update FILE' ...". Nothing when it holds no description.
std::optional<std::string> describedReason(std::string bytes, std::string_view path);

/// Whether bytes are what tabledoc writes into a split folder or to an output: pages in any
/// of its formats, with nothing but blank text between them, or the index of the pages.
bool isTabledocOutput(std::string_view bytes);

} // namespace tabledoc::cli

// Between the bytes of a text as it is saved (UTF-8, every line end CR LF) and the positions of
// the edit area's cursor in it.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tabledoc::doc {

/// The positions of byte offsets into text, given in increasing order. A position counts the
/// UTF-16 units of the characters before it, and one for each line end.
std::vector<std::size_t> textPositions(std::string_view text,
                                       const std::vector<std::size_t>& offsets);

/// The number of positions in text.
std::size_t positionCount(std::string_view text);

} // namespace tabledoc::doc

// Between the bytes of the text the edit area gives (EditDocument::text(): UTF-8, every line
// end CR LF) and the positions of its cursor.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tabledoc::ui {

/// The cursor positions of byte offsets into text, given in increasing order. A position
/// counts the UTF-16 units of the characters before it, and one for each line end.
std::vector<int> editPositions(std::string_view text, const std::vector<std::size_t>& offsets);

} // namespace tabledoc::ui

// Text formatting for the documentation page: repeated text, zero-padded numbers, HTML escapes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tabledoc::doc {

/// text repeated count times; empty for a count of zero or less.
std::string Replicate(std::string_view text, int count);

/// The decimal text of value with "0" put in front until it is width characters long.
/// Nothing is cut, and the zeros stand in front of a minus sign: ZeroPad(-5, 4) is "00-5".
std::string ZeroPad(std::int32_t value, int width);

/// text with &, <, > and " written as HTML entities.
std::string escapeHtml(std::string_view text);

} // namespace tabledoc::doc

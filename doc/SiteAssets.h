// The site's stylesheet and script, written into its assets folder as they stand here.
#pragma once

#include <string_view>

namespace tabledoc::doc::siteassets {

/// The first line of each: what tells a file of the site from anything else in its folder.
inline constexpr std::string_view Mark = "/* tabledoc site";

extern const std::string_view Stylesheet;
extern const std::string_view Script;

} // namespace tabledoc::doc::siteassets

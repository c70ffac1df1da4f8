// The key and index marks of a page's fields, from what the engine's facts of its table tell:
// what the window's Describe grid shows beside each field.
#pragma once

#include <string>
#include <vector>

namespace tabledoc::core {

/// The marks ("PK", "UQ", "IX", "FK", see doc::keyMarks) of each of fields, in their order,
/// for the table at path as a page shows it; all empty when the table cannot be read, or
/// only with a password, which is never asked for here.
std::vector<std::string> keyMarksOf(const std::string& path,
                                    const std::vector<std::string>& fields);

} // namespace tabledoc::core

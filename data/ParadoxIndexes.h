// Paradox index files: the primary index (.PX), which confirms the key the table's header
// states, and the secondary indexes (.Xnn, .XGn), whose headers name their fields. The
// index trees (.Ynn, .YGn) are only recognised.
#pragma once

#include "KeyFiles.h"

#include <optional>
#include <string>

namespace tabledoc::data {

KeyFileBid bidParadoxPrimary(ByteView head, std::string_view extension);
void readParadoxPrimary(KeyFileInput& input, TableKeys& keys);

KeyFileBid bidParadoxSecondary(ByteView head, std::string_view extension);
void readParadoxSecondary(KeyFileInput& input, TableKeys& keys);

KeyFileBid bidParadoxSecondaryTree(ByteView head, std::string_view extension);
void readParadoxSecondaryTree(KeyFileInput& input, TableKeys& keys);

/// The extension of the tree file that goes with a secondary index's data file: "Y02" for
/// "X02", "YG0" for "XG0"; nothing for any other extension.
std::optional<std::string> secondaryTreeExtension(std::string_view upperExtension);
/// Whether an extension (upper case) names a Paradox secondary index file: .Xnn, .XGn, .Ynn,
/// .YGn.
bool isSecondaryIndexExtension(std::string_view upperExtension);

} // namespace tabledoc::data

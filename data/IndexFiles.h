// dBase, Clipper and FoxPro index files: only their headers and, for a compound index, its
// tag directory and tag headers. The keys themselves are never read.
#pragma once

#include "KeyFiles.h"

#include <optional>
#include <string>
#include <vector>

namespace tabledoc::data {

KeyFileBid bidNdx(ByteView head, std::string_view extension);
void readNdx(KeyFileInput& input, TableKeys& keys);

KeyFileBid bidNtx(ByteView head, std::string_view extension);
void readNtx(KeyFileInput& input, TableKeys& keys);

KeyFileBid bidMdx(ByteView head, std::string_view extension);
void readMdx(KeyFileInput& input, TableKeys& keys);
/// The table an .MDX says it belongs to (bytes 4-19), when its header is an MDX's.
std::optional<std::string> mdxTableName(ByteView head);

KeyFileBid bidIdx(ByteView head, std::string_view extension);
void readIdx(KeyFileInput& input, TableKeys& keys);

KeyFileBid bidCdx(ByteView head, std::string_view extension);
void readCdx(KeyFileInput& input, TableKeys& keys);

/// A <table>.INF file: the .NDX files of a table, as "NDX1=NAME.NDX" in group "[dBase III]".
KeyFileBid bidIndexList(ByteView head, std::string_view extension);
/// Reads each index the list names.
void readIndexList(KeyFileInput& input, TableKeys& keys);
/// The file names the list holds, in order.
std::vector<std::string> indexListNames(ByteView text);

} // namespace tabledoc::data

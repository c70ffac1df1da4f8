// What the outputs say of a table beside its page: a failure's reason and status, its code
// page and dates, each field's facts.
#pragma once

#include "Engine.h"
#include "Page.h"

#include <string>
#include <string_view>

namespace tabledoc::doc {

/// The engine's message without the path it starts with: "is not a table" from
/// "PATH: is not a table". A message that does not start with the path is kept whole.
std::string reasonOf(std::string_view message, std::string_view path);

/// A short stable name for a status, for the outputs that scripts read: "file_not_found".
std::string_view statusName(data::Status status);

/// The code page as the outputs show it: its name, else its number.
std::string codePageText(const data::TableFacts& facts);
/// A date as YYYY-MM-DD.
std::string dateText(const data::CalendarDate& date);
/// The facts of a field of the page: the one of the same number; nothing when the page has
/// no facts or the engine told none for it.
const data::FieldFacts* fieldFactsOf(const Page& page, const PageField& field);

} // namespace tabledoc::doc

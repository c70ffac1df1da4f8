/*
 * Formats the short texts and finds the per-field facts that go beside a page's own cells. The
 * functions share no state and do not call one another, so they can be used in any order.
 * statusName returns string literals, which stay valid, while fieldFactsOf returns a pointer into
 * the page's own facts, good only while that page and its list of field facts stay unchanged.
 */
#include "OutputText.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tabledoc::doc {

std::string reasonOf(std::string_view message, std::string_view path)
{
    // The message must be longer than path and separator together, so stripping never leaves an
    // empty reason: with path "a.dbf", "a.dbf: " stays whole.
    if (!path.empty() && message.size() > path.size() + 2 && message.starts_with(path) &&
        message.substr(path.size(), 2) == ": ")
        return std::string(message.substr(path.size() + 2));
    return std::string(message);
}

std::string_view statusName(data::Status status)
{
    using data::Status;
    switch (status) {
    case Status::Ok:
        return "ok";
    case Status::FileNotFound:
        return "file_not_found";
    case Status::NotARegularFile:
        return "not_a_regular_file";
    case Status::ReadFailed:
        return "read_failed";
    case Status::FileTooShort:
        return "file_too_short";
    case Status::UnknownFormat:
        return "unknown_format";
    case Status::UnknownVersion:
        return "unknown_version";
    case Status::NotATable:
        return "not_a_table";
    case Status::MemoFile:
        return "memo_file";
    case Status::DamagedHeader:
        return "damaged_header";
    case Status::PasswordCancelled:
        return "password_not_given";
    case Status::TableIsOpen:
    case Status::TableNotOpen:
    case Status::InvalidHandle:
    case Status::BufferTooSmall:
        break;
    }
    return "engine_error";
}

std::string codePageText(const data::TableFacts& facts)
{
    if (!facts.codePageName.empty())
        return facts.codePageName;
    if (facts.codePage != 0)
        return std::to_string(facts.codePage);
    // With neither a name nor a number the text is empty, not "0".
    return {};
}

std::string dateText(const data::CalendarDate& date)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", unsigned{date.year}, unsigned{date.month},
                  unsigned{date.day});
    return text;
}

const data::FieldFacts* fieldFactsOf(const Page& page, const PageField& field)
{
    if (!page.facts || field.number == 0)
        return nullptr;
    const std::vector<data::FieldFacts>& all = page.facts->fields;
    // Hidden fields only ever stand before a field's place, never after: look from there on.
    const std::size_t from = std::min<std::size_t>(field.number - 1U, all.size());
    // Field 3 with two hidden fields before it: the search starts at index 2 and meets it at index
    // 4.
    for (std::size_t i = from; i < all.size(); ++i)
        if (all[i].number == field.number)
            return &all[i];
    for (std::size_t i = 0; i < from; ++i)
        if (all[i].number == field.number)
            return &all[i];
    return nullptr;
}

} // namespace tabledoc::doc

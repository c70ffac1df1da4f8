/*
 * Returns newly built strings for the page, with ZeroPad taking its zeros from Replicate.
 */
#include "TextFormatting.h"

namespace tabledoc::doc {

std::string Replicate(std::string_view text, int count)
{
    std::string result;
    // A negative count must leave before the cast below, which would turn it into a huge size.
    if (count <= 0 || text.empty())
        return result;
    result.reserve(text.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

std::string ZeroPad(std::int32_t value, int width)
{
    const std::string digits = std::to_string(value);
    // The difference is negative for a number wider than width, and Replicate then adds nothing:
    // ZeroPad(1234, 2) is "1234".
    return Replicate("0", width - static_cast<int>(digits.size())) + digits;
}

std::string escapeHtml(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        // Apostrophes pass unchanged, so an attribute value holding this text needs double quotes.
        switch (c) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '"':
            result += "&quot;";
            break;
        default:
            result += c;
            break;
        }
    }
    return result;
}

} // namespace tabledoc::doc

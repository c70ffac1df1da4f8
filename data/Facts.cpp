/*
 * Turns a code page's source into fixed words, as views of string literals that stay valid for the
 * whole run.
 */
#include "Facts.h"

namespace tabledoc::data {

std::string_view codePageSourceText(CodePageSource source)
{
    switch (source) {
    case CodePageSource::LanguageDriver:
        return "dBase language driver byte";
    case CodePageSource::DriverName:
        return "dBase 7 language driver name";
    case CodePageSource::ParadoxCodePage:
        return "Paradox code page field";
    case CodePageSource::SortOrder:
        return "Paradox sort order";
    // Falls to the last return, which also answers a value outside the enumeration.
    case CodePageSource::Default:
        break;
    }
    return "default";
}

} // namespace tabledoc::data
